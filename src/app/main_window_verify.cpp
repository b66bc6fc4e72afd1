// The main window's Verify and Restore commands and the DAT files they use. The work is the
// session's, as the command-line program's verify and restore; the window picks the rows and
// tells what came of it.
#include <QAction>
#include <QCoreApplication>
#include <exception>

#include "app/dat_files_dialog.h"
#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/text_convert.h"
#include "core/data_folders.h"
#include "core/rom_catalogue.h"
#include "core/verify_run.h"

namespace cw::app {
namespace {

// A run on the list's selection (or every shown row without one), back to the option's rows
// afterwards whatever happens.
class SelectionScope {
 public:
  explicit SelectionScope(RomSession& session) : session_(session) {
    session_.SetRowScope(RomSession::RowScope::SelectionOrAll);
  }
  ~SelectionScope() { session_.SetRowScope(RomSession::RowScope::ByOption); }
  SelectionScope(const SelectionScope&) = delete;
  SelectionScope& operator=(const SelectionScope&) = delete;

 private:
  RomSession& session_;
};

}  // namespace

bool MainWindow::LoadCatalogue(RomCatalogue& catalogue) {
  std::vector<std::string> dats;
  for (const QString& path : DatFilesDialog::Stored()) dats.push_back(PathFromQt(path));
  std::string listError;
  try {
    listError = BuildCatalogue(
        catalogue, dats, DataSearchFolders(PathFromQt(QCoreApplication::applicationDirPath())));
  } catch (const CatalogueError& e) {
    dialogs_->ShowMessage(this, ToQt(e.what()));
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
  ShowVerifyCounters(tally);
  {
    const SelectionScope scope(session_);
    session_.VerifyRun(catalogue, [&](const VerifyResult& r) {
      // The entry keeps the line its result tells.
      session_.AddLog(r.Entry->Outcome.LogLine);
      tally.Add(r);
      ShowVerifyCounters(tally);
    });
  }
  ShowRunEnd(RunKind::Verify,
             tr("Verified: %1, verified (trimmed): %2, mismatch: %3, unknown: %4, unreadable: %5.")
                 .arg(tally.verified)
                 .arg(tally.verifiedTrimmed)
                 .arg(tally.mismatch)
                 .arg(tally.unknown)
                 .arg(tally.unreadable));
}

void MainWindow::RestoreClick() {
  if (session_.Busy() || !OutputFolderReady()) return;
  RomCatalogue catalogue;
  if (!LoadCatalogue(catalogue)) return;
  {
    const SelectionScope scope(session_);
    session_.SetDryRun(false);
    // Images that no known dump names get the usual 0xFF padding.
    session_.RestoreRun(catalogue, std::nullopt);
  }
  ShowRunEnd(RunKind::Restore);
}

void MainWindow::DatFilesClick() {
  // The dialog deletes itself when closed.
  auto* dialog = new DatFilesDialog(*dialogs_, this);
  dialog->exec();
}

}  // namespace cw::app
