#pragma once

#include <QFrame>
#include <QString>

namespace cw::app {

// A one-line text that never widens its window: text that does not fit is shortened with an
// ellipsis in the middle, so both the start and the end of a long path stay readable.
class ElidedLabel : public QFrame {
  Q_OBJECT

 public:
  explicit ElidedLabel(Qt::Alignment alignment, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  void setText(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  Qt::Alignment alignment_;
};

}  // namespace cw::app
