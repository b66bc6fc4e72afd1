// The portable part of the file layer, over the system's side in posix/.
#include "core/platform/file_io.h"

#include <cstring>
#include <filesystem>

#include "core/base/text_util.h"

namespace cw {

void ThrowErrno(int err) {
  throw std::system_error(err, std::generic_category());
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

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(path, ec);
  if (ec) return path;
  // The tidy spelling, unless a ".." after a linked folder makes it name something other than
  // what the system finds under the plain one.
  const std::string tidy = abs.lexically_normal().string();
  const std::string plain = abs.string();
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
  std::filesystem::path rest = ExtractFileName(path);
  for (;;) {
    const auto info = StatPath(folder.empty() ? "." : folder);
    if (info && info->kind == PathKind::Folder) {
      // Below the folder nothing exists, so no link can lead elsewhere: spelling decides there.
      return info->identity.Text() + '/' + rest.lexically_normal().string();
    }
    if (folder.empty() || folder == "/") return path;
    const std::string parent = folder.substr(0, folder.size() - 1);  // without its last '/'
    rest = std::filesystem::path(ExtractFileName(parent)) / rest;
    folder = ExtractFilePath(parent);
  }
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
