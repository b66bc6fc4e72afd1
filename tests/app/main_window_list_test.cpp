// The main window's list as a desktop list: sorting with the filter, the context menu commands,
// rows listed once, the question before cutting in place, and what a run leaves on screen.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "app/elided_label.h"
#include "app/main_window.h"
#include "app/main_window_ui.h"
#include "app/options_menu.h"
#include "app/window_state.h"
#include "app_test_support.h"
#include "core/base/format_size.h"
#include "core/platform/user_store.h"
#include "run_process.h"
#include "shown_main_window.h"

using cw::app::MainWindow;
using cw::test::FakeDialogs;
using cw::test::MakeGbaImage;
using cw::test::PumpHook;
using cw::test::Q;
using cw::test::TempDir;
using cw::test::TouchFile;

namespace {

// Reads and sorts the list as it is on screen. Rows here are view rows, counted after sorting and
// filtering, so a test must sort before it relies on a row number.
struct Window : cw::test::ShownMainWindow {
  using ShownMainWindow::ShownMainWindow;
  // The texts of one column from top to bottom. A filter shortens the result and a sort reorders
  // it, so one comparison checks both which rows show and in what order.
  QStringList Column(int column) const {
    QStringList cells;
    for (int row = 0; row < Rows(); ++row) cells.append(Cell(row, column));
    return cells;
  }
  void SortBy(int column, Qt::SortOrder order) { ui.RomListView->sortByColumn(column, order); }
};

// Forgets what earlier tests kept (window state, "Don't ask again").
void ForgetWindowState() {
  // Removing an empty key clears every key of the current settings group, so no single key has to
  // be named here.
  const auto state = cw::app::WindowStateSettings();
  state->remove(QString());
}

}  // namespace

// The slots share no window or folder: each test builds its own and lets them go at its end. A
// slot whose name ends in _data supplies the rows for the test of the same name.
class MainWindowListTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this before each test function and before each data row. Without it, a "don't
  // ask again" kept by one test would silence the question that later ones expect.
  void init() { ForgetWindowState(); }
  void columnsSortAsNumbersAndStably();
  void filterKeepsWorkingOnTheSortedView();
  void processOnlySelectedFollowsTheSortedRows();
  void scanningTheSameFolderTwiceListsItOnce();
  void removeFromListTakesEntriesOutOfBothLists();
  void contextMenuOffersWhatApplies();
  void copyPathAndOpenFolder();
  void trimInPlaceAsksOncePerRun_data();
  void trimInPlaceAsksOncePerRun();
  void aRunKeepsTheRowsItStartedWith();
  void dontAskAgainIsKeptOutsideTheOptions();
  void stopShowsStoppedAndResetsTheFileBar();
  void runIntoAnOutputFolderOffersToOpenIt();
  void archivedImagesAreUnpackedCopies();
  void oneEntryRunEndsTheOverallBarAtItsMaximum();
  void rowsShowWhileAScanRuns();
  void analyseAndTrimFillTheOutcomeColumns();
  void trimGoesInTheSortedOrderAndFollowsItsRow();
  void trimNamesTheSelectedImages_data();
  void trimNamesTheSelectedImages();
};

void MainWindowListTest::columnsSortAsNumbersAndStably() {
  TempDir dir;
  // Sizes whose texts sort differently from their numbers ("9,76 KB" after "1000 Bytes").
  TouchFile(dir / "a.gba", 10000);
  TouchFile(dir / "b.gba", 1000);
  TouchFile(dir / "c.nds", 200);
  TouchFile(dir / "d.nds", 1000);
  Window win({dir.path().string()});
  // Taken before any sort, because the order in which a scan meets files can depend on the file
  // system. The tie check below compares with this order instead of assuming one.
  const QStringList found = win.Column(1);

  win.SortBy(2, Qt::AscendingOrder);
  QStringList bySize = win.Column(1);
  // This is the check that tells numbers from text: as text "1000 Bytes" would come before "200
  // Bytes", while as numbers 200 comes first.
  QCOMPARE(bySize.first(), QStringLiteral("c.nds"));
  QCOMPARE(bySize.last(), QStringLiteral("a.gba"));
  // Equal sizes keep the order they were found in.
  QCOMPARE(bySize.indexOf("b.gba") < bySize.indexOf("d.nds"),
           found.indexOf("b.gba") < found.indexOf("d.nds"));
  win.SortBy(2, Qt::DescendingOrder);
  QCOMPARE(win.Column(1).first(), QStringLiteral("a.gba"));

  win.SortBy(1, Qt::DescendingOrder);
  QCOMPARE(win.Column(1), QStringList({"d.nds", "c.nds", "b.gba", "a.gba"}));
  win.SortBy(0, Qt::AscendingOrder);
  // Only the first two of the four rows are checked, which are the two .gba files.
  QCOMPARE(win.Column(0).mid(0, 2), QStringList({"GBA", "GBA"}));
}

