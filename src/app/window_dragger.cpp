/*
 * Turns a left-button drag on a watched widget into a window move run by the platform. A press
 * arms the filter and records the global position; a move past the drag distance starts the system
 * move. All watched widgets share one armed flag and press position.
 */
#include "app/window_dragger.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace cw::app {

void WindowDragger::Watch(QWidget* widget) {
  widget->installEventFilter(this);
  widget->setMouseTracking(false);
}

bool WindowDragger::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      armed_ = mouse->button() == Qt::LeftButton;
      pressPos_ = mouse->globalPosition().toPoint();
      break;
    }
    case QEvent::MouseButtonRelease:
      armed_ = false;
      break;
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!armed_ || !(mouse->buttons() & Qt::LeftButton)) break;
      // A click that shakes a little is still a click.
      if ((mouse->globalPosition().toPoint() - pressPos_).manhattanLength() <
          QApplication::startDragDistance()) {
        break;
      }
      // Disarmed before the attempt, so one press asks for at most one system move, even if it is
      // refused.
      armed_ = false;
      auto* widget = qobject_cast<QWidget*>(watched);
      QWindow* window = widget != nullptr ? widget->window()->windowHandle() : nullptr;
      if (window != nullptr && window->startSystemMove()) return true;
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace cw::app
