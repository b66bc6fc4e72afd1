// The Win32 side of File: a handle, opened so that other programs (and our own other handles) may
// still read, write, rename and remove the file, as they may on POSIX systems.
#include <aclapi.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/platform/win32/native_file.h"

namespace cw {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Locks on Windows bar other handles from the bytes they cover, so the lock of a file covers one
// byte far beyond any data: it keeps other runs out without blocking anyone's reads and writes.
constexpr std::uint64_t kLockOffset = 0x7FFF'FFFF'FFFF'FF00ULL;

// FILETIME counts 100 ns steps since 1601.
constexpr std::int64_t kEpochDifference = 116'444'736'000'000'000LL;

std::int64_t Nanoseconds(std::int64_t fileTime) {
  return (fileTime - kEpochDifference) * 100;
}

std::int64_t FileTimeValue(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime);
}

Win32File* Own(std::intptr_t handle) {
  return reinterpret_cast<Win32File*>(handle);
}

// Whether this user owns the file: its owner is the user, or the owner the user's new files get
// (the Administrators group for an elevated program). A file system that keeps no owners (FAT)
// counts as the user's, as a POSIX system mounts it for the user.
bool OwnedByUser(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  const DWORD r = ::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                    nullptr, nullptr, nullptr, &sd);
  if (r != ERROR_SUCCESS) return r == ERROR_NOT_SUPPORTED || r == ERROR_INVALID_FUNCTION;
  const std::unique_ptr<void, decltype(&::LocalFree)> holdSd(sd, &::LocalFree);
  if (owner == nullptr) return true;
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  bool owned = false;
  for (const TOKEN_INFORMATION_CLASS which : {TokenUser, TokenOwner}) {
    alignas(SID_AND_ATTRIBUTES) unsigned char buf[256];
    DWORD size = 0;
    if (!::GetTokenInformation(token, which, buf, sizeof buf, &size)) continue;
    const PSID sid = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(buf)->User.Sid
                                        : reinterpret_cast<TOKEN_OWNER*>(buf)->Owner;
    if (::EqualSid(sid, owner)) owned = true;
  }
  ::CloseHandle(token);
  return owned;
}

// The 128-bit id where the file system gives one (ReFS numbers its files so), else the 64-bit
// index.
FileIdentity IdentityOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& bh) {
  FileIdentity id;
  FILE_ID_INFO info{};
  if (::GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
    id.volume = info.VolumeSerialNumber;
    std::uint64_t parts[2];
    static_assert(sizeof parts == sizeof info.FileId);
    std::memcpy(parts, &info.FileId, sizeof parts);
    id.idLow = parts[0];
    id.idHigh = parts[1];
    return id;
  }
  id.volume = bh.dwVolumeSerialNumber;
  id.idLow = (static_cast<std::uint64_t>(bh.nFileIndexHigh) << 32) | bh.nFileIndexLow;
  return id;
}

}  // namespace

PathInfo InfoOfHandle(HANDLE handle, bool& ok) {
  PathInfo info;
  ok = false;
  const DWORD type = ::GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    // A pipe or a device: no more to tell.
    ok = type != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
    return info;
  }
  BY_HANDLE_FILE_INFORMATION bh{};
  if (!::GetFileInformationByHandle(handle, &bh)) return info;
  DWORD tag = 0;
  if ((bh.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tagInfo{};
    if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tagInfo, sizeof tagInfo)) {
      tag = tagInfo.ReparseTag;
    }
  }
  if (IsLinkTag(tag)) {
    info.kind = PathKind::Link;
  } else if ((bh.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    info.kind = PathKind::Folder;
  } else if (IsSpecialTag(tag)) {
    info.kind = PathKind::Other;
  } else {
    info.kind = PathKind::File;
  }
  info.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(bh.nFileSizeHigh) << 32) |
                                        bh.nFileSizeLow);
  info.identity = IdentityOf(handle, bh);
  info.modifiedNs = Nanoseconds(FileTimeValue(bh.ftLastWriteTime));
  FILE_BASIC_INFO basic{};
  info.changedNs = ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
                       ? Nanoseconds(basic.ChangeTime.QuadPart)
                       : info.modifiedNs;
  info.ownedByUser = OwnedByUser(handle);
  ok = true;
  return info;
}

HANDLE OpenForInfo(const std::wstring& path, bool followLinks) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll, nullptr,
                           OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
    h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags,
                      nullptr);
  }
  return h;
}

