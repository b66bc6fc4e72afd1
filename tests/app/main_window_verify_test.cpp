// Verify and Restore in the main window: the rows they work on, what they leave in the list's
// Title, Status and Size columns, and the DAT files they use.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/dat_files_dialog.h"
#include "app/elided_label.h"
#include "app/main_window.h"
#include "app/options_menu.h"
#include "app/quit_signals.h"
#include "app/rom_list_model.h"
#include "app/window_state.h"
#include "app_test_support.h"
#include "core/base/format_size.h"
#include "core/run/restore_journal.h"
#include "dump_builder.h"
#include "shown_main_window.h"

using cw::app::DatFilesDialog;
using cw::app::RomListModel;
using cw::test::Dump;
using cw::test::Q;
using cw::test::TempDir;

namespace {

constexpr std::size_t kKiB = 1024;
const char kTitle[] = "Whittled Game (Europe) (En,Fr)";

// A folder with a known DS dump's trimmed copy, the whole dump, and an image nobody knows; and a
// DAT that lists the dump (its CRC from zlib), chosen in "DAT files…".
struct Fixture {
  TempDir dir;
  Dump dump = cw::test::DsDump("WHTP", 3, 300 * kKiB, 0xFF);
  std::string dat = dir / "dats/test.dat";

  Fixture() {
    std::filesystem::create_directories(dir / "roms");
    std::filesystem::create_directories(dir / "dats");
    cw::test::WriteBytes(dir / "roms/trimmed.nds", cw::test::Sliced(dump, 300 * kKiB));
    cw::test::WriteBytes(dir / "roms/whole.nds", dump);
    cw::test::WriteBytes(dir / "roms/other.gba",
                         cw::test::DataThenFill(256 * kKiB, 100 * kKiB, 0xFF, 7));
    cw::test::WriteText(dat, cw::test::LogiqxDat({{kTitle, "whittled.nds", &dump}}));
    cw::app::WindowStateSettings()->setValue(DatFilesDialog::DatFilesKey(), QStringList{Q(dat)});
  }
  std::string Roms() const { return dir / "roms"; }
};

struct Window : cw::test::ShownMainWindow {
  using ShownMainWindow::Cell;
  using ShownMainWindow::ShownMainWindow;
  int RowOf(const QString& name) const {
    for (int row = 0; row < Rows(); ++row) {
      if (Cell(row, RomListModel::FileColumn) == name) return row;
    }
    return -1;
  }
  QString Cell(const char* name, int column) const { return Cell(RowOf(name), column); }
  void Select(const QStringList& names) {
    QList<int> rows;
    for (const QString& name : names) rows.append(RowOf(name));
    SelectViewRows(rows);
  }
};

}  // namespace

class MainWindowVerifyTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { cw::app::WindowStateSettings()->remove(QString()); }
  void verifyFillsStatusAndTitle_data();
  void verifyFillsStatusAndTitle();
  void restoreGivesTheDumpBack();
  void verifyShowsItsOwnCounters();
  void aDatThatCannotBeReadStopsTheCommand();
  void stopEndsAVerifyAsItEndsATrim();
  void quickVerifySaysItTookTheArchivesRecords();
  void restoreAsksAndPadsUnknownImagesOnlyWhenTicked_data();
  void restoreAsksAndPadsUnknownImagesOnlyWhenTicked();
  void theRestoreQuestionSaysWhatGrowsInPlace();
  void aTerminationRequestUndoesARunningRestoreAndCloses();
  void aTerminationRequestWhileIdleClosesTheWindow();
};

