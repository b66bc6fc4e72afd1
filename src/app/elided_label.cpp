/*
 * Draws one line of text, shortened anew at every paint to fit the current width. The full text
 * stays in text_ and in the tool tip.
 */
#include "app/elided_label.h"

#include <QPainter>

namespace cw::app {

ElidedLabel::ElidedLabel(Qt::Alignment alignment, QWidget* parent)
    : QFrame(parent), alignment_(alignment | Qt::AlignVCenter) {
  // Ignored makes the layout disregard the width in sizeHint(), so a long text cannot push the
  // window wider.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setToolTip(text_.trimmed());
  update();
}

QSize ElidedLabel::sizeHint() const {
  return {fontMetrics().horizontalAdvance(text_), fontMetrics().height() + 4};
}

QSize ElidedLabel::minimumSizeHint() const {
  return {0, fontMetrics().height() + 4};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  // Leaves 4 pixels free on each side.
  const QRect area = contentsRect().adjusted(4, 0, -4, 0);
  const QString shown = fontMetrics().elidedText(text_, Qt::ElideMiddle, area.width());
  painter.drawText(area, int(alignment_), shown);
}

}  // namespace cw::app
