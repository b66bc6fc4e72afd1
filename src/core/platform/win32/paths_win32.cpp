// The Win32 side of the path functions and of the program's own folder.
#include <cerrno>
#include <cstring>
#include <random>

#include "core/base/text_util.h"
#include "core/platform/data_folders.h"
#include "core/platform/file_io.h"
#include "core/platform/win32/native_file.h"

namespace cw {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// FileRenameInfoEx, which MinGW's headers leave out for want of a version test that can be met.
constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The errno for a rename or removal that Windows refused: a file that another program holds open
// without letting others rename or remove it is said to be in use, not a lack of permission.
int RefusalErrno(DWORD error, const std::wstring& target) {
  if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return ErrnoOf(error);
  const HANDLE h =
      ::CreateFileW(target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::CloseHandle(h);
    return ErrnoOf(error);
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION ? EBUSY : ErrnoOf(error);
}

// Whether others hold `path` open: then it cannot be opened without sharing.
bool HeldOpen(const std::wstring& path) {
  const HANDLE h =
      ::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::CloseHandle(h);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// Renames the open file `from` to `to` with POSIX semantics: a target that others hold open (and
// let others remove) is replaced all the same, as on a POSIX system. Windows 10 1607 and later on
// NTFS; false where the system or the file system does not offer it.
bool PosixRename(const std::wstring& from, const std::wstring& to, DWORD& error) {
  const HANDLE h =
      ::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
    return false;
  }
  const std::size_t nameBytes = to.size() * sizeof(wchar_t);
  std::vector<unsigned char> buf(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
  info->Flags = 0x1 /*REPLACE_IF_EXISTS*/ | 0x2 /*POSIX_SEMANTICS*/;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, to.c_str(), nameBytes + sizeof(wchar_t));
  const bool ok =
      ::SetFileInformationByHandle(h, kRenameInfoEx, info, static_cast<DWORD>(buf.size())) != 0;
  error = ok ? ERROR_SUCCESS : ::GetLastError();
  ::CloseHandle(h);
  return ok;
}

}  // namespace

std::optional<PathInfo> StatPath(const std::string& path, bool followLinks, int* error) {
  const HANDLE h = OpenForInfo(Win32Path(path), followLinks);
  if (h == INVALID_HANDLE_VALUE) {
    if (error != nullptr) *error = LastErrno();
    return std::nullopt;
  }
  bool ok = false;
  const PathInfo info = InfoOfHandle(h, ok);
  const int err = ok ? 0 : LastErrno();
  ::CloseHandle(h);
  if (!ok) {
    if (error != nullptr) *error = err;
    return std::nullopt;
  }
  return info;
}

HANDLE FindFirst(const std::string& folder, WIN32_FIND_DATAW& data, int& error) {
  std::wstring pattern = Win32Path(folder);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  const HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  error = h == INVALID_HANDLE_VALUE ? LastErrno() : 0;
  // An empty root folder lists nothing at all.
  if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) error = 0;
  return h;
}

bool IsDotOrDotDot(const wchar_t* n) {
  return n[0] == L'.' && (n[1] == L'\0' || (n[1] == L'.' && n[2] == L'\0'));
}

std::optional<std::vector<std::string>> ListFolder(const std::string& folder, int* error) {
  WIN32_FIND_DATAW data;
  int err = 0;
  const HANDLE h = FindFirst(folder, data, err);
  std::vector<std::string> names;
  if (h == INVALID_HANDLE_VALUE) {
    if (err == 0) return names;
    if (error != nullptr) *error = err;
    return std::nullopt;
  }
  do {
    if (!IsDotOrDotDot(data.cFileName)) names.push_back(Utf8(data.cFileName));
  } while (::FindNextFileW(h, &data));
  const DWORD last = ::GetLastError();
  ::FindClose(h);
  if (last != ERROR_NO_MORE_FILES) {
    if (error != nullptr) *error = ErrnoOf(last);
    return std::nullopt;
  }
  return names;
}

