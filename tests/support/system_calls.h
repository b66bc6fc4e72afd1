#pragma once

// The system's own calls that tests make to set up what the program meets: FIFOs, sockets, locks,
// limits, attributes, the environment. Most of them exist only on POSIX systems; a test that needs
// one keeps it behind `#ifndef _WIN32` and skips on Windows, naming what Windows lacks. The
// environment helpers work on both.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace cw::test {

inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnv(const char* name) {
#ifdef _WIN32
  ::_putenv_s(name, "");  // an empty value removes the variable
#else
  ::unsetenv(name);
#endif
}

// The variable that names the system's folder for temporary files.
#ifdef _WIN32
inline constexpr const char* kTempFolderVariable = "TMP";
#else
inline constexpr const char* kTempFolderVariable = "TMPDIR";
#endif

// The environment entry that puts the user's data folder (where the program keeps its lists) at
// `folder`: XDG_DATA_HOME here, LOCALAPPDATA on Windows.
inline std::string DataHomeEntry(const std::string& folder) {
#ifdef _WIN32
  return "LOCALAPPDATA=" + folder;
#else
  return "XDG_DATA_HOME=" + folder;
#endif
}

#ifdef _WIN32
inline constexpr const char* kNoLinks =
    "cannot make symbolic links here (Windows needs Developer Mode or an administrator)";

// Holds a file open with no sharing at all, as another program may: no other handle can open it
// while this one lives (made when missing).
class HeldExclusively {
 public:
  explicit HeldExclusively(const std::string& path) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
    handle_ = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~HeldExclusively() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HeldExclusively(const HeldExclusively&) = delete;
  HeldExclusively& operator=(const HeldExclusively&) = delete;
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The version of Wine the tests run under, or nullptr on Windows itself. Only for skipping what
// Wine lacks and Windows has; ntdll exports the name only under Wine.
inline const char* WineVersion() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return nullptr;
  const FARPROC proc = ::GetProcAddress(ntdll, "wine_get_version");
  if (proc == nullptr) return nullptr;
  // Through void(*)(), the one cast between function types GCC does not warn about.
  return reinterpret_cast<const char* (*)()>(reinterpret_cast<void (*)()>(proc))();
}

// Whether symbolic links can be made in `folder`.
inline bool CanMakeLinks(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_symlink(folder / "cw-link-target", folder / "cw-link-probe", error);
  const bool made = !error;
  std::filesystem::remove(folder / "cw-link-probe", error);
  return made;
}
#endif

}  // namespace cw::test

// Makes a symbolic link with `make` (a std::filesystem call). Windows lets only some users make
// them (Developer Mode or an administrator): there a test whose link cannot be made is skipped.
#ifdef _WIN32
#define CW_MAKE_LINK_OR_SKIP(make)                                       \
  try {                                                                  \
    make;                                                                \
  } catch (const std::filesystem::filesystem_error& linkError) {         \
    GTEST_SKIP() << "cannot make a symbolic link: " << linkError.what(); \
  }
#else
#define CW_MAKE_LINK_OR_SKIP(make) make
#endif