void MainWindowVerifyTest::verifyFillsStatusAndTitle_data() {
  QTest::addColumn<QStringList>("selected");
  QTest::addColumn<QStringList>("statuses");  // trimmed.nds, whole.nds, other.gba
  QTest::addColumn<QStringList>("titles");
  QTest::addColumn<bool>("datFolder");  // the folder of the DAT chosen, not the file
  QTest::newRow("no selection: every row")
      << QStringList{} << QStringList{"Verified (trimmed)", "Verified", "Unknown"}
      << QStringList{kTitle, kTitle, ""} << false;
  QTest::newRow("the selected row only")
      << QStringList{"trimmed.nds"} << QStringList{"Verified (trimmed)", "", ""}
      << QStringList{kTitle, "", ""} << false;
  QTest::newRow("a folder of DATs")
      << QStringList{"trimmed.nds"} << QStringList{"Verified (trimmed)", "", ""}
      << QStringList{kTitle, "", ""} << true;
}

void MainWindowVerifyTest::verifyFillsStatusAndTitle() {
  QFETCH(QStringList, selected);
  QFETCH(QStringList, statuses);
  QFETCH(QStringList, titles);
  QFETCH(bool, datFolder);
  Fixture f;
  if (datFolder) {
    cw::app::WindowStateSettings()->setValue(DatFilesDialog::DatFilesKey(),
                                             QStringList{Q(f.dir / "dats")});
  }
  Window win({f.Roms()});
  QCOMPARE(win.Model()->rowCount(), 3);
  QVERIFY(win.ui.VerifyAction->isEnabled());
  win.Select(selected);
  win.ui.VerifyAction->trigger();

  const char* names[] = {"trimmed.nds", "whole.nds", "other.gba"};
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(win.Cell(names[i], RomListModel::StatusColumn), statuses[i]);
    QCOMPARE(win.Cell(names[i], RomListModel::TitleColumn), titles[i]);
  }
  // The status cell's tooltip is the log line, which the log shows too.
  const int row = win.RowOf("trimmed.nds");
  const QString line =
      QStringLiteral("Verified (trimmed): %1 = %2").arg(Q(f.dir / "roms/trimmed.nds"), kTitle);
  QCOMPARE(win.Model()->index(row, RomListModel::StatusColumn).data(Qt::ToolTipRole).toString(),
           line);
  QVERIFY(win.w.LogLines().contains(line));
  QVERIFY(win.ui.StatusLink->text().contains("verified (trimmed): 1,"));
  QVERIFY(win.ui.VerifyAction->isEnabled());
  // Nothing on disk changed.
  QCOMPARE(std::filesystem::file_size(f.dir / "roms/trimmed.nds"), 300 * kKiB);
}

// The counters under the list are Verify's own tally, not what the last Analyse left; the Title
// column widens to the titles found.
void MainWindowVerifyTest::verifyShowsItsOwnCounters() {
  Fixture f;
  Window win({f.Roms()});
  win.ui.ButtonAnalyse->click();
  QVERIFY(win.ui.LabelComplete->text().startsWith(QStringLiteral("Files Processed: ")));
  QHeaderView* header = win.ui.RomListView->horizontalHeader();
  const int titleWidth = header->sectionSize(RomListModel::TitleColumn);
  win.ui.VerifyAction->trigger();
  QStringList counters;
  for (const QLabel* label : win.ui.CounterLabels()) counters.append(label->text());
  QCOMPARE(counters, QStringList({"Verified: 1", "Verified (trimmed): 1", "Mismatch: 0",
                                  "Unknown: 1", "Unreadable: 0"}));
  QVERIFY(header->sectionSize(RomListModel::TitleColumn) > titleWidth);
  // The next trim run shows the run counters again.
  win.ui.ButtonAnalyse->click();
  QVERIFY(win.ui.LabelComplete->text().startsWith(QStringLiteral("Files Processed: ")));
}

