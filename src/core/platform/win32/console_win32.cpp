// The Win32 side of the console: console modes and the console's control events.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>

#include <atomic>

#include "core/platform/console.h"
#include "core/platform/win32/native_file.h"

namespace cw {
namespace {

std::atomic<bool> gStopRaised{false};
// Set when a request comes, for an event loop to wait on.
HANDLE gWake = nullptr;
// Set when the work has stopped, so that a closing console waits for it.
HANDLE gDone = nullptr;

// The system ends the program once the handler of a closing console, a logoff or a shutdown
// returns (and after five seconds at the latest): it waits for the work to stop until then.
constexpr DWORD kCloseWait = 4500;

BOOL WINAPI OnControlEvent(DWORD event) {
  if (gStopRaised.exchange(true)) {
    // A second request ends the program at once (a restore it cuts short is undone by the next
    // run): the default handling does that.
    return FALSE;
  }
  if (gWake != nullptr) ::SetEvent(gWake);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    if (gDone != nullptr) ::WaitForSingleObject(gDone, kCloseWait);
  }
  return TRUE;
}

HANDLE ConsoleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(ConsoleOf(stream), &mode) != 0;
}

int TerminalWidth(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(ConsoleOf(stream), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

void PrepareConsole() {
  // Lines end in LF alone, in files and pipes as on a console (which needs no CR).
  for (std::FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
  // Our text is UTF-8, and the progress line is redrawn with terminal sequences.
  ::SetConsoleOutputCP(CP_UTF8);
  for (std::FILE* stream : {stdout, stderr}) {
    const HANDLE h = ConsoleOf(stream);
    DWORD mode = 0;
    if (::GetConsoleMode(h, &mode)) {
      ::SetConsoleMode(h, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
  }
}

// Writing to a closed pipe fails with an error on Windows and never ends the program.
void IgnoreBrokenPipe() {}

// The C library knows no error for a pipe whose reader has gone (ERROR_NO_DATA, under Wine
// ERROR_PIPE_NOT_CONNECTED) and calls it EINVAL; the system's own error, which it keeps in
// _doserrno, says what it was.
int StreamWriteError(int crtError) {
  if (crtError != EINVAL) return crtError;
  return ErrnoOf(static_cast<DWORD>(_doserrno)) == EPIPE ? EPIPE : crtError;
}

// Windows has no file size limit that ends a program.
void IgnoreFileSizeLimit() {}

StopRequests::StopRequests() {
  gStopRaised = false;
  gWake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  gDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

StopRequests::~StopRequests() {
  if (gDone != nullptr) ::SetEvent(gDone);
  ::SetConsoleCtrlHandler(OnControlEvent, FALSE);
  // The handles stay: a handler that is running may still use them, and a later object makes
  // new ones.
  gWake = gDone = nullptr;
  gStopRaised = false;
}

bool StopRequests::Raised() {
  return gStopRaised;
}

void StopRequests::Raise() {
  gStopRaised = true;
}

void StopRequests::Clear() {
  gStopRaised = false;
}

std::intptr_t StopRequests::WakeHandle() const {
  return gWake != nullptr ? reinterpret_cast<std::intptr_t>(gWake) : -1;
}

void StopRequests::DrainWakeHandle() const {
  if (gWake != nullptr) ::ResetEvent(gWake);
}

}  // namespace cw
