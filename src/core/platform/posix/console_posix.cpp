// The POSIX side of the console: terminals and signals.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "core/platform/console.h"

namespace cw {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// What the signals did before, given back when the object goes.
struct sigaction gFormer[std::size(kStopSignals)];

volatile sig_atomic_t gStopRaised = 0;
// The self-pipe: the handler writes a byte, an event loop sees the read end become readable.
int gPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int sig) {
  if (gStopRaised != 0) {
    // A second request ends the program at once (a restore it cuts short is undone by the next
    // run).
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  gStopRaised = 1;
  if (gPipe[1] >= 0) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = saved;
  }
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
  return ::isatty(::fileno(stream)) == 1;
}

int TerminalWidth(std::FILE* stream) {
  winsize ws{};
  return ::ioctl(::fileno(stream), TIOCGWINSZ, &ws) == 0 ? ws.ws_col : 0;
}

void PrepareConsole() {}

void IgnoreBrokenPipe() {
  ::signal(SIGPIPE, SIG_IGN);
}

int StreamWriteError(int crtError) {
  return crtError;
}

void IgnoreFileSizeLimit() {
  ::signal(SIGXFSZ, SIG_IGN);
}

StopRequests::StopRequests() {
  gStopRaised = 0;
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) gPipe[0] = gPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &action, &gFormer[i]);
  }
}

StopRequests::~StopRequests() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &gFormer[i], nullptr);
  }
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  gStopRaised = 0;
}

bool StopRequests::Raised() {
  return gStopRaised != 0;
}

void StopRequests::Raise() {
  gStopRaised = 1;
}

void StopRequests::Clear() {
  gStopRaised = 0;
}

std::intptr_t StopRequests::WakeHandle() const {
  return gPipe[0];
}

void StopRequests::DrainWakeHandle() const {
  char buf[16];
  while (gPipe[0] >= 0 && ::read(gPipe[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace cw
