/*
 * Shows a fixed copy of the log's lines and saves them on request. The constructor keeps the lines
 * and the time they were taken; the view, the saved file's header and the suggested file name are
 * all made from these two, so lines logged later do not appear. The save button floats above the
 * text outside the layout and is placed by resizeEvent.
 */
#include "app/log_window.h"

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <system_error>
#include <vector>

#include "app/dialogs.h"
#include "app/icons.h"
#include "app/text_convert.h"
#include "core/platform/log_file.h"

namespace cw::app {
namespace {

QString WithKeys(const QString& text, const QKeySequence& keys) {
  return QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText));
}

}  // namespace

// The window keeps a reference to `dialogs`, which must therefore outlive it. Closing deletes the
// window, so it has to be created with new.
LogWindow::LogWindow(const QStringList& lines, Dialogs& dialogs, QWidget* parent,
                     const QDateTime& taken)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      lines_(lines),
      taken_(taken),
      dialogs_(dialogs) {
  setObjectName(QStringLiteral("LogWindow"));
  setWindowTitle(tr("Activity Log"));
  // Esc closes a dialog already; Ctrl+W as in other windows.
  auto* close = new QShortcut(QKeySequence::Close, this);
  connect(close, &QShortcut::activated, this, &QWidget::close);
  setAttribute(Qt::WA_DeleteOnClose);
  resize(693, 459);

  LogView = new QPlainTextEdit(this);
  LogView->setObjectName(QStringLiteral("LogView"));
  LogView->setReadOnly(true);
  LogView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  LogView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LogView->setFrameShape(QFrame::NoFrame);
  // The view is only for display: saving reads lines_, not the widget's text.
  LogView->setPlainText(lines_.join(QLatin1Char('\n')));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(LogView);

  // A small button over the top right corner of the text, clear of its scroll bar.
  SaveLogButton = new QToolButton(this);
  // The button is not added to the layout, which would give it a strip of its own instead of
  // letting it lie over the text.
  SaveLogButton->setObjectName(QStringLiteral("SaveLogButton"));
  SaveLogButton->setIcon(GlyphIcon("document-save"));
  SaveLogButton->setIconSize(QSize(18, 18));
  SaveLogButton->setAutoRaise(true);
  SaveLogButton->setCursor(Qt::PointingHandCursor);
  SaveLogButton->setToolTip(WithKeys(tr("Save Log"), QKeySequence::Save));
  SaveLogButton->setAccessibleName(tr("Save Log"));
  SaveLogButton->setShortcut(QKeySequence::Save);
  SaveLogButton->setFixedSize(26, 26);
  connect(SaveLogButton, &QToolButton::clicked, this, &LogWindow::SaveLogButtonClick);
}

// Qt sends a resize event before a window is first shown, so this also sets the button's first
// position.
void LogWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int scrollWidth = LogView->verticalScrollBar()->sizeHint().width();
  // For a window 693 wide and a scroll bar of 15, the button's left edge is at 693 - 15 - 26 - 8 =
  // 644. The scroll bar is always on, so its width always counts.
  SaveLogButton->move(width() - scrollWidth - SaveLogButton->width() - 8, 8);
  // The text view is a sibling that fills the whole window, so the button must be above it to be
  // seen and clicked.
  SaveLogButton->raise();
}

QString LogWindow::HeaderLine(const QDateTime& taken) {
  return QStringLiteral("Cartwhittler %1 log, %2")
      .arg(QStringLiteral(CW_VERSION), taken.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

QString LogWindow::SuggestedFileName(const QDateTime& taken) {
  // Holds only the date, so two logs of the same day get the same suggestion.
  return QStringLiteral("cartwhittler-log-%1.txt")
      .arg(taken.toString(QStringLiteral("yyyy-MM-dd")));
}

void LogWindow::SaveLogButtonClick() {
  // Uses the time the copy was taken, not the time of saving, as the header line does.
  const std::optional<QString> chosen =
      dialogs_.SaveFileName(this, tr("Save Log"), tr("Text Files (*.txt)"), QStringLiteral("txt"),
                            SuggestedFileName(taken_));
  if (!chosen) return;
  const std::string path = WithDefaultExtension(PathFromQt(*chosen), ".txt");
  std::vector<std::string> lines;
  // One more than the log's lines, for the header.
  lines.reserve(std::size_t(lines_.size()) + 1);
  // A saved log says where and when it came from; the log's own lines follow unchanged.
  lines.push_back(FromQt(HeaderLine(taken_)));
  for (const QString& line : lines_) lines.push_back(FromQt(line));
  // A failed save is reported and the window stays open, so the user can try another place.
  try {
    SaveLogFile(path, lines);
  } catch (const std::system_error& e) {
    // Both values go into one arg() call, so a "%2" in the path is not replaced by the error text.
    // The system's message is in the locale's encoding, hence fromLocal8Bit.
    dialogs_.ShowMessage(this,
                         tr("Cannot create file \"%1\". %2")
                             .arg(PathToQt(path), QString::fromLocal8Bit(e.code().message())));
  }
}

}  // namespace cw::app