File NativeFile::Adopt(HANDLE handle, bool folder) {
  auto* own = new Win32File;
  own->handle = handle;
  own->folder = folder;
  return File(reinterpret_cast<std::intptr_t>(own));
}

void File::Close() {
  if (handle_ == kNoHandle) return;
  Win32File* own = Own(handle_);
  if (own->folderLock != INVALID_HANDLE_VALUE) ::CloseHandle(own->folderLock);
  ::CloseHandle(own->handle);
  delete own;
  handle_ = kNoHandle;
}

namespace {

// Opens `path` with the access and disposition given, sharing everything; sets `error`.
File OpenHandle(const std::string& path, DWORD access, DWORD disposition, DWORD flags, int& error) {
  const HANDLE h = ::CreateFileW(Win32Path(path).c_str(), access, kShareAll, nullptr, disposition,
                                 flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = LastErrno();
    return File();
  }
  BY_HANDLE_FILE_INFORMATION bh{};
  const bool folder =
      ::GetFileInformationByHandle(h, &bh) && (bh.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  error = 0;
  return NativeFile::Adopt(h, folder);
}

}  // namespace

File File::OpenRead(const std::string& path) {
  int error = 0;
  File f = OpenHandle(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, error);
  if (!f.IsOpen()) ThrowErrno(error);
  if (NativeFile::Of(f).folder) ThrowErrno(EISDIR);
  return f;
}

File File::OpenWrite(const std::string& path) {
  int error = 0;
  File f = OpenHandle(path, GENERIC_WRITE, OPEN_EXISTING, 0, error);
  if (!f.IsOpen()) ThrowErrno(error);
  return f;
}

File File::TryOpen(const std::string& path, Mode mode, bool followLinks, int& error) {
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  DWORD flags = followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
  switch (mode) {
    case Mode::Read:
    case Mode::Folder:
      flags |= FILE_FLAG_BACKUP_SEMANTICS;
      break;
    case Mode::ReadStream:
      break;
    case Mode::ReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    case Mode::CreatePrivate:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
  }
  File f = OpenHandle(path, access, disposition, flags, error);
  if (!f.IsOpen()) return f;
  if (!followLinks) {
    // The link itself was opened: refused, as a POSIX system refuses it.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (::GetFileInformationByHandleEx(NativeFile::Handle(f), FileAttributeTagInfo, &tag,
                                       sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLinkTag(tag.ReparseTag)) {
      error = ELOOP;
      return File();
    }
  }
  if (mode == Mode::Folder && !NativeFile::Of(f).folder) {
    error = ENOTDIR;
    return File();
  }
  return f;
}

std::int64_t File::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(NativeFile::Handle(*this), &size)) ThrowErrno(LastErrno());
  return size.QuadPart;
}

PathInfo File::Info() const {
  bool ok = false;
  PathInfo info = InfoOfHandle(NativeFile::Handle(*this), ok);
  if (!ok) ThrowErrno(LastErrno());
  return info;
}

namespace {

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
  ov.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return ov;
}

// One call moves at most this much: the counts Win32 takes are 32 bits wide.
constexpr std::size_t kMaxPiece = 1u << 30;

DWORD Piece(std::size_t count) {
  return static_cast<DWORD>(count < kMaxPiece ? count : kMaxPiece);
}

}  // namespace

