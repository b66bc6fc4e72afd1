// The POSIX side of the path functions and of the program's own folder.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/base/text_util.h"
#include "core/platform/data_folders.h"
#include "core/platform/file_io.h"
#include "core/platform/posix/native_file.h"

namespace cw {

std::optional<PathInfo> StatPath(const std::string& path, bool followLinks, int* error) {
  struct stat st {};
  const int r = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (r != 0) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  return InfoOfStat(st);
}

std::optional<std::vector<std::string>> ListFolder(const std::string& folder, int* error) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it must
  // start at 0.
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Kept before closedir, which may change errno.
  const int failure = errno;
  ::closedir(dir);
  if (failure != 0) {
    if (error != nullptr) *error = failure;
    return std::nullopt;
  }
  return names;
}

int MakeFolder(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int RemoveFolder(const std::string& path) {
  return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

// Removes a link itself, not the file it leads to.
int RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int RenameReplace(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1 /*NOREPLACE*/) ==
      0) {
    return 0;
  }
  // These two codes mean that the kernel or the file system does not know the call or its flag, so
  // the next way is tried. Any other error, EEXIST among them, is the answer.
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // File systems without the no-replace flag: a hard link fails when the target exists.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST) return errno;
  // Reached when the hard link failed for another reason, as on file systems that have none. The
  // target is looked for first because a plain rename replaces it.
  if (::access(to.c_str(), F_OK) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool IsWritable(const std::string& path) {
  // access judges by the real user, not the effective one, and also refuses on a read-only file
  // system.
  return ::access(path.c_str(), W_OK) == 0;
}

std::string TempFolder() {
  std::error_code ec;
  // With `ec` given, a $TMPDIR that names no folder sets the error instead of throwing, and /tmp
  // is used.
  std::string base = std::filesystem::temp_directory_path(ec).string();
  if (ec || base.empty()) base = "/tmp";
  return base;
}

std::string MakeTempFolder(const std::string& base, const std::string& prefix) {
  std::string pattern = IncludeTrailingPathDelimiter(base) + prefix + "XXXXXX";
  // mkdtemp writes the chosen characters over the six X in place, so `pattern` then holds the new
  // folder's path.
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

std::string LocalAppDataFolder() {
  return {};
}

std::string ProgramFolder() {
  std::error_code ec;
  // The kernel keeps this link to the running program's file; where /proc is not mounted, the
  // result is empty.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace cw
