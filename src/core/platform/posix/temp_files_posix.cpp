// The POSIX side of the files the program writes under temporary names, of the clean-up after
// killed runs, and of whole-file copies.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/base/text_util.h"
#include "core/platform/file_io.h"
#include "core/platform/posix/native_file.h"

namespace cw {
namespace {

constexpr std::size_t kTempRandom = 6;  // the X characters mkstemp replaces

// Identity of an open file and of what a path names now (links followed).
bool SameFile(int fd, const std::string& path) {
  struct stat a {
  }, b{};
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Locks what `path` names (not following a last link) when it is a regular file or a folder
// owned by this user that no one else holds. Returns the open, locked descriptor or -1.
int LockOwnStale(const std::string& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC |
                                          O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  const bool kindOk = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
                      (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
  // The path must still name what was locked: the holder may have committed or removed it.
  if (!kindOk || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !SameFile(fd, path)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::vector<std::string> RemoveStaleTempFiles(const std::string& folder) {
  std::vector<std::string> removed;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return removed;
  const std::string prefix = IncludeTrailingPathDelimiter(folder);
  while (const dirent* e = ::readdir(dir)) {
    if (!IsTempFileName(e->d_name)) continue;
    const std::string path = prefix + e->d_name;
    const int fd = LockOwnStale(path, false);
    if (fd < 0) continue;
    if (::unlink(path.c_str()) == 0) removed.push_back(path);
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

bool MarkScratchFolder(const std::string& folder) {
  const std::string path = IncludeTrailingPathDelimiter(folder) + kScratchMarkerName;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  File f = NativeFile::Adopt(fd);
  try {
    f.WriteAll(kScratchMarkerText, sizeof kScratchMarkerText - 1);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

namespace {

// Whether the folder open as `dirFd` holds our marker: a regular file (not a link) with exactly
// our text.
bool HoldsScratchMarker(int dirFd) {
  const int fd =
      ::openat(dirFd, kScratchMarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const File f = NativeFile::Adopt(fd);
  struct stat st {};
  constexpr std::size_t kSize = sizeof kScratchMarkerText - 1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(kSize)) {
    return false;
  }
  char text[kSize];
  try {
    return f.ReadAt(0, text, kSize) == kSize && std::memcmp(text, kScratchMarkerText, kSize) == 0;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

void RemoveStaleScratchFolders(const std::string& tempFolder) {
  DIR* dir = ::opendir(tempFolder.c_str());
  if (dir == nullptr) return;
  const std::string prefix = IncludeTrailingPathDelimiter(tempFolder);
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.rfind(kScratchFolderPrefix, 0) != 0 ||
        name.size() != sizeof kScratchFolderPrefix - 1 + kTempRandom) {
      continue;
    }
    const std::string path = prefix + e->d_name;
    const int fd = LockOwnStale(path, true);
    if (fd < 0) continue;
    // Removed while locked, so that no dry run starting now can take it meanwhile.
    if (HoldsScratchMarker(fd)) {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

TempFile::TempFile(const std::string& finalPath) : finalPath_(finalPath) {
  // The lock tells a later run's clean-up that the file is in use. A clean-up may take a file
  // between its creation and its lock; then the name no longer leads to it, and it is made anew.
  for (int attempt = 0;; ++attempt) {
    std::string pattern = TempFilePattern(finalPath);
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) ThrowErrno(errno);
    File f = NativeFile::Adopt(fd);
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) ThrowErrno(errno);
    }
    if (!SameFile(fd, pattern)) {
      if (attempt < 8) continue;
      ThrowErrno(EAGAIN);
    }
    tempPath_ = pattern;
    file_ = std::move(f);
    break;
  }
  // mkostemp creates the file with mode 0600; give it the mode a new file normally gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(NativeFile::Fd(file_), 0666 & ~mask);
}

void TempFile::CommitWith(bool replace) {
  if (done_) return;
  // The close reports late write errors; a second descriptor of the same open file keeps the lock
  // until the rename, so that a clean-up never takes a file that is being committed.
  const File lockHolder = NativeFile::Adopt(::dup(NativeFile::Fd(file_)));
  const int fd = NativeFile::Release(file_);
  if (::close(fd) != 0 && errno != EINTR) {
    const int err = errno;
    Discard();
    ThrowErrno(err);
  }
  const int err = replace ? (::rename(tempPath_.c_str(), finalPath_.c_str()) == 0 ? 0 : errno)
                          : RenameNoReplace(tempPath_, finalPath_);
  if (err != 0) {
    Discard();
    ThrowErrno(err);
  }
  done_ = true;
}

void TempFile::Discard() noexcept {
  if (done_) return;
  file_.Close();
  ::unlink(tempPath_.c_str());
  done_ = true;
}

std::size_t CopyRange(const File& in, std::int64_t offset, const File& out, std::size_t count) {
  std::size_t done = 0;
  static bool kernelCopyWorks = true;
  while (done < count && kernelCopyWorks) {
    off_t off = offset + static_cast<off_t>(done);
    const ssize_t n =
        ::copy_file_range(NativeFile::Fd(in), &off, NativeFile::Fd(out), nullptr, count - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
          errno == EBADF) {
        // Not supported here (or between these file systems): fall back to read and write.
        if (errno == ENOSYS) kernelCopyWorks = false;
        break;
      }
      ThrowErrno(errno);
    }
    if (n == 0) return done;
    done += static_cast<std::size_t>(n);
  }
  if (done == count) return done;

  std::array<char, 65536> buf;
  while (done < count) {
    const std::size_t want = std::min(buf.size(), count - done);
    const std::size_t got = in.ReadAt(offset + static_cast<off_t>(done), buf.data(), want);
    if (got == 0) break;
    out.WriteAll(buf.data(), got);
    done += got;
  }
  return done;
}

namespace {

// An attribute the system does not let this user set (trusted.*, a security label) or a file
// system without attributes: the copy goes without it.
bool AttributeNotPermitted(int err) {
  return err == EPERM || err == EACCES || err == ENOTSUP || err == EOPNOTSUPP;
}

// Copies every extended attribute of `in` that this user may read and set onto `out`.
void CopyExtendedAttributes(const File& in, const File& out) {
  std::vector<char> names;
  for (;;) {
    const ssize_t size = ::flistxattr(NativeFile::Fd(in), nullptr, 0);
    if (size < 0) {
      if (AttributeNotPermitted(errno)) return;
      ThrowErrno(errno);
    }
    if (size == 0) return;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(NativeFile::Fd(in), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) ThrowErrno(errno);  // ERANGE: the list grew meanwhile
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    at += std::strlen(name) + 1;
    ssize_t size = ::fgetxattr(NativeFile::Fd(in), name, nullptr, 0);
    for (;;) {
      if (size < 0) break;
      value.resize(static_cast<std::size_t>(size));
      size = ::fgetxattr(NativeFile::Fd(in), name, value.data(), value.size());
      if (size >= 0 || errno != ERANGE) break;
      size = ::fgetxattr(NativeFile::Fd(in), name, nullptr, 0);
    }
    if (size < 0) {
      // Gone meanwhile, or not ours to read.
      if (errno == ENODATA || AttributeNotPermitted(errno)) continue;
      ThrowErrno(errno);
    }
    if (::fsetxattr(NativeFile::Fd(out), name, value.data(), static_cast<std::size_t>(size), 0) !=
            0 &&
        !AttributeNotPermitted(errno)) {
      ThrowErrno(errno);
    }
  }
}

}  // namespace

void KeepPermissionsOf(const File& source, const File& out) {
  struct stat st {};
  if (::fstat(NativeFile::Fd(source), &st) != 0) ThrowErrno(errno);
  // File systems without permissions (FAT on a memory card) may refuse: the copy then has what
  // they give every file.
  ::fchmod(NativeFile::Fd(out), st.st_mode & 0777);
}

void CopyWholeFile(const std::string& source, const std::string& dest) {
  const File in = File::OpenRead(source);
  struct stat st {};
  if (::fstat(NativeFile::Fd(in), &st) != 0) ThrowErrno(errno);
  TempFile out(dest);
  const std::int64_t size = st.st_size;
  CopyContent(in, size, out.file());
  // The owner first: a change of owner clears the set-user and set-group bits. Only root may give
  // a file away; others keep at least the group where they belong to it.
  const bool ownerKept =
      ::fchown(NativeFile::Fd(out.file()), st.st_uid, st.st_gid) == 0 ||
      (::fchown(NativeFile::Fd(out.file()), static_cast<uid_t>(-1), st.st_gid) == 0 &&
       st.st_uid == ::geteuid());
  CopyExtendedAttributes(in, out.file());
  // Set-user and set-group bits only on a file that has the source's owner and group. A file
  // system without permissions or times (FAT) may refuse them; the backup is whole all the same.
  ::fchmod(NativeFile::Fd(out.file()), st.st_mode & (ownerKept ? 07777 : 0777));
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(NativeFile::Fd(out.file()), times);
  out.file().Sync();
  out.CommitNoReplace();
}

}  // namespace cw
