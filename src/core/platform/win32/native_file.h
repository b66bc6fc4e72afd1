#pragma once

// What the Win32 side of the platform layer shares between its files: the handle inside a File,
// the conversion of UTF-8 paths to the wide ones Win32 takes, and Win32 errors as errno values.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "core/platform/file_io.h"

namespace cw {

// A File holds a pointer to this: the handle, and for a folder locked by TryLock the second
// handle that holds the lock.
struct Win32File {
  HANDLE handle = INVALID_HANDLE_VALUE;
  HANDLE folderLock = INVALID_HANDLE_VALUE;
  bool folder = false;
};

struct NativeFile {
  static File Adopt(HANDLE handle, bool folder = false);
  static Win32File& Of(const File& f) { return *reinterpret_cast<Win32File*>(f.handle_); }
  static HANDLE Handle(const File& f) { return Of(f).handle; }
};

// UTF-8 to UTF-16 and back (ill-formed input is replaced, never dropped silently).
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
// The wide path for a Win32 call: '/' becomes '\', and an absolute path takes the long-path
// prefix ("\\?\C:\..." or "\\?\UNC\server\share\..."), with "." and ".." parts resolved first
// as the prefix turns off that resolution.
std::wstring Win32Path(const std::string& path);

// The errno value for a Win32 error code (GetLastError()).
int ErrnoOf(DWORD error);
// The errno value for the last Win32 error.
inline int LastErrno() {
  return ErrnoOf(::GetLastError());
}

// Reparse points that are links (symbolic links, junctions, WSL's links): not followed into, and
// refused where a POSIX system refuses a link.
inline bool IsLinkTag(DWORD tag) {
  return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT || tag == 0xA000001D;
}
// Reparse points that are what a POSIX system calls special files: sockets, and WSL's pipes and
// devices. Other reparse points (cloud placeholders, deduplicated or compressed files) are the
// user's ordinary files and folders.
inline bool IsSpecialTag(DWORD tag) {
  return tag == 0x80000023 /*AF_UNIX*/ || tag == 0x80000024 /*LX_FIFO*/ ||
         tag == 0x80000025 /*LX_CHR*/ || tag == 0x80000026 /*LX_BLK*/;
}

// The status of an open handle.
PathInfo InfoOfHandle(HANDLE handle, bool& ok);
// Opens `path` for reading its status (links followed or not), sharing everything.
HANDLE OpenForInfo(const std::wstring& path, bool followLinks);

}  // namespace cw