void MainWindowVerifyTest::restoreGivesTheDumpBack() {
  Fixture f;
  Window win({f.Roms()});
  win.Select({"trimmed.nds"});
  win.ui.RestoreAction->trigger();
  // In place: asked first, then the dump is whole again.
  QCOMPARE(win.dialogs.questions.size(), 1);
  QVERIFY(win.dialogs.questions[0].startsWith("Restore 1 images in place?"));
  QCOMPARE(cw::test::ReadBytes(f.dir / "roms/trimmed.nds"), f.dump);
  QCOMPARE(win.Cell("trimmed.nds", RomListModel::StatusColumn), QStringLiteral("Restored"));
  QCOMPARE(win.Cell("trimmed.nds", RomListModel::TitleColumn), QString(kTitle));
  // A restore's own counters, log summary and status line: nothing of a trim's.
  QStringList counters;
  for (const QLabel* label : win.ui.CounterLabels()) counters.append(label->text());
  QCOMPARE(counters, QStringList({"Restored: 1", "Errors: 0", "Files skipped: 0",
                                  "Files Processed: 3/3", "Already full: 0"}));
  const QStringList log = win.w.LogLines();
  QVERIFY2(log.last().startsWith("Restored: 1, already full: 0, skipped: 0, errors: 0, took "),
           qPrintable(log.last()));
  QVERIFY(!log.join(QLatin1Char('\n')).contains(QStringLiteral("Trimming took")));
  QVERIFY2(
      win.ui.StatusLink->text().contains("Restored: 1, already full: 0, skipped: 0, errors: 0."),
      qPrintable(win.ui.StatusLink->text()));
  QCOMPARE(win.Cell("trimmed.nds", RomListModel::SizeColumn),
           Q(cw::FormatSize(std::int64_t(f.dump.size()))));
  // The rows not selected are untouched.
  QCOMPARE(win.Cell("other.gba", RomListModel::StatusColumn), QString());
  QCOMPARE(std::filesystem::file_size(f.dir / "roms/other.gba"), 256 * kKiB);
  // Verified afterwards, the image is the dump itself.
  win.Select({});
  win.ui.VerifyAction->trigger();
  QCOMPARE(win.Cell("trimmed.nds", RomListModel::StatusColumn), QStringLiteral("Verified"));
}

void MainWindowVerifyTest::aDatThatCannotBeReadStopsTheCommand() {
  Fixture f;
  cw::test::WriteText(f.dat, "not a DAT");
  Window win({f.Roms()});
  for (QAction* command : {win.ui.VerifyAction, win.ui.RestoreAction}) {
    win.dialogs.messages.clear();
    command->trigger();
    QCOMPARE(win.dialogs.messages.size(), 1);
    QVERIFY2(win.dialogs.messages[0].contains(Q(f.dat)), qPrintable(win.dialogs.messages[0]));
    QCOMPARE(win.Cell("trimmed.nds", RomListModel::StatusColumn), QString());
    QCOMPARE(std::filesystem::file_size(f.dir / "roms/trimmed.nds"), 300 * kKiB);
  }
}

void MainWindowVerifyTest::stopEndsAVerifyAsItEndsATrim() {
  Fixture f;
  Window win({f.Roms()});
  bool busyLooked = false;
  // Stop once the first image is verified.
  cw::test::PumpHook hook([&] {
    const auto& list = win.w.session().RomList();
    if (!win.w.session().Busy() || std::none_of(list.begin(), list.end(), [](const cw::RomFile& e) {
          return e.Outcome.Kind != cw::OutcomeKind::None;
        })) {
      return false;
    }
    busyLooked = !win.ui.VerifyAction->isEnabled() && !win.ui.RestoreAction->isEnabled() &&
                 !win.ui.ButtonTrim->isEnabled() && win.ui.ButtonStop->isEnabled();
    win.ui.ButtonStop->click();
    return true;
  });
  win.ui.VerifyAction->trigger();
  QVERIFY(busyLooked);
  QCOMPARE(win.ui.StatusActivity->text(), QStringLiteral("Stopped."));
  QVERIFY(win.ui.StatusLink->isHidden());
  int filled = 0;
  for (int row = 0; row < 3; ++row) filled += !win.Cell(row, RomListModel::StatusColumn).isEmpty();
  QCOMPARE(filled, 1);
  QVERIFY(win.ui.VerifyAction->isEnabled());
}

