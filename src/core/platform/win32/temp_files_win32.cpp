// The Win32 side of the files the program writes under temporary names, of the clean-up after
// killed runs, and of whole-file copies.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "core/base/text_util.h"
#include "core/platform/file_io.h"
#include "core/platform/win32/native_file.h"

namespace cw {

HANDLE FindFirst(const std::string& folder, WIN32_FIND_DATAW& data, int& error);
bool IsDotOrDotDot(const wchar_t* n);

namespace {

constexpr std::size_t kTempRandom = 6;

// Fills the last `count` characters of `pattern` with random letters and digits.
void FillRandom(std::string& pattern, std::size_t count) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random(std::random_device{}() ^ ::GetCurrentProcessId() ^
                                   ::GetTickCount());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  for (std::size_t i = pattern.size() - count; i < pattern.size(); ++i) {
    pattern[i] = kChars[pick(random)];
  }
}

// The open file is still the one `path` names.
bool SameFile(const File& f, const std::string& path) {
  const std::optional<PathInfo> named = StatPath(path, false);
  try {
    return named && named->identity == f.Identity();
  } catch (const std::system_error&) {
    return false;
  }
}

// Locks what `path` names (not following a last link) when it is a regular file or a folder of
// this user's that no one else holds. Returns the open, locked file or an empty one.
File LockOwnStale(const std::string& path, bool folder) {
  int error = 0;
  File f = File::TryOpen(path, folder ? File::Mode::Folder : File::Mode::Read, false, error);
  if (!f.IsOpen()) return f;
  try {
    const PathInfo info = f.Info();
    const bool kindOk =
        info.ownedByUser && info.kind == (folder ? PathKind::Folder : PathKind::File);
    // The path must still name what was locked: the holder may have committed or removed it.
    if (kindOk && f.TryLock() == File::LockResult::Locked && SameFile(f, path)) return f;
  } catch (const std::system_error&) {
  }
  return File();
}

// Removes what is in the folder `wide` (links removed, never followed), then the folder.
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAW data;
  int error = 0;
  const HANDLE find = FindFirst(folder, data, error);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (IsDotOrDotDot(data.cFileName)) continue;
      const std::string path = IncludeTrailingPathDelimiter(folder) + Utf8(data.cFileName);
      const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                          IsLinkTag(data.dwReserved0);
      if (isFolder && !isLink) {
        RemoveTree(path);
      } else if (isFolder) {
        RemoveFolder(path);
      } else {
        RemoveFile(path);
      }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  RemoveFolder(folder);
}

