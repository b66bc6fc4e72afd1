#include "app/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace cw::app {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
// What the signals did before, given back when the object goes.
struct sigaction gFormer[std::size(kSignals)];

volatile std::sig_atomic_t gReceived = 0;
// The self-pipe: the handler writes a byte, the event loop sees the read end become readable.
int gPipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int sig) {
  if (gReceived != 0) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  gReceived = 1;
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  gReceived = 0;
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gPipe[0] = gPipe[1] = -1;
  } else {
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
      char buf[16];
      while (::read(gPipe[0], buf, sizeof buf) > 0) {
      }
      emit received();
    });
  }
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], &action, &gFormer[i]);
  }
}

QuitSignals::~QuitSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], &gFormer[i], nullptr);
  }
  delete notifier_;
  notifier_ = nullptr;
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  gReceived = 0;
}

bool QuitSignals::Received() {
  return gReceived != 0;
}

}  // namespace cw::app
