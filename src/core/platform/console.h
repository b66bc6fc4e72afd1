#pragma once

// The console side of the platform layer (see file_identity.h): what the command line asks of the
// terminal and of the system's requests to stop.

#include <cstdint>
#include <cstdio>

namespace cw {

// Whether `stream` writes to a terminal.
bool IsTerminal(std::FILE* stream);
// The width in columns of the terminal `stream` writes to; 0 when it is none or does not say.
int TerminalWidth(std::FILE* stream);
// Readies the standard streams for our text: nothing here; on Windows they write bytes as they
// are (no CR before LF) and a console takes UTF-8 and terminal sequences.
void PrepareConsole();
// A closed pipe makes a write fail with an error instead of ending the program.
void IgnoreBrokenPipe();
// The errno value of a failed write to a stream, given the C library's `crtError`: that same
// value here; on Windows, where the C library calls a closed pipe EINVAL, EPIPE for that.
int StreamWriteError(int crtError);
// A file size limit makes a write fail with an error instead of ending the program.
void IgnoreFileSizeLimit();

// Ctrl-C, a termination request (shutdown, logout, kill) and a closed terminal. While an object
// lives, the first request raises a flag that the work reads at points where it may stop; a
// second ends the program at once. The former handling comes back when the object goes. One
// object at a time.
class StopRequests {
 public:
  StopRequests();
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // Whether a request has come; safe to ask anywhere.
  static bool Raised();
  // Raises or lowers the flag as a request would (tests, a front end's own stop).
  static void Raise();
  static void Clear();
  // A handle an event loop can watch: it becomes readable when a request comes (a descriptor
  // here; an event that becomes set on Windows); -1 when there is none. DrainWakeHandle empties
  // it again.
  std::intptr_t WakeHandle() const;
  void DrainWakeHandle() const;
};

}  // namespace cw
