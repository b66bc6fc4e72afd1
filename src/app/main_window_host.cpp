// The main window's side of the host interface: how the session's reports show on screen.
//
// While a long operation runs, reports are kept and shown together about twenty times a second,
// and pending events run about fifty times a second: a run over thousands of small images would
// otherwise spend its time drawing. When the window is idle every report shows at once.
#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <climits>

#include "app/core_texts.h"
#include "app/dialogs.h"
#include "app/elided_label.h"
#include "app/main_window.h"
#include "app/quit_signals.h"
#include "app/rom_list_model.h"
#include "app/text_convert.h"
#include "core/base/format_size.h"
#include "core/base/text_util.h"
#include "core/run/verify_run.h"

namespace cw::app {
namespace {

// Files at least this large show bytes, speed and time left while they are copied.
constexpr std::int64_t kLongFileBytes = 32 * 1024 * 1024;

std::size_t BarIndex(ProgressBar bar) {
  return bar == ProgressBar::Single ? 0 : 1;
}

// The run counters in the user's language, from the numbers the captions were made of: a
// restore's own counts, else a trim's.
std::array<QString, 5> CounterTexts(const RunCounters& c, std::size_t shown) {
  const QString processed =
      MainWindow::tr("Files Processed: %1/%2").arg(c.ProcessedCount).arg(shown);
  if (c.Restore) {
    return {(c.DryRun ? MainWindow::tr("Would restore: %1") : MainWindow::tr("Restored: %1"))
                .arg(c.RestoredCount),
            MainWindow::tr("Errors: %1").arg(c.ErrorsCount),
            MainWindow::tr("Files skipped: %1").arg(c.OtherSkips()), processed,
            MainWindow::tr("Already full: %1").arg(c.AlreadyFullCount)};
  }
  return {MainWindow::tr("Wifi games: %1").arg(c.WifiGamesCount),
          MainWindow::tr("Errors: %1").arg(c.ErrorsCount),
          MainWindow::tr("Files skipped: %1").arg(c.SkippedCount), processed,
          MainWindow::tr("Total Savings: %1").arg(ToQt(FormatSize(c.TotalSavings)))};
}

void SetBar(QProgressBar* shown, std::int64_t position, std::int64_t maximum) {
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

}  // namespace

void MainWindow::AddLog(const std::string& line) {
  // The session's lines are escaped already (escaping twice changes nothing); the window's own,
  // such as the update check's, are escaped here. No character may start a new line in the box:
  // U+2029 would start a block, U+2028 a line inside one.
  pendingLog_.append(ToQt(EscapeControlChars(line)));
  if (!session_.Busy() || showEveryMs_ == 0) RefreshShown();
}

void MainWindow::ClearLog() {
  pendingLog_.clear();
  ui_.ActivityLog->clear();
  logHasLines_ = false;
}

QStringList MainWindow::LogLines() const {
  QStringList lines;
  const QTextDocument* doc = ui_.ActivityLog->document();
  if (logHasLines_ || !doc->isEmpty()) {
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
      lines.append(block.text());
    }
  }
  lines.append(pendingLog_);
  return lines;
}

void MainWindow::ShowCounters(const std::array<std::string, 5>& captions) {
  pendingCounters_ = captions;
  if (!session_.Busy() || showEveryMs_ == 0) RefreshShown();
}

void MainWindow::SetStatusText(const std::string& text) {
  ShowStatus(MakeMessage(CoreMessage::Id::Verbatim, {text}));
}

void MainWindow::ShowStatus(const CoreMessage& status) {
  pendingStatus_ = status;
  if (!session_.Busy() || showEveryMs_ == 0) RefreshShown();
}

void MainWindow::SetProgress(ProgressBar bar, std::int64_t position, std::int64_t maximum) {
  pendingBars_[BarIndex(bar)] = std::make_pair(position, maximum);
  if (bar == ProgressBar::Single && maximum != fileMaximum_) {
    fileMaximum_ = maximum;
    fileTimer_.start();
  }
  if (!session_.Busy() || showEveryMs_ == 0) RefreshShown();
}

void MainWindow::RefreshShown() {
  shown_.start();
  if (!pendingLog_.isEmpty()) {
    QTextCursor cursor(ui_.ActivityLog->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document has one empty block already: the first line goes there, unless an empty
    // line has been logged into it before. The lines go in as one text, one block each.
    QString text = pendingLog_.join(QChar::ParagraphSeparator);
    if (logHasLines_ || !ui_.ActivityLog->document()->isEmpty())
      text.prepend(QChar::ParagraphSeparator);
    cursor.insertText(text);
    logHasLines_ = true;
    pendingLog_.clear();
    QScrollBar* scroll = ui_.ActivityLog->verticalScrollBar();
    scroll->setValue(scroll->maximum());
  }
  if (pendingCounters_) {
    const RunCounters& c = session_.counters();
    const std::array<QString, 5> captions = CounterTexts(c, session_.RomList().size());
    const auto labels = ui_.CounterLabels();
    for (std::size_t i = 0; i < labels.size(); ++i) labels[i]->setText(captions[i]);
    // Copies save no disk space: they are counted apart from Total Savings.
    const std::uint64_t copies = std::uint64_t{c.CopiesCount} + c.UnpackedCount;
    if (copies != 0) {
      const QString written = ToQt(FormatSize(c.CopiesWritten + c.UnpackedWritten));
      ui_.LabelCopies->setText(
          (c.DryRun ? tr("Copies to write: %1 (%2)") : tr("Copies written: %1 (%2)"))
              .arg(copies)
              .arg(written));
    }
    ui_.LabelCopies->setVisible(copies != 0);
    pendingCounters_.reset();
  }
  if (pendingStatus_) {
    ui_.StatusActivity->setText(CoreText(*pendingStatus_));
    pendingStatus_.reset();
  }
  if (const auto& single = pendingBars_[0]) {
    SetBar(ui_.SingleProgress, single->first, single->second);
    ShowByteProgress(single->first, single->second);
  }
  if (const auto& total = pendingBars_[1]) SetBar(ui_.TotalProgress, total->first, total->second);
  pendingBars_ = {};
  // Rows a scan has listed so far, and the outcomes a run has filled in on the rows in view (the
  // model reads them from the session as it paints).
  model_->ShowNewRows();
  // The list follows the run, as often as the rest is brought up to date.
  FollowWorkingRow();
  if (session_.Busy()) ui_.RomListView->viewport()->update();
}

void MainWindow::ShowByteProgress(std::int64_t position, std::int64_t maximum) {
  const qint64 ms = fileTimer_.isValid() ? fileTimer_.elapsed() : 0;
  if (!session_.Busy() || maximum < kLongFileBytes || position >= maximum || position <= 0 ||
      ms < 500) {
    ui_.StatusBytes->setText({});
    return;
  }
  const double perSecond = double(position) * 1000.0 / double(ms);
  const auto left = qint64(double(maximum - position) / perSecond);
  ui_.StatusBytes->setText(tr("%1 of %2, %3/s, %4 s left")
                               .arg(ToQt(FormatSize(position)), ToQt(FormatSize(maximum)),
                                    ToQt(FormatSize(std::int64_t(perSecond))))
                               .arg(left));
}

void MainWindow::ProcessEvents() {
  // A termination request is seen here at once, before its event could be delivered: a restore
  // in place is then stopped (and cut back) at this point, however soon it would end.
  if (QuitSignals::Received()) QuitRequested();
  if (!shown_.isValid() || shown_.elapsed() >= showEveryMs_) RefreshShown();
  if (pumped_.isValid() && pumped_.elapsed() < pumpEveryMs_) return;
  pumped_.start();
  QCoreApplication::processEvents();
  if (QuitSignals::Received()) QuitRequested();
}

void MainWindow::ShowMessage(const std::string& text) {
  ShowNote(MakeMessage(CoreMessage::Id::Verbatim, {text}));
}

void MainWindow::ShowNote(const CoreMessage& message) {
  RefreshShown();
  dialogs_->ShowMessage(this, CoreText(message));
}

bool MainWindow::IsRowSelected(std::size_t row) {
  if (row >= std::size_t(model_->rowCount())) return false;
  return ui_.RomListView->selectionModel()->isRowSelected(ViewRow(row), QModelIndex());
}

std::vector<std::size_t> MainWindow::RowOrder() {
  std::vector<std::size_t> order;
  const int rows = proxy_->rowCount();
  order.reserve(std::size_t(rows));
  for (int row = 0; row < rows; ++row) order.push_back(EntryAt(row));
  return order;
}

void MainWindow::SetBusy(bool busy, bool trimEnabled) {
  ui_.ButtonScan->setEnabled(!busy);
  ui_.ButtonTrim->setEnabled(!busy && trimEnabled);
  ui_.ButtonAnalyse->setEnabled(!busy && trimEnabled);
  ui_.TrimAction->setEnabled(!busy && trimEnabled);
  ui_.AnalyseAction->setEnabled(!busy && trimEnabled);
  ui_.VerifyAction->setEnabled(!busy && trimEnabled);
  ui_.RestoreAction->setEnabled(!busy && trimEnabled);
  ui_.ButtonStop->setEnabled(busy);
  ui_.ButtonClear->setEnabled(!busy);
  ui_.ButtonSettings->setEnabled(!busy);
  if (busy) {
    setCursor(Qt::WaitCursor);
    ui_.StatusLink->hide();
    shown_.start();
    // Every operation lets events run at its first chance.
    pumped_.invalidate();
  } else {
    RefreshShown();
    FitTitleColumn();
    unsetCursor();
    if (closePending_) QTimer::singleShot(0, this, &QWidget::close);
  }
}

void MainWindow::SetRomColumnCaption(const std::string&) {
  model_->SetRomColumnCaption(tr("Rom File (%1)").arg(session_.RomList().size()));
  ShowShownCount();
}

void MainWindow::SetRowCount(std::size_t count) {
  model_->SetRowCount(count);
  ShowShownCount();
}

void MainWindow::ShowShownCount() {
  const bool filtered = !session_.FilterText().empty();
  if (filtered) {
    ui_.StatusShown->setText(
        tr("%1 of %2 shown").arg(session_.RomList().size()).arg(session_.RomListBackUp().size()));
  }
  ui_.StatusShown->setVisible(filtered);
}

void MainWindow::ResetCounters() {
  session_.counters() = {};
  pendingCounters_.reset();
  const std::array<QString, 5> captions = {tr("Wifi games:"), tr("Errors:"), tr("Files skipped:"),
                                           tr("Files Processed:"), tr("Total Savings:")};
  const auto labels = ui_.CounterLabels();
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i]->setText(captions[i]);
  for (QProgressBar* bar : {ui_.SingleProgress, ui_.TotalProgress}) SetBar(bar, 0, 0);
  ui_.StatusLink->hide();
  SetRomColumnCaption({});
}

void MainWindow::ShowVerifyCounters(const VerifyTally& tally) {
  const std::array<QString, 5> captions = {tr("Verified: %1").arg(tally.verified),
                                           tr("Verified (trimmed): %1").arg(tally.verifiedTrimmed),
                                           tr("Mismatch: %1").arg(tally.mismatch),
                                           tr("Unknown: %1").arg(tally.unknown),
                                           tr("Unreadable: %1").arg(tally.unreadable)};
  const auto labels = ui_.CounterLabels();
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i]->setText(captions[i]);
}

void MainWindow::FitTitleColumn() {
  if (titleSizedByUser_ || model_->rowCount() == 0) return;
  QHeaderView* header = ui_.RomListView->horizontalHeader();
  const int caption =
      header->fontMetrics().horizontalAdvance(
          model_->headerData(RomListModel::TitleColumn, Qt::Horizontal, Qt::DisplayRole)
              .toString()) +
      32;
  // Long titles are cut rather than pushing Status out of view.
  const QAbstractItemView* view = ui_.RomListView;
  const int wanted = std::clamp(view->sizeHintForColumn(RomListModel::TitleColumn), caption,
                                std::max(caption, ui_.RomListView->width() / 4));
  fittingTitle_ = true;
  header->resizeSection(RomListModel::TitleColumn, wanted);
  fittingTitle_ = false;
}

}  // namespace cw::app