// Verify reads an archived image; with "Quick verify" (kept with the window's settings) it takes
// the archive's records instead, and its status and log line say so.
void MainWindowVerifyTest::quickVerifySaysItTookTheArchivesRecords() {
  Fixture f;
  std::filesystem::remove(f.dir / "roms/trimmed.nds");
  std::filesystem::remove(f.dir / "roms/other.gba");
  std::filesystem::rename(f.dir / "roms/whole.nds", f.dir / "whole.nds");
  QCOMPARE(
      std::system(
          ("cd '" + f.dir.path().string() + "' && zip -q -0 -X roms/set.zip whole.nds").c_str()),
      0);
  const QString zip = Q(f.dir / "roms/set.zip");
  {
    Window win({f.Roms()});
    QCOMPARE(win.Model()->rowCount(), 1);
    QVERIFY(!win.w.options().QuickVerify->isChecked());
    win.ui.VerifyAction->trigger();
    QCOMPARE(win.Cell(0, RomListModel::StatusColumn), QStringLiteral("Verified"));
    QVERIFY(win.w.LogLines().contains(
        QStringLiteral("Verified: %1 [whole.nds] = %2").arg(zip, kTitle)));
    win.w.options().QuickVerify->trigger();
  }
  QCOMPARE(cw::app::WindowStateSettings()->value(QStringLiteral("QuickVerify")).toBool(), true);
  Window win({f.Roms()});
  QVERIFY(win.w.options().QuickVerify->isChecked());
  win.ui.VerifyAction->trigger();
  QCOMPARE(win.Cell(0, RomListModel::StatusColumn), QStringLiteral("Verified (listed)"));
  QVERIFY(win.w.LogLines().contains(
      QStringLiteral("Verified: %1 [whole.nds] = %2 (from archive records)").arg(zip, kTitle)));
  QVERIFY2(win.ui.StatusLink->text().contains("From archive records: 1."),
           qPrintable(win.ui.StatusLink->text()));
}

void MainWindowVerifyTest::restoreAsksAndPadsUnknownImagesOnlyWhenTicked_data() {
  QTest::addColumn<bool>("accept");
  QTest::addColumn<bool>("tick");  // "Also pad images that no list knows"
  QTest::addColumn<bool>("knownRestored");
  QTest::addColumn<QString>("unknownStatus");
  QTest::newRow("cancelled") << false << false << false << QString();
  QTest::newRow("accepted") << true << false << true
                            << QStringLiteral("Skipped: Not a known dump, not restored");
  QTest::newRow("accepted, unknown images too")
      << true << true << true << QStringLiteral("Restored");
}

void MainWindowVerifyTest::restoreAsksAndPadsUnknownImagesOnlyWhenTicked() {
  QFETCH(bool, accept);
  QFETCH(bool, tick);
  QFETCH(bool, knownRestored);
  QFETCH(QString, unknownStatus);
  Fixture f;
  // An image no list knows whose header tells a size: the next power of two, 128 KiB.
  cw::test::WriteBytes(f.dir / "roms/cut.gba",
                       cw::test::DataThenFill(100 * kKiB, 100 * kKiB, 0xFF, 8));
  Window win({f.Roms()});
  win.Select({"trimmed.nds", "cut.gba"});
  win.dialogs.askAnswers = {{accept, tick}};
  win.ui.RestoreAction->trigger();
  QCOMPARE(win.dialogs.questions.size(), 1);
  QVERIFY2(win.dialogs.questions[0].endsWith(
               "|Restore|Also pad images that no list knows, to the size their header tells "
               "(unverified)"),
           qPrintable(win.dialogs.questions[0]));
  QCOMPARE(std::filesystem::file_size(f.dir / "roms/trimmed.nds"),
           knownRestored ? f.dump.size() : 300 * kKiB);
  QCOMPARE(win.Cell("cut.gba", RomListModel::StatusColumn), unknownStatus);
  QCOMPARE(std::filesystem::file_size(f.dir / "roms/cut.gba"),
           unknownStatus == "Restored" ? 128 * kKiB : 100 * kKiB);
}

