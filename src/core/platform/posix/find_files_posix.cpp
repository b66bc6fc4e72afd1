#include "core/platform/find_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/base/text_util.h"

namespace cw {
namespace {

enum class Kind { File, Directory, LinkToDirectory, Special };

// Events run every this many entries while one folder is read: a folder of 100,000 files must not
// hold the window for the whole of it.
constexpr std::size_t kPumpEvery = 128;

// What one walk needs of its options, worked out once instead of once per entry.
struct Walker {
  std::vector<std::string>& list;
  const FindFilesOptions& o;
  std::vector<std::int64_t>& sizes;
  bool& stop;
  const std::function<void()>& pump;
  std::string lowerExtensions;
  bool anyName;

  // An entry's kind, and its status where that was read for it.
  struct Found {
    Kind kind = Kind::Special;
    bool haveStat = false;
    struct stat st {};
  };

  void Walk(const std::string& folder);
  bool NameTaken(const char* name, std::size_t length) const;
  // The kind of entry `e` of the folder open as `dirFd`; nothing when it went meanwhile, or is a
  // link (dangling or not taken).
  std::optional<Found> KindOf(int dirFd, const dirent* e, bool taken) const;
  // Puts a taken entry on the list when the options let it; true when the walk ends with it.
  bool Take(int dirFd, const std::string& folder, const char* name, std::size_t length,
            Found& found);
};

bool IsDotOrDotDot(const char* n) {
  return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

Kind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return Kind::File;
  if (S_ISDIR(mode)) return Kind::Directory;
  return Kind::Special;
}

// The tests that need only the name, so that a file of no interest costs no system call.
bool Walker::NameTaken(const char* name, std::size_t length) const {
  if (name[0] == '.' && !o.includeHidden) return false;
  if (!anyName && ::fnmatch(o.mask.c_str(), name, FNM_PERIOD | FNM_CASEFOLD) != 0) return false;
  if (o.extensions.empty()) return true;
  // The extension runs from the last dot on; the text must hold it somewhere, in any case.
  const char* dot = static_cast<const char*>(::memrchr(name, '.', length));
  if (dot == nullptr) return false;
  const std::size_t extLength = length - static_cast<std::size_t>(dot - name);
  if (extLength > lowerExtensions.size()) return false;
  char ext[64];
  if (extLength > sizeof ext) {
    return lowerExtensions.find(AsciiLower(std::string_view(dot, extLength))) != std::string::npos;
  }
  for (std::size_t i = 0; i < extLength; ++i) {
    const char ch = dot[i];
    ext[i] = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  return std::string_view(lowerExtensions).find(std::string_view(ext, extLength)) !=
         std::string_view::npos;
}

std::optional<Walker::Found> Walker::KindOf(int dirFd, const dirent* e, bool taken) const {
  const char* name = e->d_name;
  // The kind from the listing where the file system gives it; else from the entry itself.
  // A link is followed only where it could be taken: a link to a folder is never entered.
  unsigned char type = o.ignoreEntryTypes ? static_cast<unsigned char>(DT_UNKNOWN) : e->d_type;
  Found f;
  if (type == DT_UNKNOWN) {
    if (::fstatat(dirFd, name, &f.st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;  // gone
    if (S_ISLNK(f.st.st_mode)) {
      type = DT_LNK;
    } else {
      f.kind = KindOfMode(f.st.st_mode);
      f.haveStat = true;
    }
  }
  switch (type) {
    case DT_UNKNOWN:
      break;  // known from the stat above
    case DT_REG:
      f.kind = Kind::File;
      break;
    case DT_DIR:
      f.kind = Kind::Directory;
      break;
    case DT_LNK:
      if (!taken) return std::nullopt;
      if (::fstatat(dirFd, name, &f.st, 0) != 0) return std::nullopt;  // dangling link
      f.haveStat = true;
      f.kind = S_ISDIR(f.st.st_mode) ? Kind::LinkToDirectory : KindOfMode(f.st.st_mode);
      break;
    default:
      f.kind = Kind::Special;
      break;
  }
  return f;
}

bool Walker::Take(int dirFd, const std::string& folder, const char* name, std::size_t length,
                  Found& found) {
  const Kind kind = found.kind;
  const bool isDir = kind == Kind::Directory || kind == Kind::LinkToDirectory;
  if (isDir && !o.includeDirectories) return false;
  if (kind == Kind::Special && !o.includeSystem) return false;

  // The size as listed, of the file a link names; a folder counts 0, and so does a file that
  // went away since it was listed.
  std::int64_t size = 0;
  if (!isDir && (o.matchSize || o.addSizes)) {
    if (found.haveStat || ::fstatat(dirFd, name, &found.st, 0) == 0) size = found.st.st_size;
  }
  if (o.matchSize && size != o.size) return false;
  std::string path;
  path.reserve(folder.size() + length);
  path.append(folder).append(name, length);
  if (o.onFound) {
    o.onFound(std::move(path), size);
  } else {
    list.push_back(std::move(path));
    if (o.addSizes) sizes.push_back(size);
  }
  if (!o.stopAtFirst) return false;
  stop = true;
  return true;
}

// `folder` ends with a path delimiter.
void Walker::Walk(const std::string& folder) {
  stop = false;
  if (pump) pump();

  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    const int err = errno;
    if (o.onUnreadable && err != ENOENT && err != ENOTDIR) {
      o.onUnreadable(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder, err);
    }
    if (!o.recursive) stop = true;
    return;
  }
  const int dirFd = ::dirfd(dir);

  // One read of the folder: its files are taken as they are listed, its subfolders noted and
  // walked once it is closed (a deep tree then holds one descriptor, not one per level).
  std::vector<std::string> subfolders;
  std::size_t seen = 0;
  while (const dirent* e = ::readdir(dir)) {
    const char* name = e->d_name;
    if (IsDotOrDotDot(name)) continue;
    if (pump && ++seen % kPumpEvery == 0) pump();
    const std::size_t length = std::strlen(name);
    const bool taken = NameTaken(name, length);
    // Folders whose name begins with a dot are not entered.
    const bool mayEnter = o.recursive && name[0] != '.';
    if (!taken && !mayEnter) continue;

    std::optional<Found> found = KindOf(dirFd, e, taken);
    if (!found) continue;
    if (mayEnter && found->kind == Kind::Directory) {
      std::string sub;
      sub.reserve(folder.size() + length + 1);
      sub.append(folder).append(name, length).push_back('/');
      subfolders.push_back(std::move(sub));
    }
    if (!taken) continue;
    if (Take(dirFd, folder, name, length, *found)) {
      ::closedir(dir);
      return;
    }
  }
  ::closedir(dir);

  if (!o.recursive) {
    stop = true;
    return;
  }
  for (const std::string& sub : subfolders) {
    if (stop) return;
    Walk(sub);
  }
}

}  // namespace

void FindFiles(std::vector<std::string>& list, const std::string& folder,
               const FindFilesOptions& options, std::vector<std::int64_t>& sizes, bool& stop,
               const std::function<void()>& pump) {
  Walker walker{list,
                options,
                sizes,
                stop,
                pump,
                AsciiLower(options.extensions),
                options.mask == "*.*" || options.mask == "*"};
  walker.Walk(IncludeTrailingPathDelimiter(folder));
}

}  // namespace cw
