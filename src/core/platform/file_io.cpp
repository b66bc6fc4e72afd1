// The portable part of the file layer, over the system's side in posix/ or win32/.
#include "core/platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/base/text_util.h"
#include "core/platform/paths.h"

namespace cw {

// The handle's own part; each system closes it its way (Close).
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.Release();
  }
  return *this;
}

File::~File() {
  Close();
}

std::intptr_t File::Release() {
  const std::intptr_t handle = handle_;
  handle_ = kNoHandle;
  return handle;
}

TempFile::~TempFile() {
  Discard();
}

void TempFile::Commit() {
  CommitWith(true);
}

void TempFile::CommitNoReplace() {
  CommitWith(false);
}

void SyncFolder(const std::string& folder) {
  int error = 0;
  const File dir = File::TryOpen(folder.empty() ? "." : folder, File::Mode::Folder, true, error);
  if (!dir.IsOpen()) ThrowErrno(error);
  dir.Sync();
}

void ThrowErrno(int err) {
  throw std::system_error(err, PlatformErrorCategory());
}

std::string FileIdentity::Text() const {
  std::string id = std::to_string(idLow);
  if (idHigh != 0) id = std::to_string(idHigh) + '.' + id;
  return std::to_string(volume) + ':' + id;
}

void File::ReadZeroFilled(std::int64_t offset, void* buf, std::size_t count) const {
  std::memset(buf, 0, count);
  ReadAt(offset, buf, count);
}

namespace {

std::optional<PathInfo> StatIfNamed(const std::string& path) {
  return path.empty() ? std::nullopt : StatPath(path);
}

}  // namespace

bool DirectoryExistsQuiet(const std::string& path) {
  const auto info = StatIfNamed(path);
  return info && info->kind == PathKind::Folder;
}

bool FileExists(const std::string& path) {
  const auto info = StatIfNamed(path);
  return info && info->kind == PathKind::File;
}

bool IsOtherFileType(const std::string& path) {
  const auto info = StatIfNamed(path);
  return info && info->kind != PathKind::File && info->kind != PathKind::Folder;
}

bool IsPresent(const std::string& path) {
  return DirectoryExistsQuiet(ExtractFilePath(path)) && FileExists(path);
}

std::int64_t FileSizeOrZero(const std::string& path) {
  const auto info = StatPath(path);
  return info ? info->size : 0;
}

namespace {

// "/" here; on Windows also "C:\" and a network share's "\\server\share\".
bool IsRootFolder(std::string_view folder) {
  if (folder.size() == 1) return IsPathDelimiter(folder[0]);
  if (kPathDelimiter == '/') return false;
  if (folder.size() == 3 && folder[1] == ':') return IsPathDelimiter(folder[2]);
  if (folder.size() < 3 || !IsPathDelimiter(folder[0]) || !IsPathDelimiter(folder[1])) {
    return false;
  }
  int delimiters = 0;
  for (std::size_t i = 2; i + 1 < folder.size(); ++i) delimiters += IsPathDelimiter(folder[i]);
  return delimiters <= 1;
}

}  // namespace

bool IsAbsolutePath(std::string_view path) {
  if (kPathDelimiter == '/') return path.starts_with('/');
  // A drive and its root folder, or a network share; "\foo" and "C:foo" depend on the current
  // folder of a drive.
  if (path.size() >= 3 && path[1] == ':' && IsPathDelimiter(path[2])) return true;
  return path.size() >= 2 && IsPathDelimiter(path[0]) && IsPathDelimiter(path[1]);
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || IsAbsolutePath(path)) return path;
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(FsPath(path), ec);
  if (ec) return path;
  // The tidy spelling, unless a ".." after a linked folder makes it name something other than
  // what the system finds under the plain one.
  const std::string tidy = FsText(abs.lexically_normal());
  const std::string plain = FsText(abs);
  const bool plainExists = StatPath(plain).has_value();
  const bool tidyExists = StatPath(tidy).has_value();
  if ((plainExists || tidyExists) && !SameFileIdentity(plain, tidy)) return plain;
  return tidy;
}

bool SameFileIdentity(const std::string& a, const std::string& b) {
  const auto ia = StatPath(a);
  if (!ia) return false;
  const auto ib = StatPath(b);
  return ib && ia->identity == ib->identity;
}

std::string PlaceKey(const std::string& path) {
  std::string folder = ExtractFilePath(path);
  std::filesystem::path rest = FsPath(ExtractFileName(path));
  for (;;) {
    const auto info = StatPath(folder.empty() ? "." : folder);
    if (info && info->kind == PathKind::Folder) {
      // Below the folder nothing exists, so no link can lead elsewhere: spelling decides there.
      return info->identity.Text() + '/' + FsText(rest.lexically_normal());
    }
    if (folder.empty() || IsRootFolder(folder)) return path;
    const std::string parent = folder.substr(0, folder.size() - 1);  // without its last delimiter
    rest = FsPath(ExtractFileName(parent)) / rest;
    folder = ExtractFilePath(parent);
  }
}

void CopyContent(const File& in, std::int64_t size, const File& out) {
  std::int64_t copied = 0;
  constexpr std::size_t kChunk = 8u << 20;
  while (copied < size) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, size - copied));
    const std::size_t got = CopyRange(in, copied, out, want);
    if (got == 0) ThrowErrno(EIO);  // the source shrank while being copied
    copied += static_cast<std::int64_t>(got);
  }
  if (in.Size() != size) ThrowErrno(EIO);
}

std::string PlaceKeys::Of(const std::string& path) {
  std::string folder = ExtractFilePath(path);
  if (folder.empty() || folderKey_.empty() || folder != folder_) {
    folderKey_.clear();
    const auto info = folder.empty() ? std::nullopt : StatPath(folder);
    if (!info || info->kind != PathKind::Folder) return PlaceKey(path);
    folder_ = std::move(folder);
    folderKey_ = info->identity.Text();
  }
  return folderKey_ + '/' + FsText(FsPath(ExtractFileName(path)).lexically_normal());
}

namespace {

constexpr char kTempMarker[] = ".cwpart-";
constexpr std::size_t kTempRandom = 6;  // the X characters mkstemp replaces

}  // namespace

std::string TempFilePattern(const std::string& finalPath) {
  // A hidden name beside the destination, so the rename stays on one file system. Long names are
  // shortened to keep within the name length limit.
  std::string name = ExtractFileName(finalPath);
  if (name.size() > 180) name.resize(180);
  return ExtractFilePath(finalPath) + "." + name + kTempMarker + std::string(kTempRandom, 'X');
}

bool IsTempFileName(std::string_view name) {
  const std::size_t marker = sizeof kTempMarker - 1;
  if (name.size() < 1 + marker + kTempRandom || name.front() != '.') return false;
  const std::string_view tail = name.substr(name.size() - kTempRandom);
  if (name.substr(name.size() - kTempRandom - marker, marker) != kTempMarker) return false;
  for (const char c : tail) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

FileLock::Result FileLock::TryLock(const std::string& path) {
  file_.Close();
  int error = 0;
  File f = File::TryOpen(path, File::Mode::Read, true, error);
  if (!f.IsOpen()) return Result::CannotOpen;
  switch (f.TryLock()) {
    case File::LockResult::Locked:
      break;
    case File::LockResult::InUse:
      return Result::InUse;
    case File::LockResult::Failed:
      return Result::CannotOpen;
  }
  file_ = std::move(f);
  return Result::Locked;
}

bool FileLock::StillNames(const std::string& path) const {
  if (!file_.IsOpen()) return false;
  try {
    const auto named = StatPath(path);
    return named && named->identity == file_.Identity();
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace cw
