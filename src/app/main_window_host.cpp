// The main window's side of the host interface: how the session's reports show on screen.
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <climits>

#include "app/dialogs.h"
#include "app/elided_label.h"
#include "app/main_window.h"
#include "app/rom_list_model.h"
#include "app/text_convert.h"

namespace cw::app {

void MainWindow::AddLog(const std::string& line) {
  QTextDocument* doc = ui_.Memo1->document();
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  // An empty document has one empty block already: the first line goes there, unless an empty
  // line has been logged into it before.
  if (logHasLines_ || !doc->isEmpty()) cursor.insertBlock();
  cursor.insertText(ToQt(line));
  logHasLines_ = true;
  QScrollBar* scroll = ui_.Memo1->verticalScrollBar();
  scroll->setValue(scroll->maximum());
}

void MainWindow::ClearLog() {
  ui_.Memo1->clear();
  logHasLines_ = false;
}

QStringList MainWindow::LogLines() const {
  QStringList lines;
  const QTextDocument* doc = ui_.Memo1->document();
  if (!logHasLines_ && doc->isEmpty()) return lines;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    lines.append(block.text());
  }
  return lines;
}

void MainWindow::ShowCounters(const std::array<std::string, 5>& captions) {
  const auto labels = ui_.CounterLabels();
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i]->setText(ToQt(captions[i]));
}

void MainWindow::SetStatusText(const std::string& text) {
  ui_.StatusPanel1->setText(ToQt(text));
}

void MainWindow::SetProgress(ProgressBar bar, std::int64_t position, std::int64_t maximum) {
  QProgressBar* shown = bar == ProgressBar::Single ? ui_.SingleProgress : ui_.TotalProgress;
  if (maximum <= 0) {
    // Nothing to count (an empty list, or one entry whose bar ends at 0 of 0).
    shown->setRange(0, 1);
    shown->setValue(0);
    return;
  }
  // Byte counts can pass the bar's int range: scale both values down alike.
  int shift = 0;
  while ((maximum >> shift) > INT_MAX) ++shift;
  const std::int64_t clamped = position < 0 ? 0 : (position > maximum ? maximum : position);
  shown->setRange(0, int(maximum >> shift));
  shown->setValue(int(clamped >> shift));
}

void MainWindow::ProcessEvents() {
  QWidget* log = ui_.Memo1;
  if (!logPainted_.isValid() || logPainted_.elapsed() >= 50) {
    log->setUpdatesEnabled(true);
    logPainted_.start();
    QCoreApplication::processEvents();
    if (session_.Busy()) log->setUpdatesEnabled(false);
  } else {
    QCoreApplication::processEvents();
  }
}

void MainWindow::ShowMessage(const std::string& text) {
  ui_.Memo1->setUpdatesEnabled(true);
  dialogs_->ShowMessage(this, ToQt(text));
}

bool MainWindow::IsRowSelected(std::size_t row) {
  if (row > std::size_t(INT_MAX)) return false;
  return ui_.ListView1->selectionModel()->isRowSelected(int(row), QModelIndex());
}

void MainWindow::SetBusy(bool busy, bool trimEnabled) {
  ui_.ButtonScan->setEnabled(!busy);
  ui_.ButtonTrim->setEnabled(!busy && trimEnabled);
  ui_.ButtonStop->setEnabled(busy);
  ui_.ButtonClear->setEnabled(!busy);
  ui_.ButtonSettings->setEnabled(!busy);
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    ui_.Memo1->setUpdatesEnabled(true);
    unsetCursor();
    if (closePending_) QTimer::singleShot(0, this, &QWidget::close);
  }
}

void MainWindow::SetRomColumnCaption(const std::string& caption) {
  model_->SetRomColumnCaption(ToQt(caption));
}

void MainWindow::SetRowCount(std::size_t count) {
  model_->SetRowCount(count);
}

}  // namespace cw::app