void MainWindowListTest::filterKeepsWorkingOnTheSortedView() {
  TempDir dir;
  TouchFile(dir / "zeta.gba", 30);
  TouchFile(dir / "alpha.gba", 10);
  TouchFile(dir / "beta.nds", 20);
  Window win({dir.path().string()});
  win.SortBy(1, Qt::AscendingOrder);
  win.ui.FilterEdit->setText(QStringLiteral(".GBA"));
  // The filter was typed in capitals and the names are in small letters, so matching ignores case.
  // The rows that pass are still in name order.
  QCOMPARE(win.Column(1), QStringList({"alpha.gba", "zeta.gba"}));
  // The count in the header is that of the rows shown, here 2 of the 3 listed.
  QCOMPARE(win.Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Rom File (2)"));
  win.ui.FilterEdit->clear();
  // No new sort is asked for: beta.nds has to return to its sorted place between the other two,
  // not at the end.
  QCOMPARE(win.Column(1), QStringList({"alpha.gba", "beta.nds", "zeta.gba"}));
}

void MainWindowListTest::processOnlySelectedFollowsTheSortedRows() {
  TempDir dir;
  // The first number is the size of the file and the second the size that a trim leaves, so a
  // trimmed big.gba would go from 4000 to 100 bytes.
  MakeGbaImage(dir / "big.gba", 4000, 100);
  MakeGbaImage(dir / "small.gba", 2000, 100);
  Window win({dir.path().string()});
  win.w.options().ProcessOnlySelectedRoms->trigger();
  // Nothing selected: said so, nothing asked, no run.
  win.ui.RomListView->clearSelection();
  const QStringList before = win.w.LogLines();
  win.ui.ButtonTrim->click();
  QCOMPARE(win.dialogs.messages, QStringList({"No roms selected."}));
  QCOMPARE(win.dialogs.questions, QStringList());
  // An unchanged log is the sign that no run began.
  QCOMPARE(win.w.LogLines(), before);

  win.SortBy(2, Qt::AscendingOrder);  // small.gba first
  // View row 0 is small.gba, by size. The selection has to be mapped from the view to the list
  // entry, or the sort could make the run cut the other file.
  win.SelectViewRows({0});
  win.ui.ButtonTrim->click();
  QCOMPARE(std::filesystem::file_size(dir / "small.gba"), std::uintmax_t(100));
  QCOMPARE(std::filesystem::file_size(dir / "big.gba"), std::uintmax_t(4000));
}

void MainWindowListTest::scanningTheSameFolderTwiceListsItOnce() {
  TempDir dir;
  TouchFile(dir / "a.nds");
  TouchFile(dir / "sub/b.gba");
  Window win({dir.path().string()});
  QCOMPARE(win.Rows(), 2);
  // Three spellings of one folder: plain, with a trailing slash, and by way of "/./sub/..". The
  // last needs the folder "sub", which exists because b.gba was put there.
  for (const QString& spelling : {Q(dir.str()), Q(dir.str()) + "/", Q(dir.str()) + "/./sub/.."}) {
    win.dialogs.folderAnswers = {spelling};
    win.ui.ButtonScan->click();
    QCOMPARE(win.Rows(), 2);
  }
  // The unfiltered list is checked as well, since a duplicate held only there would not show in
  // the row count.
  QCOMPARE(win.w.session().RomListBackUp().size(), std::size_t(2));
  // After Clear the same images are listed again.
  win.ui.ButtonClear->click();
  win.dialogs.folderAnswers = {Q(dir.str())};
  // Clear has to forget which paths were listed too; otherwise this scan would take both images
  // for duplicates and the list would stay empty.
  win.ui.ButtonScan->click();
  QCOMPARE(win.Rows(), 2);
}

void MainWindowListTest::removeFromListTakesEntriesOutOfBothLists() {
  TempDir dir;
  for (const char* name : {"a.nds", "b.nds", "c.gba", "d.gba"}) TouchFile(dir / name);
  Window win({dir.path().string()});
  win.w.options().ProcessOnlySelectedRoms->trigger();  // several rows can be selected
  win.SortBy(1, Qt::AscendingOrder);
  win.ui.FilterEdit->setText(QStringLiteral("nds"));
  // With the filter on, the rows are a.nds and b.nds, so view row 1 is b.nds.
  win.SelectViewRows({1});  // b.nds
  // The key press must reach the list for its Delete shortcut to act, hence the focus first.
  win.ui.RomListView->setFocus();
  QTest::keyClick(win.ui.RomListView, Qt::Key_Delete);
  QCOMPARE(win.Column(1), QStringList({"a.nds"}));
  win.ui.FilterEdit->clear();
  // Clearing the filter brings back the hidden rows. Had b.nds been taken only from the filtered
  // list, it would reappear here.
  QCOMPARE(win.Column(1), QStringList({"a.nds", "c.gba", "d.gba"}));
  QVERIFY(std::filesystem::exists(dir / "b.nds"));  // only the list forgets it

  win.SelectViewRows({0, 2});
  win.ui.RemoveFromListAction->trigger();
  QCOMPARE(win.Column(1), QStringList({"c.gba"}));
  // Four images, less b.nds, less the two just removed, leaves one.
  QCOMPARE(win.w.session().RomListBackUp().size(), std::size_t(1));
  // A removed image comes back with the next scan.
  win.dialogs.folderAnswers = {Q(dir.str())};
  win.ui.ButtonScan->click();
  // c.gba is still listed and must not be doubled, while the three removed images are added again:
  // 1 + 3 = 4.
  QCOMPARE(win.Rows(), 4);
}

void MainWindowListTest::contextMenuOffersWhatApplies() {
  TempDir dir;
  TouchFile(dir / "a.nds", 512);
  TouchFile(dir / "b.gba", 512);
  Window win({dir.path().string()});
  win.SortBy(1, Qt::AscendingOrder);
  // In name order row 0 is a.nds, which has ROM information to show, and row 1 is b.gba, which has
  // none.
  const struct {
    int row;
    bool romInfo;
  } cases[] = {{0, true}, {1, false}};
  for (const auto& c : cases) {
    win.SelectViewRows({c.row});
    // Queued before the signal is sent, so that the menu gets closed from the event loop even if
    // showing it blocks until it closes.
    QTimer::singleShot(0, win.ui.ListMenu, &QMenu::close);
    emit win.ui.RomListView->customContextMenuRequested(QPoint(5, 5));
    // This is the action's own visible property, which keeps its value after the menu has closed.
    QCOMPARE(win.ui.RomInfoAction->isVisible(), c.romInfo);
    QVERIFY(win.ui.OpenFolderAction->isEnabled());
    QVERIFY(win.ui.CopyPathAction->isEnabled());
    QVERIFY(win.ui.RemoveFromListAction->isEnabled());
    // The Help menu is never opened here, so its signal is sent by hand to bring its entries up to
    // date. There the entry is disabled for a .gba row, while the context menu hides it.
    emit win.ui.HelpMenu->aboutToShow();
    QCOMPARE(win.ui.RomInfoNds->isEnabled(), c.romInfo);
  }
  QCOMPARE(win.ui.RemoveFromListAction->shortcut(), QKeySequence(QKeySequence::Delete));
}

void MainWindowListTest::copyPathAndOpenFolder() {
  TempDir dir;
  TouchFile(dir / "one.nds");
  TouchFile(dir / "two.nds");
  Window win({dir.path().string()});
  win.w.options().ProcessOnlySelectedRoms->trigger();
  win.SortBy(1, Qt::DescendingOrder);
  win.SelectViewRows({0, 1});
  win.ui.CopyPathAction->trigger();
  // The view shows two.nds above one.nds, yet one.nds is expected first. The paths are parted by a
  // single line feed, with none after the last.
  QCOMPARE(QApplication::clipboard()->text(),
           Q(dir / "one.nds") + QLatin1Char('\n') + Q(dir / "two.nds"));
  win.SelectViewRows({1});
  win.ui.OpenFolderAction->trigger();
  QCOMPARE(win.dialogs.opened.size(), 1);
  // The dialogs receive a URL, so it is turned back into a path. Both sides are cleaned so that a
  // trailing slash makes no difference.
  QCOMPARE(QDir::cleanPath(QUrl(win.dialogs.opened[0]).toLocalFile()),
           QDir::cleanPath(Q(dir.str())));
}

void MainWindowListTest::trimInPlaceAsksOncePerRun_data() {
  QTest::addColumn<cw::FolderMode>("folderMode");
  // Output folder mode: the folder, "out" (another one), "same" (the images' own) or "link" (a link
  // to the images' own).
  QTest::addColumn<QString>("output");
  QTest::addColumn<bool>("backups");
  QTest::addColumn<bool>("accept");
  QTest::addColumn<bool>("asked");
  QTest::addColumn<bool>("trimmed");
  QTest::newRow("in place, no backup, accepted")
      << cw::FolderMode::InPlace << "" << false << true << true << true;
  QTest::newRow("in place, no backup, cancelled")
      << cw::FolderMode::InPlace << "" << false << false << true << false;
  // The answer is set to "no" and the images are trimmed all the same, which shows that a run with
  // backups does not wait for an answer. The next row does this for a separate output folder.
  QTest::newRow("in place with backups")
      << cw::FolderMode::InPlace << "" << true << false << false << true;
  QTest::newRow("output folder") << cw::FolderMode::OutputFolder << "out" << false << false << false
                                 << true;
  QTest::newRow("output folder is the images' own, cancelled")
      << cw::FolderMode::OutputFolder << "same" << false << false << true << false;
  // The text of the link's path differs from that of the images' folder, so comparing the two as
  // strings would miss that this run cuts the originals.
  QTest::newRow("output folder links to the images' own, accepted")
      << cw::FolderMode::OutputFolder << "link" << false << true << true << true;
}

void MainWindowListTest::trimInPlaceAsksOncePerRun() {
  QFETCH(cw::FolderMode, folderMode);
  QFETCH(QString, output);
  QFETCH(bool, backups);
  QFETCH(bool, accept);
  QFETCH(bool, asked);
  QFETCH(bool, trimmed);
  TempDir dir;
  TempDir out;
  MakeGbaImage(dir / "a.gba", 3000, 100);
  MakeGbaImage(dir / "b.gba", 3000, 100);
  std::filesystem::create_directory_symlink(dir.path(), out / "link");
  Window win({dir.path().string()});
  cw::CartwhittlerSettings& s = win.w.session().AppSettings();
  s.FolderMode = folderMode;
  // The in-place rows leave "output" empty and so get the separate folder as well; their results
  // are still looked for beside the images, as the mode decides and not the folder.
  s.WriteFolder = output == "same" ? dir.str() : output == "link" ? out / "link" : out.str();
  s.BackupRoms = backups;
  // Results that exist are replaced, so that an output folder that is the images' own cuts them.
  s.SkipExistingRomss = false;
  win.dialogs.askAnswers = {{accept, false}};
  win.ui.ButtonTrim->click();

  // One question covers both images of the run. The recorded text is the question, a bar, then the
  // label of the button that accepts.
  const QStringList expected =
      asked ? QStringList{"Trim 2 images in place? Each loses the filler after its data. Restore "
                          "can put the filler back only for dumps that the ROM list or a DAT "
                          "file knows.|Trim"}
            : QStringList{};
  QCOMPARE(win.dialogs.questions, expected);
  const std::string result = output == "out" ? out / "a.gba" : dir / "a.gba";
  // Existence is tested first because file_size throws for a missing file. In the "link" row the
  // result is the source itself, reached through its own folder.
  QCOMPARE(std::filesystem::exists(result) && std::filesystem::file_size(result) == 100, trimmed);
  QCOMPARE(win.w.LogLines().contains(QStringLiteral("Processing Finished.")), trimmed);
  // Analyse changes nothing and so never asks.
  win.dialogs.questions.clear();
  win.ui.ButtonAnalyse->click();
  QCOMPARE(win.dialogs.questions, QStringList());
}

// The window stays usable during a run: a selection made meanwhile is for the next run.
void MainWindowListTest::aRunKeepsTheRowsItStartedWith() {
  TempDir dir;
  for (const char* name : {"a.gba", "b.gba", "c.gba"}) MakeGbaImage(dir / name, 3000, 100);
  Window win({dir.path().string()});
  win.w.options().ProcessOnlySelectedRoms->trigger();
  win.SortBy(1, Qt::AscendingOrder);
  win.SelectViewRows({0, 2});
  // The click on Trim returns only when the run is over, so the selection is changed from inside
  // the run. The hook returns false until a trim is under way and true once it has acted.
  PumpHook hook([&] {
    if (!win.w.session().TrimRunning()) return false;
    win.SelectViewRows({1});
    return true;
  });
  win.ui.ButtonTrim->click();
  QCOMPARE(std::filesystem::file_size(dir / "a.gba"), std::uintmax_t(100));
  QCOMPARE(std::filesystem::file_size(dir / "b.gba"), std::uintmax_t(3000));
  QCOMPARE(std::filesystem::file_size(dir / "c.gba"), std::uintmax_t(100));
  // The counter covers all three listed entries, although only the two selected ones were cut.
  QCOMPARE(win.ui.LabelComplete->text(), QStringLiteral("Files Processed: 3/3"));
  // The single row selected during the run is still selected after it: the end of the run does not
  // put the old selection back.
  QCOMPARE(win.ui.RomListView->selectionModel()->selectedRows().size(), 1);
}

void MainWindowListTest::dontAskAgainIsKeptOutsideTheOptions() {
  TempDir dir;
  MakeGbaImage(dir / "a.gba", 3000, 100);
  {
    Window win({dir.path().string()});
    win.dialogs.askAnswers = {{true, true}};
    win.ui.ButtonTrim->click();
    QCOMPARE(win.dialogs.questions.size(), 1);
    win.ui.ButtonTrim->click();
    QCOMPARE(win.dialogs.questions.size(), 1);
    win.w.close();
    // The stored options text knows nothing of it.
    const std::string stored = win.store.ReadString("Software\\Cartwhittler3", "Settings");
    // An empty text would also lack the key, so the next check means something only if the options
    // were really stored.
    QVERIFY(!stored.empty());
    QVERIFY(stored.find("DontAsk") == std::string::npos);
  }
  Window again({dir.path().string()});
  again.ui.ButtonTrim->click();
  QCOMPARE(again.dialogs.questions, QStringList());
  QVERIFY(cw::app::WindowStateSettings()->value(MainWindow::TrimInPlaceDontAskKey()).toBool());
}

void MainWindowListTest::stopShowsStoppedAndResetsTheFileBar() {
  TempDir dir;
  for (const char* name : {"a.nds", "b.nds", "c.nds"}) TouchFile(dir / name);
  Window win({dir.path().string()});
  // The file bar is moved to 7 of 10 beforehand; a bar that was at 0 all along could not show that
  // stopping resets it.
  win.ui.SingleProgress->setRange(0, 10);
  win.ui.SingleProgress->setValue(7);
  PumpHook hook([&] {
    if (!win.w.session().TrimRunning()) return false;
    win.ui.ButtonStop->click();
    return true;
  });
  win.ui.ButtonTrim->click();
  QCOMPARE(win.ui.StatusActivity->text(), QStringLiteral("Stopped."));
  QCOMPARE(win.ui.SingleProgress->value(), 0);
  QVERIFY(win.ui.StatusLink->isHidden());
}

void MainWindowListTest::runIntoAnOutputFolderOffersToOpenIt() {
  TempDir dir;
  TempDir out;
  MakeGbaImage(dir / "a.gba", 5000, 1000);
  Window win({dir.path().string()});
  win.ui.ButtonTrim->click();  // in place: the savings, no folder to open
  QVERIFY(win.ui.StatusLink->isVisibleTo(&win.w));
  // 5000 bytes cut down to 1000 saves 4000.
  QCOMPARE(win.ui.StatusLink->text(), "Saved " + Q(cw::FormatSize(4000)) + ".");
  QVERIFY(!win.ui.LabelCopies->isVisibleTo(&win.w));

  // A copy saves what was cut off its source, and is counted apart as a new file.
  MakeGbaImage(dir / "a.gba", 5000, 1000);
  win.ui.ButtonClear->click();
  // The answers are used in order: the first goes to the scan, the second to the choice of the
  // output folder below.
  win.dialogs.folderAnswers = {Q(dir.str()), Q(out.str())};
  win.ui.ButtonScan->click();
  win.w.options().ModeWriteUseFolder->trigger();
  win.ui.ButtonTrim->click();
  QVERIFY2(win.ui.StatusLink->text().startsWith(
               "Saved " + Q(cw::FormatSize(4000)) + ". Trimmed copies: 1, 1000 Bytes written, " +
               Q(cw::FormatSize(4000)) + " smaller than their sources. <a href="),
           qPrintable(win.ui.StatusLink->text()));
  // 4000 and not 8000: the savings of the earlier run in place are not carried into this total.
  QCOMPARE(win.ui.LabelSavings->text(), "Total Savings: " + Q(cw::FormatSize(4000)));
  QVERIFY(win.ui.LabelCopies->isVisibleTo(&win.w));
  QCOMPARE(win.ui.LabelCopies->text(), QStringLiteral("Copies written: 1 (1000 Bytes)"));
  QVERIFY(win.ui.StatusLink->text().contains(QStringLiteral("Open output folder")));
  emit win.ui.StatusLink->linkActivated(
      QUrl::fromLocalFile(Q(out.str())).toString());  // what a click on the link sends
  QCOMPARE(win.dialogs.opened.size(), 1);
  QCOMPARE(QUrl(win.dialogs.opened[0]).toLocalFile(), Q(out.str()));
}

// An archived image trimmed "in place" is a new file beside its archive: nothing of the user's is
// cut, so nothing is asked, and nothing is saved.
void MainWindowListTest::archivedImagesAreUnpackedCopies() {
  TempDir dir;
  MakeGbaImage(dir / "pack/game.gba", 5000, 100);
  std::filesystem::create_directory(dir / "roms");
  // The shell changes into "pack" first so that the archive holds the bare name game.gba, without
  // a folder. The test needs the zip program; if it is absent the exit code is not 0 and the next
  // check fails.
  const auto zipped = cw::test::RunProcess(
      "/bin/sh", {"-c", "cd '" + (dir / "pack") + "' && zip -q ../roms/set.zip game.gba"});
  QCOMPARE(zipped.exitCode, 0);
  Window win({dir / "roms"});
  QCOMPARE(win.Rows(), 1);
  win.ui.ButtonTrim->click();
  QCOMPARE(win.dialogs.questions, QStringList());
  QCOMPARE(std::filesystem::file_size(dir / "roms/game.gba"), std::uintmax_t(100));
  // 4900 bytes of filler were left out of the copy, but no file that was there before has shrunk,
  // so the saving is 0.
  QCOMPARE(win.ui.LabelSavings->text(), QStringLiteral("Total Savings: 0 Bytes"));
  QCOMPARE(win.ui.LabelCopies->text(), QStringLiteral("Copies written: 1 (100 Bytes)"));
  QCOMPARE(win.ui.StatusLink->text(),
           QStringLiteral("Saved 0 Bytes. Unpacked copies: 1, 100 Bytes written."));
}

void MainWindowListTest::oneEntryRunEndsTheOverallBarAtItsMaximum() {
  TempDir dir;
  MakeGbaImage(dir / "a.gba", 5000, 1000);
  Window win({dir.path().string()});
  win.ui.ButtonAnalyse->click();
  // Without this check a bar whose value and maximum are both 0 would pass the comparison below.
  QVERIFY(win.ui.TotalProgress->maximum() > 0);
  QCOMPARE(win.ui.TotalProgress->value(), win.ui.TotalProgress->maximum());
}

void MainWindowListTest::rowsShowWhileAScanRuns() {
  TempDir dir;
  for (int i = 0; i < 40; ++i) TouchFile(dir / ("r" + std::to_string(i) + ".nds"));
  // Opened without a folder, so that the refresh intervals are set before the only scan starts.
  Window win;
  win.w.SetRefreshIntervals(50, 20);  // as in use
  int rowsSeenWhileBusy = 0;
  // Each time events run the scan is held up a little, as a slow disk would hold it up, so that
  // the window is brought up to date while it runs.
  PumpHook hook([&] {
    QThread::msleep(30);
    // Rows are counted only while the session is busy, since the full list after the scan would
    // prove nothing. The hook keeps returning false so that it goes on watching.
    if (win.w.session().Busy()) rowsSeenWhileBusy = std::max(rowsSeenWhileBusy, win.Rows());
    return false;
  });
  win.dialogs.folderAnswers = {Q(dir.str())};
  win.ui.ButtonScan->click();
  QCOMPARE(win.Rows(), 40);
  QVERIFY2(rowsSeenWhileBusy > 0, "no row was shown before the scan ended");
}

void MainWindowListTest::analyseAndTrimFillTheOutcomeColumns() {
  TempDir dir;
  MakeGbaImage(dir / "cut.gba", 8192, 1000);
  MakeGbaImage(dir / "done.gba", 1000, 1000);
  MakeGbaImage(dir / "gone.gba", 4096, 1000);
  Window win({dir.path().string()});
  // Deleted after the scan, so the list has an entry whose file is gone by the time Analyse
  // reaches it.
  std::filesystem::remove(dir / "gone.gba");
  win.SortBy(1, Qt::AscendingOrder);  // cut, done, gone
  QStringList headers;
  for (int c = 0; c < win.Model()->columnCount(); ++c) {
    headers.append(win.Model()->headerData(c, Qt::Horizontal).toString());
  }
  QCOMPARE(headers,
           QStringList({"Type", "Rom File (3)", "Size", "Title", "New size", "Saving", "Status"}));
  QCOMPARE(win.Column(6), QStringList({"", "", ""}));

  win.ui.ButtonAnalyse->click();
  QCOMPARE(std::filesystem::file_size(dir / "cut.gba"), std::uintmax_t(8192));
  QCOMPARE(win.Column(6),
           QStringList({"Would trim", "Already trimmed", "Error: File doesn't exist"}));
  // EntryAt turns the view row into an index of the session's list, which need not be in the order
  // shown. The expected texts below are worked out from this value.
  const std::int64_t newSize = win.w.session().RomList()[win.w.EntryAt(0)].Outcome.NewSize;
  QVERIFY(newSize >= 1000 && newSize < 8192);
  QCOMPARE(win.Cell(0, 4), Q(cw::FormatSize(newSize)));
  QCOMPARE(win.Cell(0, 5), Q(cw::FormatSize(8192 - newSize)));
  QCOMPARE(win.Cell(1, 4), QString());
  // The cell has room for a short error only; the tooltip carries the full message with its number
  // and path.
  QCOMPARE(win.Model()->index(2, 6).data(Qt::ToolTipRole).toString(),
           "ERROR(2): File doesn't exist: " + Q(dir / "gone.gba"));
  QCOMPARE(win.ui.LabelSavings->text(), "Total Savings: " + Q(cw::FormatSize(8192 - newSize)));
  QCOMPARE(win.ui.StatusLink->text(), "Trim would save " + Q(cw::FormatSize(8192 - newSize)) + ".");
  // Sorting by saving puts the rows without one first.
  win.SortBy(5, Qt::DescendingOrder);
  QCOMPARE(win.Cell(0, 1), QStringLiteral("cut.gba"));

  win.SortBy(1, Qt::AscendingOrder);
  win.ui.ButtonTrim->click();
  QCOMPARE(win.Column(6).first(), QStringLiteral("Trimmed"));
  // After a real trim the Size column changes to the new size, while the saving is still reckoned
  // from the former 8192 bytes.
  QCOMPARE(win.Cell(0, 2), Q(cw::FormatSize(newSize)));  // the size on disk now
  QCOMPARE(win.Cell(0, 5), Q(cw::FormatSize(8192 - newSize)));
}

// The first log line naming each of `names`, in the order the names were first logged.
QStringList FirstLogged(const QStringList& log, const QStringList& names) {
  // Each pair is the index of the first line that contains the name, then the name. A name that is
  // never logged gets no pair, so the result is shorter and a comparison with the full list fails.
  // Matching is by substring, so no name may be part of another.
  QList<std::pair<qsizetype, QString>> seen;
  for (const QString& name : names) {
    for (qsizetype i = 0; i < log.size(); ++i) {
      if (log[i].contains(name)) {
        seen.append({i, name});
        break;
      }
    }
  }
  // Pairs compare by line index first; names that share a line fall back to alphabetical order.
  std::sort(seen.begin(), seen.end());
  QStringList order;
  for (const auto& s : seen) order.append(s.second);
  return order;
}

void MainWindowListTest::trimGoesInTheSortedOrderAndFollowsItsRow() {
  TempDir dir;
  for (const char* name : {"a.gba", "b.gba", "c.gba", "d.gba"}) MakeGbaImage(dir / name, 3000, 100);
  Window win({dir.path().string()});
  win.SortBy(1, Qt::DescendingOrder);
  // At each point the run lets events run, the list's current row is the one worked on, in bold.
  QStringList followed;
  PumpHook hook([&] {
    if (!win.w.session().TrimRunning()) return false;
    const std::optional<std::size_t> working = win.w.session().WorkingRow();
    const QModelIndex current = win.ui.RomListView->currentIndex();
    // The order of the tests matters: both the working row and the current index must exist before
    // they are compared, as an invalid index has row -1.
    if (working && current.isValid() && win.w.EntryAt(current.row()) == *working &&
        current.data(Qt::FontRole).value<QFont>().bold()) {
      const QString name = win.Cell(current.row(), 1);
      // Events may run several times during one image, so a name is added only when it differs
      // from the last one.
      if (followed.isEmpty() || followed.last() != name) followed.append(name);
    }
    return false;
  });
  win.ui.ButtonTrim->click();
  const QStringList sorted = {"d.gba", "c.gba", "b.gba", "a.gba"};
  QCOMPARE(FirstLogged(win.w.LogLines(), sorted), sorted);
  QCOMPARE(std::filesystem::file_size(dir / "a.gba"), std::uintmax_t(100));
  // Only as many names as were seen are compared, since events need not run during each image.
  // Those seen must still be the first ones in the sorted order, without a gap.
  QCOMPARE(followed, sorted.mid(0, followed.size()));
  // An empty list would pass the comparison above; two names show that the current row really
  // moved on.
  QVERIFY(followed.size() >= 2);
  QVERIFY(!win.w.session().WorkingRow());
  QVERIFY(!win.Model()->index(0, 1).data(Qt::FontRole).value<QFont>().bold());
}

void MainWindowListTest::trimNamesTheSelectedImages_data() {
  // Choice 0 takes the selected images and choice 1 all those shown, which gives 3 and 5 trimmed
  // files.
  QTest::addColumn<int>("choice");
  QTest::addColumn<int>("trimmed");
  QTest::newRow("the selected ones") << 0 << 3;
  QTest::newRow("all shown") << 1 << 5;
}

void MainWindowListTest::trimNamesTheSelectedImages() {
  QFETCH(int, choice);
  QFETCH(int, trimmed);
  TempDir dir;
  const QStringList names = {"a.gba", "b.gba", "c.gba", "d.gba", "e.gba"};
  for (const QString& name : names) MakeGbaImage(dir / name.toStdString(), 3000, 100);
  Window win({dir.path().string()});
  win.w.options().ProcessOnlySelectedRoms->trigger();
  win.SortBy(1, Qt::AscendingOrder);
  win.SelectViewRows({0, 2, 4});
  // The three values are accept, don't ask again, and which of the two offered sets of images to
  // trim.
  win.dialogs.askAnswers = {{true, false, choice}};
  win.ui.ButtonTrim->click();
  QCOMPARE(win.dialogs.questions,
           QStringList({"Trim 3 selected images in place? Each loses the filler after its data. "
                        "Restore can put the filler back only for dumps that the ROM list or a "
                        "DAT file knows.|Trim selected|Trim all 5 shown"}));
  int cut = 0;
  for (const QString& name : names) {
    if (std::filesystem::file_size(dir / name.toStdString()) == 100) ++cut;
  }
  QCOMPARE(cut, trimmed);
  // b.gba is not among the selected rows 0, 2 and 4, so it is cut only when all shown images are
  // chosen. This catches a run that trims the right number of files but the wrong ones.
  QCOMPARE(std::filesystem::file_size(dir / "b.gba") == 100, choice == 1);
  // The next command is back on the option's rows.
  QCOMPARE(win.w.session().RowsOfNextRun().size(), std::size_t(3));
}

QTEST_MAIN(MainWindowListTest)
#include "main_window_list_test.moc"
