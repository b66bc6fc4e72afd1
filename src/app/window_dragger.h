#pragma once

#include <QObject>
#include <QPoint>

namespace cw::app {

// Moves the window when the left mouse button is held down on a watched widget and the mouse is
// moved, as if the window's title bar were dragged. Install on the widgets whose surface moves
// the window (panels and labels, not buttons).
class WindowDragger : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  void Watch(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPoint pressPos_;
  bool armed_ = false;
};

}  // namespace cw::app
