/*
 * Turns a wake on the stop requests' handle into a Qt signal from the event loop, while Received
 * reads the raised state directly and needs no loop.
 */
#include "app/quit_signals.h"

#include <QSocketNotifier>

#include "core/platform/console.h"

namespace cw::app {

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent), requests_(std::make_unique<StopRequests>()) {
  const std::intptr_t wake = requests_->WakeHandle();
  if (wake < 0) return;
  notifier_ = new QSocketNotifier(static_cast<qintptr>(wake), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    requests_->DrainWakeHandle();
    emit received();
  });
}

QuitSignals::~QuitSignals() {
  // The notifier watches the handle obtained from requests_, so it goes first; left to QObject's
  // child cleanup it would outlive requests_.
  delete notifier_;
  notifier_ = nullptr;
  requests_.reset();
}

bool QuitSignals::Received() {
  return StopRequests::Raised();
}

}  // namespace cw::app
