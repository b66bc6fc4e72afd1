#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace cw {
class StopRequests;
}

namespace cw::app {

// Termination requests to the window program (SIGTERM at logout or shutdown, SIGHUP, SIGINT)
// close the window as the user would: a running operation stops first, so that a restore in place
// is cut back rather than left half padded, and the options are saved. A second request ends the
// program at once (the next run then undoes a half-done restore). One object at a time.
class QuitSignals : public QObject {
  Q_OBJECT

 public:
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // Whether a request has come; safe to ask anywhere, also where a long run lets events run and
  // before `received` could be delivered.
  static bool Received();

 Q_SIGNALS:
  // Emitted from the event loop once a request has come.
  void received();

 private:
  std::unique_ptr<StopRequests> requests_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace cw::app
