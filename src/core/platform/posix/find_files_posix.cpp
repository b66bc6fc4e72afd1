#include "core/platform/find_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "core/base/text_util.h"
#include "core/platform/folder_walk.h"

namespace cw {
namespace {

using walk_detail::Kind;
using walk_detail::kPumpEvery;

// One walk, each folder read through its descriptor: kinds from the listing, statuses relative to
// the folder.
class Walker final : public walk_detail::FolderWalk {
 public:
  using FolderWalk::FolderWalk;
  void Walk(const std::string& folder) override;

 private:
  // An entry's kind, and its status where that was read for it.
  struct Found {
    Kind kind = Kind::Special;
    bool haveStat = false;
    struct stat st {};
  };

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
  if (name[0] == '.' && !o_.includeHidden) return false;
  if (!anyName_ && ::fnmatch(o_.mask.c_str(), name, FNM_PERIOD | FNM_CASEFOLD) != 0) return false;
  return ExtensionTaken(name, length);
}

std::optional<Walker::Found> Walker::KindOf(int dirFd, const dirent* e, bool taken) const {
  const char* name = e->d_name;
  // The kind from the listing where the file system gives it; else from the entry itself.
  // A link is followed only where it could be taken: a link to a folder is never entered.
  unsigned char type = o_.ignoreEntryTypes ? static_cast<unsigned char>(DT_UNKNOWN) : e->d_type;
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
  if (!KindTaken(found.kind)) return false;
  // The size as listed, of the file a link names; a folder counts 0, and so does a file that
  // went away since it was listed.
  std::int64_t size = 0;
  const bool isDir = found.kind == Kind::Directory || found.kind == Kind::LinkToDirectory;
  if (!isDir && (o_.matchSize || o_.addSizes)) {
    if (found.haveStat || ::fstatat(dirFd, name, &found.st, 0) == 0) size = found.st.st_size;
  }
  std::string path;
  path.reserve(folder.size() + length);
  path.append(folder).append(name, length);
  return Deliver(std::move(path), size);
}

void Walker::Walk(const std::string& folder) {
  stop_ = false;
  if (pump_) pump_();

  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    Unreadable(folder, errno);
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
    if (pump_ && ++seen % kPumpEvery == 0) pump_();
    const std::size_t length = std::strlen(name);
    const bool taken = NameTaken(name, length);
    // Folders whose name begins with a dot are not entered.
    const bool mayEnter = o_.recursive && name[0] != '.';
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
  WalkSubfolders(subfolders);
}

}  // namespace

void FindFiles(std::vector<std::string>& list, const std::string& folder,
               const FindFilesOptions& options, std::vector<std::int64_t>& sizes, bool& stop,
               const std::function<void()>& pump) {
  Walker(list, options, sizes, stop, pump).Walk(IncludeTrailingPathDelimiter(folder));
}

}  // namespace cw
