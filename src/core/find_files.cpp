/*
 * Collects the paths below a folder that pass the given filters. FindFiles lowers the extension
 * list once and starts Walk, which has ListFolder read a whole folder, filters the entries, and
 * only then calls itself for the subfolders. The result lists and the stop flag are shared by all
 * levels; results are appended, not cleared first. The pump callback runs between steps so that a
 * long search does not block its caller.
 */
#include "core/find_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/text_util.h"

namespace cw {
namespace {

// LinkToDirectory is kept apart from Directory so that Walk can list such a link without
// descending into it.
enum class Kind { File, Directory, LinkToDirectory, Special, Missing };

struct Listed {
  std::string name;
  Kind kind;
};

// Events run every this many entries while one folder is read and matched: a folder of 100,000
// files must not hold the window for the whole of it.
constexpr std::size_t kPumpEvery = 256;

// closedir also closes the descriptor that dirfd gave, so that number is usable only while the
// holder lives.
struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// The type from readdir settles most cases without a system call; links and unknown types need a
// stat. A link to a regular file counts as File.
Kind KindOf(int dirFd, const char* name, unsigned char type) {
  switch (type) {
    case DT_REG:
      return Kind::File;
    case DT_DIR:
      return Kind::Directory;
    case DT_LNK:
    case DT_UNKNOWN:
      break;
    default:
      return Kind::Special;
  }
  struct stat st {};
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Missing;
  if (S_ISLNK(st.st_mode)) {
    if (::fstatat(dirFd, name, &st, 0) != 0) return Kind::Missing;  // dangling link
    if (S_ISDIR(st.st_mode)) return Kind::LinkToDirectory;
  }
  if (S_ISREG(st.st_mode)) return Kind::File;
  if (S_ISDIR(st.st_mode)) return Kind::Directory;
  return Kind::Special;
}

std::vector<Listed> ListFolder(const std::string& folder, int& dirFdOut,
                               std::unique_ptr<DIR, DirCloser>& holder,
                               const std::function<void(const std::string&, int)>& onUnreadable,
                               const std::function<void()>& pump) {
  std::vector<Listed> entries;
  holder.reset(::opendir(folder.c_str()));
  if (!holder) {
    const int err = errno;
    // A folder that has vanished or is no folder counts as empty; other failures, such as denied
    // access, are reported.
    if (onUnreadable && err != ENOENT && err != ENOTDIR) {
      // Reports "/roms/" as "/roms", but keeps "/" whole.
      onUnreadable(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder, err);
    }
    return entries;
  }
  dirFdOut = ::dirfd(holder.get());
  while (const dirent* e = ::readdir(holder.get())) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    entries.push_back({n, KindOf(dirFdOut, n, e->d_type)});
    if (pump && entries.size() % kPumpEvery == 0) pump();
  }
  return entries;
}

bool MaskMatches(const std::string& mask, const std::string& name) {
  // fnmatch would demand a dot for "*.*" and refuse a leading dot for both masks. Under a mask
  // such as "*.nds" the name ".a.nds" does not match, even with hidden files included.
  if (mask == "*.*" || mask == "*") return true;
  return ::fnmatch(mask.c_str(), name.c_str(), FNM_PERIOD | FNM_CASEFOLD) == 0;
}

void Walk(std::vector<std::string>& list, const std::string& folderIn, const FindFilesOptions& o,
          std::vector<std::int64_t>& sizes, bool& stop, const std::function<void()>& pump,
          const std::string& lowerExtensions) {
  stop = false;
  const std::string folder = IncludeTrailingPathDelimiter(folderIn);
  if (pump) pump();

  int dirFd = -1;
  std::unique_ptr<DIR, DirCloser> holder;
  const std::vector<Listed> entries = ListFolder(folder, dirFd, holder, o.onUnreadable, pump);

  std::size_t seen = 0;
  for (const Listed& e : entries) {
    if (pump && ++seen % kPumpEvery == 0) pump();
    const bool isDir = e.kind == Kind::Directory || e.kind == Kind::LinkToDirectory;
    if (e.kind == Kind::Missing) continue;
    if (isDir && !o.includeDirectories) continue;
    if (e.kind == Kind::Special && !o.includeSystem) continue;
    if (e.name[0] == '.' && !o.includeHidden) continue;
    if (!MaskMatches(o.mask, e.name)) continue;
    if (!o.extensions.empty()) {
      const std::string ext = AsciiLower(ExtractFileExt(e.name));
      // An empty extension is refused first because find would locate an empty string in any list.
      if (ext.empty() || lowerExtensions.find(ext) == std::string::npos) continue;
    }
    std::int64_t size = 0;
    if (o.matchSize || o.addSizes) {
      struct stat st {};
      // Follows links, so a link has the size of its target. Folders, and files that cannot be
      // examined, count as 0.
      if (::fstatat(dirFd, e.name.c_str(), &st, 0) == 0 && !isDir) size = st.st_size;
    }
    if (o.matchSize && size != o.size) continue;
    list.push_back(folder + e.name);
    // Added together with the path, so both lists keep the same order.
    if (o.addSizes) sizes.push_back(size);
    if (o.stopAtFirst) {
      stop = true;
      return;
    }
  }

  if (!o.recursive) {
    // A search of one folder ends with stop set even if nothing matched; a full recursive one
    // leaves it false.
    stop = true;
    return;
  }

  std::vector<std::string> subfolders;
  for (const Listed& e : entries) {
    if (pump) pump();
    // The mask is not applied here: "*.nds" still searches a folder "games". Leaving out links
    // avoids endless loops through a link to a parent, and dot folders are skipped whatever
    // includeHidden says.
    if (e.kind == Kind::Directory && e.name[0] != '.') subfolders.push_back(folder + e.name);
  }
  // Closed before descending, so a deep tree does not hold one open descriptor per level.
  holder.reset();

  for (const std::string& sub : subfolders) {
    // Set when a subfolder gave the first match under stopAtFirst; the remaining siblings are then
    // skipped at each level.
    if (stop) return;
    Walk(list, sub, o, sizes, stop, pump, lowerExtensions);
  }
}

}  // namespace

void FindFiles(std::vector<std::string>& list, const std::string& folder,
               const FindFilesOptions& options, std::vector<std::int64_t>& sizes, bool& stop,
               const std::function<void()>& pump) {
  Walk(list, folder, options, sizes, stop, pump, AsciiLower(options.extensions));
}

}  // namespace cw