std::size_t File::ReadAt(std::int64_t offset, void* buf, std::size_t count) const {
  auto* p = static_cast<char*>(buf);
  std::size_t done = 0;
  while (done < count) {
    OVERLAPPED ov = At(offset + static_cast<std::int64_t>(done));
    DWORD n = 0;
    if (!::ReadFile(NativeFile::Handle(*this), p + done, Piece(count - done), &n, &ov)) {
      const DWORD err = ::GetLastError();
      if (err == ERROR_HANDLE_EOF) break;
      ThrowErrno(ErrnoOf(err));
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

std::size_t File::Read(void* buf, std::size_t count) const {
  DWORD n = 0;
  if (!::ReadFile(NativeFile::Handle(*this), buf, Piece(count), &n, nullptr)) {
    const DWORD err = ::GetLastError();
    // The writer of a pipe has closed it: the end of the stream.
    if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return 0;
    ThrowErrno(ErrnoOf(err));
  }
  return n;
}

void File::WriteAll(const void* buf, std::size_t count) const {
  const auto* p = static_cast<const char*>(buf);
  while (count > 0) {
    DWORD n = 0;
    if (!::WriteFile(NativeFile::Handle(*this), p, Piece(count), &n, nullptr)) {
      ThrowErrno(LastErrno());
    }
    if (n == 0) ThrowErrno(ENOSPC);
    p += n;
    count -= n;
  }
}

void File::WriteAt(std::int64_t offset, const void* buf, std::size_t count) const {
  const HANDLE h = NativeFile::Handle(*this);
  // A write at an offset moves the position of a synchronous handle: it is put back.
  LARGE_INTEGER position{};
  const bool havePosition = ::SetFilePointerEx(h, LARGE_INTEGER{}, &position, FILE_CURRENT);
  const auto* p = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < count) {
    OVERLAPPED ov = At(offset + static_cast<std::int64_t>(done));
    DWORD n = 0;
    if (!::WriteFile(h, p + done, Piece(count - done), &n, &ov)) ThrowErrno(LastErrno());
    if (n == 0) ThrowErrno(ENOSPC);
    done += n;
  }
  if (havePosition) ::SetFilePointerEx(h, position, nullptr, FILE_BEGIN);
}

void File::Truncate(std::int64_t length) const {
  FILE_END_OF_FILE_INFO info{};
  info.EndOfFile.QuadPart = length;
  if (!::SetFileInformationByHandle(NativeFile::Handle(*this), FileEndOfFileInfo, &info,
                                    sizeof info)) {
    ThrowErrno(LastErrno());
  }
}

void File::Sync() const {
  // A folder's listing is in the file system's journal once a name is given: nothing to flush.
  if (NativeFile::Of(*this).folder) return;
  if (!::FlushFileBuffers(NativeFile::Handle(*this))) ThrowErrno(LastErrno());
}

void File::AdviseSequential() const noexcept {}

bool File::SetModifiedTime(std::int64_t seconds, std::int64_t nanoseconds) const noexcept {
  const std::int64_t value = seconds * 10'000'000 + nanoseconds / 100 + kEpochDifference;
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(value));
  t.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(value) >> 32);
  return ::SetFileTime(NativeFile::Handle(*this), nullptr, nullptr, &t) != 0;
}

bool File::SetReadOnly() const noexcept {
  FILE_BASIC_INFO basic{};
  const HANDLE h = NativeFile::Handle(*this);
  if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) return false;
  // Times of zero are left as they are.
  basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = 0;
  basic.LastWriteTime.QuadPart = basic.ChangeTime.QuadPart = 0;
  basic.FileAttributes = (basic.FileAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_READONLY;
  return ::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != 0;
}

namespace {

// A folder cannot hold a byte-range lock: its lock is a second handle with the one access no one
// else asks of a folder (adding files, which is not needed to add them), shared with all but
// another such handle. Listing, filling and removing the folder stay open to everyone.
File::LockResult LockFolder(Win32File& own, bool wait) {
  if (own.folderLock != INVALID_HANDLE_VALUE) return File::LockResult::Locked;
  for (;;) {
    const HANDLE h = ::ReOpenFile(own.handle, FILE_ADD_FILE | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_FLAG_BACKUP_SEMANTICS);
    if (h != INVALID_HANDLE_VALUE) {
      own.folderLock = h;
      return File::LockResult::Locked;
    }
    if (::GetLastError() != ERROR_SHARING_VIOLATION) return File::LockResult::Failed;
    if (!wait) return File::LockResult::InUse;
    ::Sleep(10);
  }
}

}  // namespace

File::LockResult File::TryLock() const {
  Win32File& own = NativeFile::Of(*this);
  if (own.folder) return LockFolder(own, false);
  OVERLAPPED ov = At(static_cast<std::int64_t>(kLockOffset));
  if (::LockFileEx(own.handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
    return LockResult::Locked;
  }
  const DWORD err = ::GetLastError();
  return err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING ? LockResult::InUse
                                                                : LockResult::Failed;
}

void File::Lock() const {
  Win32File& own = NativeFile::Of(*this);
  if (own.folder) {
    if (LockFolder(own, true) != LockResult::Locked) ThrowErrno(LastErrno());
    return;
  }
  OVERLAPPED ov = At(static_cast<std::int64_t>(kLockOffset));
  if (!::LockFileEx(own.handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &ov)) ThrowErrno(LastErrno());
}

}  // namespace cw