int MakeFolder(const std::string& path) {
  return ::CreateDirectoryW(Win32Path(path).c_str(), nullptr) ? 0 : LastErrno();
}

int RemoveFolder(const std::string& path) {
  const std::wstring wide = Win32Path(path);
  return ::RemoveDirectoryW(wide.c_str()) ? 0 : RefusalErrno(::GetLastError(), wide);
}

int RemoveFile(const std::string& path) {
  const std::wstring wide = Win32Path(path);
  return ::DeleteFileW(wide.c_str()) ? 0 : RefusalErrno(::GetLastError(), wide);
}

int RenameReplace(const std::string& from, const std::string& to) {
  const std::wstring wideFrom = Win32Path(from);
  const std::wstring wideTo = Win32Path(to);
  if (::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  const DWORD error = ::GetLastError();
  // A target held open by a handle that lets others remove it (another run's lock, a reader of
  // ours) stops the classic rename but not one with POSIX semantics.
  if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
    DWORD posixError = 0;
    if (PosixRename(wideFrom, wideTo, posixError)) return 0;
    // Where that is not offered (some file systems, Wine), an open target is in use, not
    // forbidden.
    if (HeldOpen(wideTo)) return EBUSY;
  }
  return RefusalErrno(error, wideTo);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  const std::wstring wideTo = Win32Path(to);
  // Without MOVEFILE_REPLACE_EXISTING an existing target makes the rename fail.
  if (::MoveFileExW(Win32Path(from).c_str(), wideTo.c_str(), 0)) return 0;
  return RefusalErrno(::GetLastError(), wideTo);
}

bool IsWritable(const std::string& path) {
  const std::wstring wide = Win32Path(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
  const HANDLE h =
      ::CreateFileW(wide.c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::CloseHandle(h);
    return true;
  }
  // Held by another program: writable once it lets go, and the write then says why it failed.
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

std::string TempFolder() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = ::GetTempPathW(MAX_PATH + 2, buf);
  if (n > 0 && n <= MAX_PATH + 1) {
    std::wstring wide(buf, n);
    // Without its trailing separator, as the POSIX side gives it (a root keeps its own).
    if (wide.size() > 3 && wide.back() == L'\\') wide.pop_back();
    // GetTempPathW gives %TMP% whether or not it exists; the POSIX side takes only a folder
    // that does, else its system's own.
    std::string path = Utf8(wide);
    if (DirectoryExistsQuiet(path)) return path;
  }
  const UINT w = ::GetWindowsDirectoryW(buf, MAX_PATH + 2);
  if (w == 0 || w > MAX_PATH + 1) return "C:\\Windows\\Temp";
  return Utf8(std::wstring_view(buf, w)) + "\\Temp";
}

std::string MakeTempFolder(const std::string& base, const std::string& prefix) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::mt19937 random(device() ^ ::GetCurrentProcessId() ^ ::GetTickCount());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = IncludeTrailingPathDelimiter(base) + prefix;
    for (int i = 0; i < 6; ++i) path += kChars[pick(random)];
    if (::CreateDirectoryW(Win32Path(path).c_str(), nullptr)) return path;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

std::string ProgramFolder() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  std::string exe = Utf8(buf);
  // A long-path prefix is the system's spelling, not the user's.
  if (exe.starts_with("\\\\?\\UNC\\")) {
    exe = "\\\\" + exe.substr(8);
  } else if (exe.starts_with("\\\\?\\")) {
    exe = exe.substr(4);
  }
  const std::size_t slash = exe.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::string LocalAppDataFolder() {
  const DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), n);
  if (got == 0 || got >= n) return {};
  value.resize(got);
  const std::string folder = Utf8(value);
  // Only an absolute folder: a drive letter or a network share.
  const bool absolute =
      (folder.size() > 2 && folder[1] == ':' && IsPathDelimiter(folder[2])) ||
      (folder.size() > 2 && IsPathDelimiter(folder[0]) && IsPathDelimiter(folder[1]));
  return absolute ? IncludeTrailingPathDelimiter(folder) + "Cartwhittler\\" : std::string();
}

}  // namespace cw