// The question names what grows in place by the run's own rule: an output folder that is the
// images' folder (here through a link to it) is in place too.
void MainWindowVerifyTest::theRestoreQuestionSaysWhatGrowsInPlace() {
  Fixture f;
  std::filesystem::create_directories(f.dir / "out");
  std::filesystem::create_directory_symlink(f.Roms(), f.dir / "link");
  struct Case {
    cw::FolderMode mode;
    std::string folder;
    const char* start;
  };
  const Case cases[] = {
      {cw::FolderMode::InPlace, "", "Restore 2 images in place?"},
      {cw::FolderMode::OutputFolder, f.dir / "out",
       "Restore 2 images? They are written as restored copies"},
      {cw::FolderMode::OutputFolder, f.dir / "link", "Restore 2 images in place?"},
  };
  Window win({f.Roms()});
  win.Select({"trimmed.nds", "other.gba"});
  for (const Case& c : cases) {
    win.w.session().AppSettings().FolderMode = c.mode;
    win.w.session().AppSettings().WriteFolder = c.folder;
    win.dialogs.questions.clear();
    win.dialogs.askAnswers = {{false, false}};
    win.ui.RestoreAction->trigger();
    QCOMPARE(win.dialogs.questions.size(), 1);
    QVERIFY2(win.dialogs.questions[0].startsWith(c.start), qPrintable(win.dialogs.questions[0]));
  }
  QCOMPARE(std::filesystem::file_size(f.dir / "roms/trimmed.nds"), 300 * kKiB);
}

// At logout the window program gets SIGTERM: a restore in place that is running is stopped and
// cut back, and the window closes as it would for the user.
void MainWindowVerifyTest::aTerminationRequestUndoesARunningRestoreAndCloses() {
  cw::app::QuitSignals quitSignals;
  TempDir dir;
  // 1 MiB of a DS image whose header tells a card of 1 GiB: no list knows it, so the restore
  // pads it (the box is ticked) for long enough to be caught at its first stop check.
  Dump image = cw::test::DataThenFill(1024 * kKiB, 1024 * kKiB, 0xFF, 13);
  std::fill(image.begin(), image.begin() + 0x200, std::uint8_t{0});
  std::memcpy(image.data() + 0x0C, "QTRE", 4);
  image[0x14] = 13;
  cw::test::PutLe32(image, 0x80, std::uint32_t(image.size()));
  const std::string path = dir / "big.nds";
  cw::test::WriteBytes(path, image);
  Window win({dir.path().string()});
  win.dialogs.askAnswers = {{true, true}};
  bool raised = false;
  // The first point the padding lets events run: the journal beside the image tells it is on.
  cw::test::PumpHook hook([&] {
    if (!std::filesystem::exists(cw::RestoreJournalPath(path))) return false;
    std::raise(SIGTERM);
    raised = true;
    return true;
  });
  win.ui.RestoreAction->trigger();
  QVERIFY2(raised, "the padding ended before it let events run");
  QCOMPARE(cw::test::ReadBytes(path), image);
  QVERIFY(!std::filesystem::exists(cw::RestoreJournalPath(path)));
  QVERIFY(win.w.LogLines().contains(Q("ERROR: Restore stopped, nothing changed: " + path)));
  QTRY_VERIFY(!win.w.isVisible());
}

void MainWindowVerifyTest::aTerminationRequestWhileIdleClosesTheWindow() {
  cw::app::QuitSignals quitSignals;
  Window win;
  // As the program wires it.
  QObject::connect(&quitSignals, &cw::app::QuitSignals::received, &win.w,
                   &cw::app::MainWindow::QuitRequested);
  std::raise(SIGHUP);
  QTRY_VERIFY(!win.w.isVisible());
}

QTEST_MAIN(MainWindowVerifyTest)
#include "main_window_verify_test.moc"
