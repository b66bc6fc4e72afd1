// The main window's list beyond showing rows: the mapping between sorted view rows and the
// session's entries, the context menu, the question before cutting in place, what a finished
// command leaves on screen, and the window state kept between runs.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTableView>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <optional>

#include "app/core_texts.h"
#include "app/dialogs.h"
#include "app/elided_label.h"
#include "app/main_window.h"
#include "app/rom_list_model.h"
#include "app/text_convert.h"
#include "app/window_state.h"
#include "core/base/format_size.h"
#include "core/entries/rom_info.h"

namespace cw::app {
namespace {

QString ShownPath(const RomFile& e) {
  return PathToQt(e.IsPacked ? e.PackedFile : e.FileFullPath);
}

}  // namespace

std::vector<std::size_t> MainWindow::SelectedEntries() const {
  std::vector<std::size_t> entries;
  const QItemSelectionModel* selection = ui_.RomListView->selectionModel();
  if (selection == nullptr) return entries;
  for (const QModelIndex& row : selection->selectedRows()) entries.push_back(EntryAt(row.row()));
  std::sort(entries.begin(), entries.end());
  return entries;
}

int MainWindow::ViewRow(std::size_t entry) const {
  if (entry >= std::size_t(model_->rowCount())) return -1;
  return proxy_->mapFromSource(model_->index(int(entry), 0)).row();
}

std::size_t MainWindow::EntryAt(int row) const {
  return std::size_t(proxy_->mapToSource(proxy_->index(row, 0)).row());
}

void MainWindow::UpdateRomInfoCommands() {
  const std::optional<std::size_t> row = ItemIndex();
  const bool applies =
      row && RomInfoFor(session_.RomList(), row).action != RomInfoRequest::Action::kRefuse;
  ui_.RomInfoAction->setVisible(applies);
  ui_.RomInfoNds->setEnabled(applies);
}

void MainWindow::ShowContextMenu(QPoint pos) {
  // The commands act on the selected rows; without one there is nothing to offer.
  if (SelectedEntries().empty()) return;
  UpdateRomInfoCommands();
  ui_.ListMenu->popup(ui_.RomListView->viewport()->mapToGlobal(pos));
}

void MainWindow::OpenFolderClick() {
  const std::optional<std::size_t> row = ItemIndex();
  if (!row || *row >= session_.RomList().size()) return;
  const RomFile& e = session_.RomList()[*row];
  dialogs_->ShellOpen(QUrl::fromLocalFile(PathToQt(e.FilePath)).toString());
}

void MainWindow::CopyPathClick() {
  QStringList paths;
  for (std::size_t entry : SelectedEntries()) {
    if (entry < session_.RomList().size()) paths.append(ShownPath(session_.RomList()[entry]));
  }
  if (!paths.isEmpty()) QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
}

void MainWindow::RemoveFromListClick() {
  // While a run holds the list the session refuses.
  if (session_.Busy()) return;
  session_.RemoveEntries(SelectedEntries());
}

QString MainWindow::TrimInPlaceDontAskKey() {
  return QStringLiteral("DontAskTrimInPlace");
}

bool MainWindow::ConfirmTrimInPlace(bool& allShown) {
  allShown = false;
  // With backups the whole images stay beside the cut ones.
  if (session_.AppSettings().BackupRoms) return true;
  const auto state = WindowStateSettings();
  if (state->value(TrimInPlaceDontAskKey(), false).toBool()) return true;
  // The run's own rule: images of the user's that it would cut rather than copy, whatever the
  // output mode (an output folder can be the images' own folder).
  const std::vector<std::size_t> rows = session_.RowsOfNextRun();
  std::size_t count = 0;
  for (std::size_t row : rows) {
    if (session_.CutsOwnImageInPlace(row)) ++count;
  }
  // Nothing of the user's would be cut: no question (with no row at all the run says why).
  if (count == 0) return true;
  const std::size_t shown = session_.RomList().size();
  const bool selection = rows.size() < shown;
  const int n = int(std::min<std::size_t>(count, INT_MAX));
  bool dontAsk = false;
  // Restore puts the filler back only where a list tells the dump's size and filler.
  bool accepted = false;
  if (!selection) {
    accepted = dialogs_->Ask(
        this,
        tr("Trim %n images in place? Each loses the filler after its data. Restore can put the "
           "filler back only for dumps that the ROM list or a DAT file knows.",
           nullptr, n),
        tr("Trim"), dontAsk);
  } else {
    // The run takes the selected rows: the question says so, and offers every shown row instead.
    const std::optional<int> choice = dialogs_->AskChoice(
        this,
        tr("Trim %n selected images in place? Each loses the filler after its data. Restore can "
           "put the filler back only for dumps that the ROM list or a DAT file knows.",
           nullptr, n),
        {tr("Trim selected"),
         tr("Trim all %n shown", nullptr, int(std::min<std::size_t>(shown, INT_MAX)))},
        dontAsk);
    accepted = choice.has_value();
    allShown = choice == 1;
  }
  if (accepted && dontAsk) state->setValue(TrimInPlaceDontAskKey(), true);
  return accepted;
}

void MainWindow::FollowWorkingRow() {
  const std::optional<std::size_t> row = session_.WorkingRow();
  if (row == followedRow_) return;
  followedRow_ = row;
  if (!row) return;
  const int viewRow = ViewRow(*row);
  if (viewRow < 0) return;
  // The current row moves without touching the selection, which may be the next run's.
  const QModelIndex index = proxy_->index(viewRow, 0);
  ui_.RomListView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  ui_.RomListView->scrollTo(index);
}

void MainWindow::ShowRunEnd(RunKind kind, const QString& summary) {
  RefreshShown();
  model_->RefreshRows();
  ui_.StatusBytes->setText({});
  fileMaximum_ = -1;
  if (session_.HaltRequested()) {
    ShowStatus(MakeMessage(CoreMessage::Id::Stopped));
    ui_.SingleProgress->setRange(0, 1);
    ui_.SingleProgress->setValue(0);
    ui_.StatusLink->hide();
    return;
  }
  if (kind == RunKind::Other) return;
  // The run has been through every entry: the overall bar is full, also for a one-entry run,
  // whose bar counts from 0 to 0.
  QProgressBar* total = ui_.TotalProgress;
  if (total->maximum() <= 1 && !session_.RomList().empty()) total->setRange(0, 1);
  total->setValue(total->maximum());
  const CartwhittlerSettings& settings = session_.AppSettings();
  const QString saving = ToQt(FormatSize(session_.counters().TotalSavings));
  QString text = kind == RunKind::DryRun ? tr("Trim would save %1.").arg(saving)
                 : kind == RunKind::Trim ? tr("Saved %1.").arg(saving)
                                         : summary.toHtmlEscaped();
  if (kind == RunKind::DryRun || kind == RunKind::Trim) text += CopiesSummary();
  const bool wrote = kind == RunKind::Trim || kind == RunKind::Restore;
  if (wrote && settings.FolderMode == FolderMode::OutputFolder && !settings.WriteFolder.empty()) {
    const QString url = QUrl::fromLocalFile(PathToQt(settings.WriteFolder)).toString();
    text += QStringLiteral(" <a href=\"%1\">%2</a>")
                .arg(url.toHtmlEscaped(), tr("Open output folder").toHtmlEscaped());
  }
  ui_.StatusLink->setText(text);
  ui_.StatusLink->setVisible(!text.isEmpty());
}

QString MainWindow::CopiesSummary() const {
  // New files take disk space of their own: what they take is told apart from the saving.
  const RunCounters& c = session_.counters();
  QString text;
  if (c.CopiesCount != 0) {
    text += QLatin1Char(' ') +
            (c.DryRun ? tr("Trimmed copies: %1, %2 to write, %3 smaller than their sources.")
                      : tr("Trimmed copies: %1, %2 written, %3 smaller than their sources."))
                .arg(c.CopiesCount)
                .arg(ToQt(FormatSize(c.CopiesWritten)), ToQt(FormatSize(c.CopiesSmaller)));
  }
  if (c.UnpackedCount != 0) {
    text += QLatin1Char(' ') + (c.DryRun ? tr("Unpacked copies: %1, %2 to write.")
                                         : tr("Unpacked copies: %1, %2 written."))
                                   .arg(c.UnpackedCount)
                                   .arg(ToQt(FormatSize(c.UnpackedWritten)));
  }
  return text;
}

void MainWindow::RestoreWindowState() {
  const auto state = WindowStateSettings();
  const QByteArray geometry = state->value(QStringLiteral("Geometry")).toByteArray();
  geometryRestored_ = !geometry.isEmpty() && restoreGeometry(geometry);
  const QByteArray columns = state->value(QStringLiteral("ListColumns")).toByteArray();
  QHeaderView* header = ui_.RomListView->horizontalHeader();
  if (!columns.isEmpty() && header->restoreState(columns)) {
    // The sort kept with the columns applies to the rows to come.
    proxy_->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
  }
}

void MainWindow::SaveWindowState() {
  const auto state = WindowStateSettings();
  state->setValue(QStringLiteral("Geometry"), saveGeometry());
  state->setValue(QStringLiteral("ListColumns"), ui_.RomListView->horizontalHeader()->saveState());
}

}  // namespace cw::app
