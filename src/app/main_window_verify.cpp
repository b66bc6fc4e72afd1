// The main window's Verify and Restore commands and the DAT files they use. The work is the
// session's, as the command-line program's verify and restore; the window picks the rows and
// tells what came of it.
#include <QAction>
#include <QCoreApplication>
#include <algorithm>
#include <climits>
#include <exception>
#include <new>

#include "app/dat_files_dialog.h"
#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/options_menu.h"
#include "app/text_convert.h"
#include "core/catalogue/rom_catalogue.h"
#include "core/platform/data_folders.h"
#include "core/platform/file_io.h"
#include "core/run/verify_run.h"

namespace cw::app {

bool MainWindow::LoadCatalogue(RomCatalogue& catalogue) {
  std::vector<std::string> dats;
  for (const QString& path : DatFilesDialog::Stored()) dats.push_back(PathFromQt(path));
  std::string listError;
  try {
    listError = BuildCatalogue(
        catalogue, dats, DataSearchFolders(PathFromQt(QCoreApplication::applicationDirPath())),
        archives_.get());
  } catch (const CatalogueError& e) {
    dialogs_->ShowMessage(this, ToQt(e.what()));
    return false;
  } catch (const std::bad_alloc&) {
    dialogs_->ShowMessage(this, tr("Out of memory loading the known dumps"));
    return false;
  }
  // Without the ROM list the DAT files still serve; the log says what is missing.
  if (!listError.empty()) session_.AddLog(listError);
  return true;
}

void MainWindow::VerifyClick() {
  if (session_.Busy()) return;
  RomCatalogue catalogue;
  if (!LoadCatalogue(catalogue)) return;
  VerifyTally tally;
  const bool quick = options_->QuickVerify->isChecked();
  ShowVerifyCounters(tally);
  {
    // On the list's selection, or every shown row without one.
    const ScopedRowScope scope(session_, RomSession::RowScope::SelectionOrAll);
    session_.VerifyRun(
        catalogue,
        [&](const VerifyResult& r) {
          // The entry keeps the line its result tells.
          session_.AddLog(OutcomeLogLine(r.Entry->Outcome));
          tally.Add(r);
          ShowVerifyCounters(tally);
        },
        quick);
  }
  QString summary =
      tr("Verified: %1, verified (trimmed): %2, mismatch: %3, unknown: %4, unreadable: %5.")
          .arg(tally.verified)
          .arg(tally.verifiedTrimmed)
          .arg(tally.mismatch)
          .arg(tally.unknown)
          .arg(tally.unreadable);
  // A quick verify's summary says how much of it rests on the archives' word.
  if (quick)
    summary += QLatin1Char(' ') + tr("From archive records: %1.").arg(tally.fromArchiveRecords);
  ShowRunEnd(RunKind::Verify, summary);
}

bool MainWindow::ConfirmRestore(bool& padUnknown) {
  padUnknown = false;
  // The rows a restore works on: the selected ones, or every shown one.
  std::vector<std::size_t> rows = SelectedEntries();
  if (rows.empty()) {
    for (std::size_t i = 0; i < session_.RomList().size(); ++i) rows.push_back(i);
  }
  if (rows.empty()) return true;
  // Grown in place are the plain images whose result goes back into their own folder, by the
  // folders' identity as the run decides it; archived images are restored as unpacked copies.
  const CartwhittlerSettings& settings = session_.AppSettings();
  std::size_t inPlace = 0;
  for (const std::size_t row : rows) {
    const RomFile& e = session_.RomList()[row];
    if (!e.IsPacked && (settings.FolderMode != FolderMode::OutputFolder ||
                        SameFileIdentity(settings.WriteFolder, e.FilePath))) {
      ++inPlace;
    }
  }
  const int count = int(std::min<std::size_t>(rows.size(), INT_MAX));
  QString text;
  if (inPlace == rows.size()) {
    text = tr("Restore %n images in place? Each grows back to the full size of its dump.", nullptr,
              count);
  } else if (inPlace > 0) {
    text = tr("Restore %n images? %1 of them grow back in place, the others are written as "
              "restored copies.",
              nullptr, count)
               .arg(inPlace);
  } else {
    text =
        tr("Restore %n images? They are written as restored copies; the images themselves "
           "stay as they are.",
           nullptr, count);
  }
  return dialogs_->AskWithOption(
      this, text, tr("Restore"),
      tr("Also pad images that no list knows, to the size their header tells (unverified)"),
      padUnknown);
}

void MainWindow::RestoreClick() {
  if (session_.Busy() || !OutputFolderReady()) return;
  RomCatalogue catalogue;
  if (!LoadCatalogue(catalogue)) return;
  bool padUnknown = false;
  if (!ConfirmRestore(padUnknown)) return;
  {
    // On the list's selection, or every shown row without one.
    const ScopedRowScope scope(session_, RomSession::RowScope::SelectionOrAll);
    session_.SetDryRun(false);
    session_.RestoreRun(catalogue, padUnknown);
  }
  const RunCounters& c = session_.counters();
  ShowRunEnd(RunKind::Restore, tr("Restored: %1, already full: %2, skipped: %3, errors: %4.")
                                   .arg(c.RestoredCount)
                                   .arg(c.AlreadyFullCount)
                                   .arg(c.OtherSkips())
                                   .arg(c.ErrorsCount));
}

void MainWindow::DatFilesClick() {
  // The dialog deletes itself when closed.
  auto* dialog = new DatFilesDialog(*dialogs_, this);
  dialog->exec();
}

}  // namespace cw::app
