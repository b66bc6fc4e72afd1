/*
 * Wraps POSIX descriptors in owning File objects and builds safe replacement and copying of whole
 * files on them. Failed descriptor calls surface as std::system_error through ThrowErrno, while
 * the path questions answer false, zero or the path itself when the system cannot tell. New
 * content goes to a TempFile beside its destination and gets the final name only in Commit;
 * leaving the scope earlier removes it. CopyWholeFile shows the full order: open, copy in chunks,
 * set mode and times, sync, commit.
 */
#include "core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/text_util.h"

namespace cw {

// Takes the number as an argument because clean-up calls may overwrite errno before the throw.
void ThrowErrno(int err) {
  throw std::system_error(err, std::generic_category());
}

File& File::operator=(File&& other) noexcept {
  // Without this test, assigning a File to itself would close the descriptor it is meant to keep.
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

File::~File() {
  Close();
}

// Hands ownership to the caller, who must close the descriptor; this object's destructor then does
// nothing.
int File::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void File::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Forgetting the number prevents a second close, which could hit another file that has been
    // given the same number since.
    fd_ = -1;
  }
}

// Without O_NONBLOCK, opening a pipe waits for a writer that may never come; for regular files the
// flag changes nothing.
File File::OpenRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowErrno(errno);
  // Owned from here on, so the throws below close the descriptor.
  File f(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowErrno(errno);
  // A folder can be opened for reading and would fail only at the first read; this reports it at
  // once.
  if (S_ISDIR(st.st_mode)) ThrowErrno(EISDIR);
  return f;
}

// Neither creates nor empties the file: it must exist, and its content stays until written over or
// cut. WriteAll on the result starts at byte 0.
File File::OpenWrite(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowErrno(errno);
  return File(fd);
}

std::int64_t File::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowErrno(errno);
  return st.st_size;
}

// Leaves the file position alone. A short count means the end of the file was reached, since
// partial reads are continued and errors throw.
std::size_t File::ReadAt(std::int64_t offset, void* buf, std::size_t count) const {
  auto* p = static_cast<char*>(buf);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, p + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Bytes past the end stay zero: reading 512 at offset 0 from a file of 100 leaves bytes 100 to 511
// zero. The caller is not told how many were real.
void File::ReadZeroFilled(std::int64_t offset, void* buf, std::size_t count) const {
  std::memset(buf, 0, count);
  ReadAt(offset, buf, count);
}

// Writes at the descriptor's current position, unlike ReadAt, and goes on after a partial write
// until everything is out.
void File::WriteAll(const void* buf, std::size_t count) const {
  const auto* p = static_cast<const char*>(buf);
  while (count > 0) {
    const ssize_t n = ::write(fd_, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    p += n;
    count -= static_cast<std::size_t>(n);
  }
}

// Also lengthens a file when length is beyond its end; the added bytes read as zero.
void File::Truncate(std::int64_t length) const {
  while (::ftruncate(fd_, length) != 0) {
    if (errno != EINTR) ThrowErrno(errno);
  }
}

void File::Sync() const {
  if (::fsync(fd_) != 0) ThrowErrno(errno);
}

bool DirectoryExistsQuiet(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsPresent(const std::string& path) {
  return DirectoryExistsQuiet(ExtractFilePath(path)) && FileExists(path);
}

// Zero stands for an empty file as well as for one that cannot be examined.
std::int64_t FileSizeOrZero(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(path, ec);
  if (ec) return path;
  // The tidy spelling, unless a ".." after a linked folder makes it name something other than
  // what the system finds under the plain one.
  const std::string tidy = abs.lexically_normal().string();
  const std::string plain = abs.string();
  struct stat st {};
  const bool plainExists = ::stat(plain.c_str(), &st) == 0;
  const bool tidyExists = ::stat(tidy.c_str(), &st) == 0;
  // If "/a/link" leads to "/b/c", the system takes "/a/link/../x" as "/b/x", while the tidy form
  // says "/a/x". When just one of the two exists they also count as different; when neither does,
  // the tidy form is used.
  if ((plainExists || tidyExists) && !SameFileIdentity(plain, tidy)) return plain;
  return tidy;
}

// Inode numbers are unique only within a device, hence both are compared. Links to one file count
// as the same; a path that cannot be examined equals nothing.
bool SameFileIdentity(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

TempFile::TempFile(const std::string& finalPath) : finalPath_(finalPath) {
  // A hidden name beside the destination, so the rename stays on one file system. Long names are
  // shortened to keep within the name length limit.
  std::string name = ExtractFileName(finalPath);
  // 180 bytes plus the leading dot and the 14 of ".cwpart-XXXXXX" make 195, below the usual limit
  // of 255.
  if (name.size() > 180) name.resize(180);
  tempPath_ = ExtractFilePath(finalPath) + "." + name + ".cwpart-XXXXXX";
  // mkostemp writes the chosen letters over the X's, so it needs a writable, terminated buffer,
  // and the name is read back afterwards.
  std::vector<char> buf(tempPath_.begin(), tempPath_.end());
  buf.push_back('\0');
  const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno);
  tempPath_.assign(buf.data());
  file_ = File(fd);
  // mkostemp creates the file with mode 0600; give it the mode a new file normally gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
}

TempFile::~TempFile() {
  Discard();
}

void TempFile::Commit() {
  if (done_) return;
  // Released before closing so that Discard cannot close the same number again if close reports an
  // error.
  const int fd = file_.Release();
  if (::close(fd) != 0 && errno != EINTR) {
    const int err = errno;
    Discard();
    ThrowErrno(err);
  }
  // Within one file system rename replaces an existing destination in one step, so readers see the
  // old file or the new one.
  if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
    const int err = errno;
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

// The offset applies to the source only; output goes to the current position of `out`, which lets
// successive calls append.
std::size_t CopyRange(const File& in, std::int64_t offset, const File& out, std::size_t count) {
  std::size_t done = 0;
  static bool kernelCopyWorks = true;
  while (done < count && kernelCopyWorks) {
    off_t off = offset + static_cast<off_t>(done);
    const ssize_t n = ::copy_file_range(in.fd(), &off, out.fd(), nullptr, count - done, 0);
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

  // Continues at `done`: the bytes the kernel copied have already moved the output position by
  // that amount.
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

void CopyWholeFile(const std::string& source, const std::string& dest) {
  const File in = File::OpenRead(source);
  struct stat st {};
  if (::fstat(in.fd(), &st) != 0) ThrowErrno(errno);
  TempFile out(dest);
  const std::int64_t size = st.st_size;
  std::int64_t copied = 0;
  // 8 MiB, so a source of 20 MiB is copied in steps of 8, 8 and 4.
  constexpr std::size_t kChunk = 8u << 20;
  while (copied < size) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, size - copied));
    const std::size_t got = CopyRange(in, copied, out.file(), want);
    if (got == 0) ThrowErrno(EIO);  // the source shrank while being copied
    copied += static_cast<std::int64_t>(got);
  }
  ::fchmod(out.file().fd(), st.st_mode & 07777);
  // Set after the last write, which would otherwise renew the modification time.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out.file().fd(), times);
  // Must come before the commit, so that the final name is not given to content that has yet to
  // reach the disk.
  out.file().Sync();
  out.Commit();
}

}  // namespace cw
