// The POSIX side of File: a descriptor.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/platform/file_io.h"
#include "core/platform/posix/native_file.h"

namespace cw {
namespace {

// A time of 2 s and 5 ns gives 2'000'000'005. The seconds are widened before the multiplication,
// so the product has 64 bits even where time_t is narrower.
std::int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int Fd(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

// The codes thrown on this side are errno values, which the generic category describes.
const std::error_category& PlatformErrorCategory() {
  return std::generic_category();
}

// A pipe, socket or device matches none of the tests and keeps the default kind Other. Link can
// come only from a status read without following links.
PathInfo InfoOfStat(const struct stat& st) {
  PathInfo info;
  if (S_ISREG(st.st_mode)) {
    info.kind = PathKind::File;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = PathKind::Folder;
  } else if (S_ISLNK(st.st_mode)) {
    info.kind = PathKind::Link;
  }
  info.size = st.st_size;
  // Inode numbers repeat between file systems, so only device and inode together identify a file.
  info.identity.volume = static_cast<std::uint64_t>(st.st_dev);
  info.identity.idLow = static_cast<std::uint64_t>(st.st_ino);
  info.modifiedNs = Nanoseconds(st.st_mtim);
  info.changedNs = Nanoseconds(st.st_ctim);
  info.ownedByUser = st.st_uid == ::geteuid();
  return info;
}

void File::Close() {
  if (handle_ != kNoHandle) {
    ::close(Fd(handle_));
    // Forgetting the descriptor makes a second Close do nothing; its number may by then belong to
    // another open file.
    handle_ = kNoHandle;
  }
}

// Without O_NONBLOCK, opening a pipe waits for a writer that may never come; for regular files the
// flag changes nothing.
File File::OpenRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowErrno(errno);
  File f(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowErrno(errno);
  // Opening a folder for reading succeeds on POSIX and only the reads fail, so it is refused here.
  if (S_ISDIR(st.st_mode)) ThrowErrno(EISDIR);
  return f;
}

// The file must exist: nothing is created, and the old content is not cut off. With O_NONBLOCK, a
// pipe that has no reader fails at once instead of waiting.
File File::OpenWrite(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowErrno(errno);
  return File(fd);
}

File File::TryOpen(const std::string& path, Mode mode, bool followLinks, int& error) {
  // O_NOFOLLOW concerns only the last part of the path; links in the folders before it are still
  // followed.
  int flags = O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
  switch (mode) {
    case Mode::Read:
      flags |= O_RDONLY | O_NONBLOCK;
      break;
    case Mode::ReadStream:
      // No O_NONBLOCK here: reads from a pipe must wait for data rather than fail with EAGAIN.
      flags |= O_RDONLY;
      break;
    case Mode::ReadWrite:
      flags |= O_RDWR | O_NONBLOCK;
      break;
    case Mode::Folder:
      flags |= O_RDONLY | O_DIRECTORY | O_NONBLOCK;
      break;
    case Mode::CreatePrivate:
      // O_EXCL makes the open fail with EEXIST when the name is taken, even by a dangling link.
      flags |= O_WRONLY | O_CREAT | O_EXCL;
      break;
  }
  // The mode 0600 counts only when O_CREAT makes a file.
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    error = errno;
    return File();
  }
  error = 0;
  return File(fd);
}

std::int64_t File::Size() const {
  struct stat st {};
  if (::fstat(Fd(handle_), &st) != 0) ThrowErrno(errno);
  return st.st_size;
}

PathInfo File::Info() const {
  struct stat st {};
  if (::fstat(Fd(handle_), &st) != 0) ThrowErrno(errno);
  return InfoOfStat(st);
}

// Repeats pread until the buffer is full or the file ends, so a short result means the end: 100
// bytes asked at offset 950 of a 1000-byte file return 50. The descriptor's own position does not
// move.
std::size_t File::ReadAt(std::int64_t offset, void* buf, std::size_t count) const {
  auto* p = static_cast<char*>(buf);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pread(Fd(handle_), p + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Makes one successful read, which may bring less than `count`, as from a pipe; 0 means the end.
std::size_t File::Read(void* buf, std::size_t count) const {
  for (;;) {
    const ssize_t n = ::read(Fd(handle_), buf, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) ThrowErrno(errno);
  }
}

void File::WriteAll(const void* buf, std::size_t count) const {
  const auto* p = static_cast<const char*>(buf);
  while (count > 0) {
    const ssize_t n = ::write(Fd(handle_), p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    p += n;
    count -= static_cast<std::size_t>(n);
  }
}

void File::WriteAt(std::int64_t offset, const void* buf, std::size_t count) const {
  const auto* p = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pwrite(Fd(handle_), p + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    // A write that makes no progress would repeat forever, so it is reported as a full disk.
    if (n == 0) ThrowErrno(ENOSPC);
    done += static_cast<std::size_t>(n);
  }
}

void File::Truncate(std::int64_t length) const {
  while (::ftruncate(Fd(handle_), length) != 0) {
    if (errno != EINTR) ThrowErrno(errno);
  }
}

void File::Sync() const {
  if (::fsync(Fd(handle_)) != 0) ThrowErrno(errno);
}

// Offset 0 with length 0 covers the whole file. This is only a hint, so its result is not looked
// at.
void File::AdviseSequential() const noexcept {
  ::posix_fadvise(Fd(handle_), 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool File::SetModifiedTime(std::int64_t seconds, std::int64_t nanoseconds) const noexcept {
  // The first entry is the access time, which UTIME_OMIT leaves as it is.
  const struct timespec times[2] = {{0, UTIME_OMIT},
                                    {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)}};
  return ::futimens(Fd(handle_), times) == 0;
}

bool File::SetReadOnly() const noexcept {
  struct stat st {};
  // The mask clears the three write bits, so 0644 becomes 0444.
  return ::fstat(Fd(handle_), &st) == 0 && ::fchmod(Fd(handle_), st.st_mode & 0555) == 0;
}

// The lock belongs to the open file, not to the process: a second open of the same file, even in
// this program, gets InUse.
File::LockResult File::TryLock() const {
  while (::flock(Fd(handle_), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return LockResult::InUse;
    if (errno != EINTR) return LockResult::Failed;
  }
  return LockResult::Locked;
}

void File::Lock() const {
  while (::flock(Fd(handle_), LOCK_EX) != 0) {
    if (errno != EINTR) ThrowErrno(errno);
  }
}

}  // namespace cw