// Whether `folder` holds our marker: a regular file (not a link) with exactly our text.
bool HoldsScratchMarker(const std::string& folder) {
  int error = 0;
  const File f = File::TryOpen(IncludeTrailingPathDelimiter(folder) + kScratchMarkerName,
                               File::Mode::Read, false, error);
  if (!f.IsOpen()) return false;
  constexpr std::size_t kSize = sizeof kScratchMarkerText - 1;
  char text[kSize];
  try {
    const PathInfo info = f.Info();
    return info.kind == PathKind::File && info.size == static_cast<std::int64_t>(kSize) &&
           f.ReadAt(0, text, kSize) == kSize && std::memcmp(text, kScratchMarkerText, kSize) == 0;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

std::vector<std::string> RemoveStaleTempFiles(const std::string& folder) {
  std::vector<std::string> removed;
  const std::optional<std::vector<std::string>> names = ListFolder(folder);
  if (!names) return removed;
  const std::string prefix = IncludeTrailingPathDelimiter(folder);
  for (const std::string& name : *names) {
    if (!IsTempFileName(name)) continue;
    const std::string path = prefix + name;
    const File f = LockOwnStale(path, false);
    // Removed while locked (the name goes once the lock is let go).
    if (f.IsOpen() && RemoveFile(path) == 0) removed.push_back(path);
  }
  return removed;
}

bool MarkScratchFolder(const std::string& folder) {
  const std::string path = IncludeTrailingPathDelimiter(folder) + kScratchMarkerName;
  int error = 0;
  const File f = File::TryOpen(path, File::Mode::CreatePrivate, false, error);
  if (!f.IsOpen()) return false;
  try {
    f.WriteAll(kScratchMarkerText, sizeof kScratchMarkerText - 1);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void RemoveStaleScratchFolders(const std::string& tempFolder) {
  const std::optional<std::vector<std::string>> names = ListFolder(tempFolder);
  if (!names) return;
  const std::string prefix = IncludeTrailingPathDelimiter(tempFolder);
  for (const std::string& name : *names) {
    if (!name.starts_with(kScratchFolderPrefix) ||
        name.size() != sizeof kScratchFolderPrefix - 1 + kTempRandom) {
      continue;
    }
    const std::string path = prefix + name;
    const File lock = LockOwnStale(path, true);
    // Removed while locked, so that no dry run starting now can take it meanwhile.
    if (lock.IsOpen() && HoldsScratchMarker(path)) RemoveTree(path);
  }
}

TempFile::TempFile(const std::string& finalPath) : finalPath_(finalPath) {
  // The lock tells a later run's clean-up that the file is in use. A clean-up may take a file
  // between its creation and its lock; then the name no longer leads to it, and it is made anew.
  for (int attempt = 0, taken = 0;;) {
    std::string path = TempFilePattern(finalPath);
    FillRandom(path, kTempRandom);
    int error = 0;
    File f = File::TryOpen(path, File::Mode::CreatePrivate, false, error);
    if (!f.IsOpen()) {
      if (error == EEXIST && ++taken < 100) continue;
      ThrowErrno(error);
    }
    f.Lock();
    if (!SameFile(f, path)) {
      if (++attempt < 8) continue;
      ThrowErrno(EAGAIN);
    }
    tempPath_ = path;
    file_ = std::move(f);
    break;
  }
}

void TempFile::CommitWith(bool replace) {
  if (done_) return;
  // The file stays open, and locked, until it has its name: it is open for others to rename and
  // remove, so a clean-up never takes a file that is being committed.
  const int err =
      replace ? RenameReplace(tempPath_, finalPath_) : RenameNoReplace(tempPath_, finalPath_);
  if (err != 0) {
    Discard();
    ThrowErrno(err);
  }
  file_.Close();
  done_ = true;
}

void TempFile::Discard() noexcept {
  if (done_) return;
  file_.Close();
  // A copy that took its source's read-only attribute is still ours to remove.
  ::SetFileAttributesW(Win32Path(tempPath_).c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveFile(tempPath_);
  done_ = true;
}

std::size_t CopyRange(const File& in, std::int64_t offset, const File& out, std::size_t count) {
  // One buffer per thread: a copy hands over its data in many calls of up to a MiB.
  thread_local std::vector<char> buf(std::size_t{1} << 20);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t want = std::min(buf.size(), count - done);
    const std::size_t got = in.ReadAt(offset + static_cast<std::int64_t>(done), buf.data(), want);
    if (got == 0) break;
    out.WriteAll(buf.data(), got);
    done += got;
  }
  return done;
}

void KeepPermissionsOf(const File&, const File&) {
  // A file's rights on Windows are its folder's, inherited by the copy; the read-only attribute
  // is not given to a file still being written, which then could not be removed on failure.
}

void CopyWholeFile(const std::string& source, const std::string& dest) {
  const File in = File::OpenRead(source);
  const std::int64_t size = in.Size();
  TempFile out(dest);
  CopyContent(in, size, out.file());
  // The times and attributes of the source; a file system that refuses them leaves the copy
  // whole all the same. The read-only attribute comes last, once nothing more is written.
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(NativeFile::Handle(in), FileBasicInfo, &basic, sizeof basic)) {
    basic.ChangeTime.QuadPart = 0;  // left to the system
    basic.FileAttributes &= FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    out.file().Sync();
    ::SetFileInformationByHandle(NativeFile::Handle(out.file()), FileBasicInfo, &basic,
                                 sizeof basic);
  }
  out.file().Sync();
  out.CommitNoReplace();
}

}  // namespace cw
