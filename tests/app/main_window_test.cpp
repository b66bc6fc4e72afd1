// Drives the real main window: start-up, scan, filter, Clear, selection, output modes, drops, the
// trim run with its progress and Stop.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <filesystem>

#include "app/elided_label.h"
#include "app/main_window.h"
#include "app/main_window_ui.h"
#include "app/options_menu.h"
#include "app_test_support.h"
#include "core/base/format_size.h"
#include "core/platform/user_store.h"
#include "shown_main_window.h"

using cw::app::MainWindow;
using cw::test::FakeDialogs;
using cw::test::MakeGbaImage;
using cw::test::PumpHook;
using cw::test::Q;
using cw::test::TempDir;
using cw::test::TouchFile;

namespace {

// A shown main window whose dialogs are answered by the test.
struct Window : cw::test::ShownMainWindow {
  using ShownMainWindow::ShownMainWindow;
  // Reads the header of column 1 from the view's own model, so it gives what the user sees. The
  // number in it follows the shown rows, not the whole list: with 40 entries of which 10 pass the
  // filter it is "Rom File (10)".
  QString Caption() const {
    return ui.RomListView->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  QString Name(std::size_t entry) const { return Q(w.session().RomList().at(entry).FileName); }
  // The index counts in RomList(), the list left after filtering, and at() throws when it is past
  // the end. Tests build their expected error lines from it, so these follow whatever order the
  // scan found the files in.
  QString Path(std::size_t entry) const { return Q(w.session().RomList().at(entry).FileFullPath); }
  // The click is handled before this returns, so a whole run started by Trim is over when the next
  // statement looks at its results. What has to be seen during a run is therefore caught in a
  // PumpHook.
  void Click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // Scan, Trim, Stop, Clear, Settings.
  QList<bool> CommandStates() const {
    return {ui.ButtonScan->isEnabled(), ui.ButtonTrim->isEnabled(), ui.ButtonStop->isEnabled(),
            ui.ButtonClear->isEnabled(), ui.ButtonSettings->isEnabled()};
  }
  // The order is that of CounterLabels(), and tests index into it: 1 is the errors counter and 3
  // the processed one.
  QStringList Counters() const {
    QStringList captions;
    for (QLabel* label : ui.CounterLabels()) captions.append(label->text());
    return captions;
  }
};

// The three expected states follow the order of CommandStates(). Idle with and without entries
// differ in Trim alone; Clear stays enabled on an empty list.
const QList<bool> kIdleWithEntries = {true, true, false, true, true};
const QList<bool> kIdleEmpty = {true, false, false, true, true};
// During a run Stop is the one enabled command of the five.
const QList<bool> kBusy = {false, false, true, false, false};

// Sends the two events of a drop straight to the window and checks the same answer for both. The
// events keep only a pointer to the mime data, so it has to outlive both calls. A failed QCOMPARE
// returns from this helper, not from the test that called it, though the test is still marked as
// failed.
void DropUrls(MainWindow& w, const QList<QUrl>& urls, bool expectAccepted) {
  QMimeData mime;
  mime.setUrls(urls);
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  QCOMPARE(enter.isAccepted(), expectAccepted);
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
  QCOMPARE(drop.isAccepted(), expectAccepted);
}

QUrl FileUrl(const std::string& path) {
  return QUrl::fromLocalFile(Q(path));
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. Each one builds its own Window,
// and its own TempDir where it needs files, so lists, counters and logs do not carry over from one
// test to the next.
class MainWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void startsIdleWithItsTexts();
  void startUpWithFolderAndFileArguments();
  void menusOpenAlignedToTheirButtons();
  void scanCommandUsesThePickerAndRemembersTheFolder();
  void filterClearButtonAndProcessedCount();
  void filterTypedDuringARunAppliesWhenItEnds();
  void clearEmptiesTheListAndItsNumbersButKeepsTheFilter();
  void processOnlySelectedRomsWithMultipleSelection();
  void optionsMenuCaptionsChecksAndRecord();
  void outputFolderRadioPair();
  void missingOutputFolderIsOneMessageBeforeTheRun();
  void dropWhileIdleScansFoldersAndAddsFiles();
  void dropWhileBusyIsRefused();
  void trimRunShowsProgressCountersAndStatus();
  void stopFromInsideARun();
  void closingDuringARunStopsItFirst();
};

void MainWindowTest::startsIdleWithItsTexts() {
  Window win;
  QCOMPARE(win.w.windowTitle(), QStringLiteral("Cartwhittler v3.11 - 3DS/NDS/GBA rom trimmer"));
  QCOMPARE(win.CommandStates(), kIdleEmpty);
  QVERIFY(win.ui.ButtonLogs->isEnabled());
  QCOMPARE(win.ui.StatusOutputFolder->text(),
           QStringLiteral("Output folder: [Use Original rom folder]"));
  QCOMPARE(win.ui.StatusActivity->text(), QStringLiteral("Idle....."));
  // Before the first run the counters are bare captions. A run that found nothing shows a zero
  // instead, as in "Errors: 0", so the two states can be told apart.
  QCOMPARE(win.Counters(), QStringList({"Wifi games:", "Errors:", "Files skipped:",
                                        "Files Processed:", "Total Savings:"}));
  QCOMPARE(win.Caption(), QStringLiteral("Rom File"));
  QCOMPARE(win.ui.FilterEdit->placeholderText(), QStringLiteral("Filter (select)"));
  QVERIFY(win.ui.FilterEdit->toolTip().startsWith(
      QStringLiteral("Only filtered roms will be processed")));
  const QStringList buttons = {win.ui.ButtonScan->text(),     win.ui.ButtonTrim->text(),
                               win.ui.ButtonStop->text(),     win.ui.ButtonClear->text(),
                               win.ui.ButtonLogs->text(),     win.ui.ButtonRomsList->text(),
                               win.ui.ButtonSettings->text(), win.ui.ButtonAbout->text()};
  // Each with its Alt+letter.
  QCOMPARE(buttons, QStringList({"&Scan Folders", "&Trim", "St&op", "&Clear", "&Logs", "&Roms List",
                                 "S&ettings", "&Help"}));
  // Separators become "-", so the comparison fixes the grouping of the items as well as their
  // texts and order.
  auto captions = [](const QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) texts.append(a->isSeparator() ? "-" : a->text());
    return texts;
  };
  QCOMPARE(captions(win.ui.HelpMenu),
           QStringList({"&Manual", "-", "Check for &updates", "Rom &Info (NDS)", "-", "&About"}));
  // The runs have a menu of their own, on the Trim button's arrow, and are in the list's menu.
  QCOMPARE(captions(win.ui.RunMenu), QStringList({"&Trim", "&Analyse", "&Verify", "&Restore"}));
  QCOMPARE(win.ui.ButtonTrim->menu(), win.ui.RunMenu);
  // The list's menu must hold the very same QAction objects, not copies with equal texts, so that
  // enabling or disabling a command takes effect in both menus at once.
  for (QAction* run : win.ui.RunMenu->actions()) {
    QVERIFY(win.ui.ListMenu->actions().contains(run));
    QVERIFY(!run->isEnabled());
  }
  // The accessible name is the caption without its ampersand.
  QCOMPARE(win.ui.ButtonScan->accessibleName(), QStringLiteral("Scan Folders"));
  QVERIFY(win.w.LogLines().isEmpty());
  QCOMPARE(win.ui.RomListView->selectionMode(), QAbstractItemView::SingleSelection);
}

// Arguments are taken in the order given, and the count in the log is a running total: 3 after the
// folder, 4 after the single file, still 4 after the missing path. In the folder, b.GBA counts
// despite its capitals and d.txt does not count at all.
void MainWindowTest::startUpWithFolderAndFileArguments() {
  TempDir dir;
  TouchFile(dir / "roms/a.nds");
  TouchFile(dir / "roms/b.GBA");
  TouchFile(dir / "roms/sub/c.3ds");
  TouchFile(dir / "roms/d.txt");
  TouchFile(dir / "single/x.gba", 300);
  Window win({dir / "roms", dir / "single/x.gba", dir / "missing.nds"});

  // A path that is not there is an error where its turn comes.
  QCOMPARE(win.w.LogLines(),
           QStringList({"File Scan Started.", "Files dragged Scan Finished.", "3 roms found",
                        "Files dragged Scan Finished.", "4 roms found",
                        Q("ERROR: No such file or folder: " + dir / "missing.nds"),
                        "Files dragged Scan Finished.", "4 roms found"}));
  QCOMPARE(win.Caption(), QStringLiteral("Rom File (4)"));
  QCOMPARE(win.Rows(), 4);
  QCOMPARE(win.CommandStates(), kIdleWithEntries);
  QCOMPARE(win.ui.StatusActivity->text(), QStringLiteral("3 roms in the list.    "));
  QCOMPARE(win.Cell(3, 0), QStringLiteral("GBA"));
  QCOMPARE(win.Cell(3, 1), QStringLiteral("x.gba"));
  QCOMPARE(win.Cell(3, 2), QStringLiteral("300 Bytes"));
  // The order in which a directory lists its files is not specified, so the first three names are
  // sorted before comparing. Only two places are fixed: the subfolder's file comes last of the
  // three, and x.gba follows them because its argument came later.
  QStringList firstThree = {win.Cell(0, 1), win.Cell(1, 1), win.Cell(2, 1)};
  firstThree.sort();
  QCOMPARE(firstThree, QStringList({"a.nds", "b.GBA", "c.3ds"}));
  QCOMPARE(win.Cell(2, 1),
           QStringLiteral("c.3ds"));  // the subfolder comes after the folder's files
}

void MainWindowTest::menusOpenAlignedToTheirButtons() {
  // A small font keeps the whole window on the small test screen, so that only our placement
  // decides where the menu goes.
  const QFont normal = QApplication::font();
  QFont small = normal;
  small.setPointSize(7);
  QApplication::setFont(small);
  {
    // The window is built after the small font is set, so its controls are laid out with it, and
    // the inner block destroys it before the normal font comes back.
    Window win;
    win.w.resize(780, 500);
    QToolButton* help = win.ui.ButtonAbout;
    // Layout after a resize may need the event loop, so this waits until the right edge of the
    // Help button lies within the 780 pixels of the window. Measured earlier, the button could
    // still be outside it.
    QTRY_VERIFY(help->mapTo(&win.w, QPoint(help->width(), 0)).x() <= 780);
    QRect menuRect;
    // showMenu() does not return until the menu is closed, so the timer has to be started first.
    // It fires inside the menu's own event loop, notes the geometry while the menu is open and
    // then closes it, which lets the test go on.
    QTimer::singleShot(0, [&] {
      menuRect = help->menu()->geometry();
      help->menu()->close();
    });
    help->showMenu();
    const QRect buttonRect(help->mapToGlobal(QPoint(0, 0)), help->size());
    // QRect::bottom() is the last pixel row inside the rectangle, hence the 1: a button with top
    // 10 and height 20 has bottom 29, and the menu starts at 30. The right edges are compared
    // without it, since both are the last column inside.
    QCOMPARE(menuRect.top(), buttonRect.bottom() + 1);
    QCOMPARE(menuRect.right(), buttonRect.right());  // Help opens aligned to its right edge
    QCOMPARE(win.ui.ButtonSettings->popupMode(), QToolButton::InstantPopup);
  }
  QApplication::setFont(normal);
}

void MainWindowTest::scanCommandUsesThePickerAndRemembersTheFolder() {
  TempDir dir;
  TouchFile(dir / "a.nds");
  TouchFile(dir / "b.gba");
  Window win;
  win.Click(win.ui.ButtonScan);  // cancelled
  QVERIFY(win.w.LogLines().isEmpty());
  QCOMPARE(win.w.session().AppSettings().FolderScan, std::string());

  win.dialogs.folderAnswers = {Q(dir.path().string())};
  win.Click(win.ui.ButtonScan);
  // With no answer set the fake picker counts as cancelled, but the call is recorded all the same.
  // The two calls are the cancelled one and the answered one, so index 1 is the second click.
  QCOMPARE(win.dialogs.pickerCalls.size(), std::size_t(2));
  QCOMPARE(win.dialogs.pickerCalls[1].title, QStringLiteral("Pick a folder to scan"));
  QCOMPARE(win.dialogs.pickerCalls[1].allowNewFolder, false);
  QCOMPARE(win.w.LogLines(),
           QStringList({"File Scan Started.", "File Scan Finished.", "2 roms in the list."}));
  // The answer was given without a trailing delimiter, while the stored folder equals dir.str(),
  // which has one.
  QCOMPARE(win.w.session().AppSettings().FolderScan, dir.str());
  QCOMPARE(win.Caption(), QStringLiteral("Rom File (2)"));
  QCOMPARE(win.Rows(), 2);
  QCOMPARE(win.ui.StatusActivity->text(), QStringLiteral("2 roms in the list.    "));
  QCOMPARE(win.CommandStates(), kIdleWithEntries);

  win.Click(win.ui.ButtonScan);  // the picker opens at the folder chosen last
  QCOMPARE(win.dialogs.pickerCalls[2].startFolder, Q(dir.str()));
}

void MainWindowTest::filterClearButtonAndProcessedCount() {
  TempDir dir;
  for (int i = 0; i < 30; ++i) TouchFile(dir / ("title" + std::to_string(i) + ".gba"));
  // These names differ from the first thirty in the case of "Title" and of the extension, so that
  // the filter below can show that it ignores case.
  for (int i = 0; i < 10; ++i) TouchFile(dir / ("Title" + std::to_string(i) + " (E).NDS"));
  Window win({dir.path().string()});
  QCOMPARE(win.Rows(), 40);

  // The keys arrive one at a time, so the filter is applied to "n", "nD" and "nDs" in turn. At the
  // end only the ten .NDS names match, as a name like title0.gba holds no "nds".
  QTest::keyClicks(win.ui.FilterEdit, QStringLiteral("nDs"));
  QCOMPARE(win.Rows(), 10);
  QCOMPARE(win.Caption(), QStringLiteral("Rom File (10)"));
  for (int row = 0; row < 10; ++row) QVERIFY(win.Cell(row, 1).endsWith(QStringLiteral(".NDS")));
  QVERIFY(win.ui.FilterClearButton->isVisible());
  // The status bar says how much the filter hides.
  QVERIFY(!win.ui.StatusShown->isHidden());
  QCOMPARE(win.ui.StatusShown->text(), QStringLiteral("10 of 40 shown"));

  // The run takes the shown entries only; the processed count is over the shown list.
  win.Click(win.ui.ButtonTrim);
  // An entry that ends in an error still counts as processed: ten empty files give 10/10 here and
  // ten errors below.
  QCOMPARE(win.Counters()[3], QStringLiteral("Files Processed: 10/10"));
  QCOMPARE(win.Counters()[1], QStringLiteral("Errors: 10"));  // empty files are no images
  QVERIFY(win.w.LogLines().contains(QStringLiteral("Processing Finished.")));

  // A filter that hides everything leaves Trim enabled: the unfiltered list is not empty.
  win.ui.FilterEdit->setText(QStringLiteral("zzz"));
  QCOMPARE(win.Rows(), 0);
  QCOMPARE(win.Caption(), QStringLiteral("Rom File (0)"));
  QVERIFY(win.ui.ButtonTrim->isEnabled());

  QCOMPARE(win.ui.StatusShown->text(), QStringLiteral("0 of 40 shown"));

  win.ui.FilterClearButton->trigger();
  QCOMPARE(win.ui.FilterEdit->text(), QString());
  QVERIFY(!win.ui.FilterClearButton->isVisible());
  QVERIFY(win.ui.StatusShown->isHidden());
  QCOMPARE(win.Rows(), 40);
  QCOMPARE(win.Caption(), QStringLiteral("Rom File (40)"));
  // RomListBackUp() is the whole list and RomList() the filtered one. With the filter gone the
  // rows must be back in the order of the whole list, not merely be 40 again.
  const auto& backup = win.w.session().RomListBackUp();
  for (int row = 0; row < 40; ++row)
    QCOMPARE(win.Cell(row, 1), Q(backup[std::size_t(row)].FileName));
  // The filter does not redraw the counters.
  QCOMPARE(win.Counters()[3], QStringLiteral("Files Processed: 10/10"));

  // Esc in the filter field empties it.
  win.ui.FilterEdit->setText(QStringLiteral("nds"));
  QTest::keyClick(win.ui.FilterEdit, Qt::Key_Escape);
  QCOMPARE(win.ui.FilterEdit->text(), QString());
  QCOMPARE(win.Rows(), 40);
}

void MainWindowTest::filterTypedDuringARunAppliesWhenItEnds() {
  TempDir dir;
  for (const char* name : {"a.nds", "b.nds", "c.nds"}) TouchFile(dir / name);
  Window win({dir.path().string()});
  std::size_t shownDuringRun = 0;
  int rowsDuringRun = 0;
  // The hook is called while the run lets events through, and returns true once it has done its
  // work. The new filter text is in the field at once, but both the session's list and the rows
  // must still have all 3 entries, because the run is walking them.
  PumpHook hook([&] {
    win.ui.FilterEdit->setText(QStringLiteral("zzz"));
    shownDuringRun = win.w.session().RomList().size();
    rowsDuringRun = win.Rows();
    return true;
  });
  win.Click(win.ui.ButtonTrim);
  QCOMPARE(shownDuringRun, std::size_t(3));
  QCOMPARE(rowsDuringRun, 3);
  // startsWith() gives a bool, so each matching line adds one. The three empty files must give
  // three such lines, although the filter typed meanwhile hides all of them.
  int incorrect = 0;
  for (const QString& line : win.w.LogLines())
    incorrect += line.startsWith(QStringLiteral("ERROR: Incorrect File:"));
  QCOMPARE(incorrect, 3);  // the run walked the list it started with
  QCOMPARE(win.Rows(), 0);
  QCOMPARE(win.Caption(), QStringLiteral("Rom File (0)"));
}

void MainWindowTest::clearEmptiesTheListAndItsNumbersButKeepsTheFilter() {
  TempDir dir;
  TouchFile(dir / "one.nds");
  TouchFile(dir / "two.nds");
  Window win({dir.path().string()});
  win.ui.FilterEdit->setText(QStringLiteral("one"));
  QCOMPARE(win.Caption(), QStringLiteral("Rom File (1)"));
  // A run comes first so that Clear has an error count to reset. The filter "one" lets a single
  // entry through, which gives the one error.
  win.Click(win.ui.ButtonTrim);
  QCOMPARE(win.Counters()[1], QStringLiteral("Errors: 1"));
  win.Click(win.ui.ButtonClear);
  QCOMPARE(win.Rows(), 0);
  QVERIFY(win.w.session().RomList().empty());
  QVERIFY(win.w.session().RomListBackUp().empty());
  // Trim goes grey because the whole list is empty. A filter that hides every row does not do
  // that.
  QCOMPARE(win.CommandStates(), kIdleEmpty);
  // Nothing of the former list stays: count, counters and bars start over.
  QCOMPARE(win.Caption(), QStringLiteral("Rom File (0)"));
  QCOMPARE(win.Counters(), QStringList({"Wifi games:", "Errors:", "Files skipped:",
                                        "Files Processed:", "Total Savings:"}));
  QCOMPARE(win.w.session().counters().ErrorsCount, 0u);
  QCOMPARE(win.ui.TotalProgress->value(), 0);
  QCOMPARE(win.ui.FilterEdit->text(), QStringLiteral("one"));
}

void MainWindowTest::processOnlySelectedRomsWithMultipleSelection() {
  TempDir dir;
  for (const char* name : {"a.nds", "b.nds", "c.nds", "d.nds"}) TouchFile(dir / name);
  Window win({dir.path().string()});
  QAction* onlySelected = win.w.options().ProcessOnlySelectedRoms;
  onlySelected->trigger();
  QVERIFY(onlySelected->isChecked());
  QVERIFY(win.w.session().AppSettings().ProcessOnlySelected);
  QCOMPARE(win.ui.RomListView->selectionMode(), QAbstractItemView::ExtendedSelection);

  // Ctrl-clicks select rows 0 and 2.
  QTableView* list = win.ui.RomListView;
  for (int row : {0, 2}) {
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // view around it.
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
  }
  QCOMPARE(list->selectionModel()->selectedRows().size(), 2);
  std::filesystem::remove_all(dir.path());  // every entry taken is then one error line

  win.Click(win.ui.ButtonTrim);
  QStringList errors;
  for (const QString& line : win.w.LogLines()) {
    if (line.startsWith(QStringLiteral("ERROR"))) errors.append(line);
  }
  QCOMPARE(errors, QStringList({"ERROR(2): File doesn't exist: " + win.Path(0),
                                "ERROR(2): File doesn't exist: " + win.Path(2)}));
  // The entries that were not selected are passed over without a log line but still count as
  // processed: two of the four were tried, and the counter reads 4/4.
  QCOMPARE(win.Counters()[3], QStringLiteral("Files Processed: 4/4"));

  onlySelected->trigger();
  QVERIFY(!win.w.session().AppSettings().ProcessOnlySelected);
  QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
  // Single selection allows one row at most, so the two rows chosen before may not both survive
  // the switch back.
  QVERIFY(list->selectionModel()->selectedRows().size() <= 1);
}

void MainWindowTest::optionsMenuCaptionsChecksAndRecord() {
  Window win;
  cw::app::OptionsMenu& options = win.w.options();
  QStringList captions;
  QString checks;
  QString enabled;
  for (QAction* a : options.menu()->actions()) {
    captions.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    if (a->isSeparator()) continue;
    // Separators add no character, so the 21 menu entries give strings of 17, and the same
    // position in both strings means the same item.
    checks += a->isChecked() ? QLatin1Char('x') : QLatin1Char('.');
    enabled += a->isEnabled() ? QLatin1Char('e') : QLatin1Char('g');
  }
  // Real check and radio items: no marks drawn into the captions. Each output mode is followed
  // by the option only it reads, greyed while the other mode is chosen.
  QCOMPARE(captions, QStringList({"Scan inside &Zip/Rar/7zip",
                                  "Scan inside &subfolders",
                                  "Check for brickers/virus",
                                  "&Process only selected roms",
                                  "-",
                                  "Use &original rom folder",
                                  "&Backup original files (x.nds.bak)",
                                  "Set output &folder…",
                                  "Skip &existing roms",
                                  "Remove scene &numbers",
                                  "-",
                                  "Skip &DSi roms",
                                  "Skip &3DS Card1/2 roms",
                                  "Patch GBA SRam",
                                  "-",
                                  "Check for new &version on startup",
                                  "-",
                                  "D&AT files…",
                                  "&Quick verify: trust archives' records",
                                  "Parallel &jobs",
                                  "As&k all questions again"}));
  // Read together with the string below, the eighth place is "Skip existing roms": x here and g
  // there. It keeps its check mark while it is greyed, because the images are being written in
  // place.
  QCOMPARE(checks, QStringLiteral("xxx.x..x....x...."));
  // The start-up check is hidden (and so disabled) in a build without an update host.
  QCOMPARE(enabled, QStringLiteral("eegeeeegeeeggeeee"));
  for (QAction* mode : {options.ModeWriteUseOriginalFolder, options.ModeWriteUseFolder}) {
    QVERIFY(mode->isCheckable());
    QVERIFY(mode->actionGroup() != nullptr && mode->actionGroup()->isExclusive());
  }
  // True stands for the output folder mode, which enables "Skip existing roms" and greys the
  // backup option; false does the reverse.
  options.CheckFolderMode(true);
  QVERIFY(!options.BackupRomFiles->isEnabled() && options.SkipExistingRoms->isEnabled());
  options.CheckFolderMode(false);
  QVERIFY(options.BackupRomFiles->isEnabled() && !options.SkipExistingRoms->isEnabled());

  // Each check item writes its new check mark into the options record the session reads.
  cw::CartwhittlerSettings& s = win.w.session().AppSettings();
  // The pointers lead into the session's live settings, so a trigger must be visible through them
  // at once. The two output modes are not in the table, since choosing the folder mode opens a
  // picker instead of flipping a bool.
  const std::pair<QAction*, bool*> items[] = {
      {options.ScanInsideZipRar7z, &s.ScanInsideZips},
      {options.ScanRecursive, &s.ScanInsideSubfolders},
      {options.ProcessOnlySelectedRoms, &s.ProcessOnlySelected},
      {options.BackupRomFiles, &s.BackupRoms},
      {options.SkipExistingRoms, &s.SkipExistingRomss},
      {options.RemoveFileSceneNumbers, &s.RemoveSceneNumbers},
      {options.SkipDSiRoms, &s.SkipDSi},
      {options.Skip3DSCard12Roms, &s.Skip3DSCard12},
      {options.CheckforNewVersion, &s.CheckVersionOnStart},
  };
  for (const auto& [action, field] : items) {
    // The item about to be triggered must not be greyed. "Skip existing roms" needs the output
    // folder mode and the backup option needs the in-place one; the rest work in either.
    options.CheckFolderMode(action == options.SkipExistingRoms);
    const bool before = *field;
    QCOMPARE(action->isChecked(), before);
    action->trigger();
    QCOMPARE(*field, !before);
    // The second trigger puts the setting back, so each item starts from the default whatever was
    // tested before it.
    action->trigger();
    QCOMPARE(*field, before);
  }
}

void MainWindowTest::missingOutputFolderIsOneMessageBeforeTheRun() {
  TempDir dir;
  for (const char* name : {"a.nds", "b.nds", "c.gba"})
    TouchFile(dir / ("roms/" + std::string(name)));
  Window win({dir / "roms"});
  cw::CartwhittlerSettings& s = win.w.session().AppSettings();
  // The missing folder is written straight into the settings. Choosing it through the menu would
  // not do, because the menu falls back to in-place mode when the picked folder does not exist.
  s.FolderMode = cw::FolderMode::OutputFolder;
  s.WriteFolder = dir / "gone/";
  const QStringList before = win.w.LogLines();
  // The commands that write (or, for Analyse, would write) into the folder.
  for (QAction* run : {win.ui.TrimAction, win.ui.AnalyseAction, win.ui.RestoreAction}) {
    // Emptied for each command, so that the comparison proves one message per command and not one
    // for all three.
    win.dialogs.messages.clear();
    run->trigger();
    QCOMPARE(win.dialogs.messages,
             QStringList({QStringLiteral("The output folder %1 doesn't exist. Create it, or choose "
                                         "another one in Settings.")
                              .arg(Q(dir / "gone/"))}));
  }
  // Nothing ran: no line per image, no counters.
  QCOMPARE(win.w.LogLines(), before);
  QCOMPARE(win.w.session().counters().ErrorsCount, 0u);
  // Restore asks for confirmation before it works in place. An empty list shows that the folder
  // check stopped it before any question.
  QVERIFY(win.dialogs.questions.isEmpty());
}

void MainWindowTest::outputFolderRadioPair() {
  TempDir out;
  TempDir other;
  Window win;
  cw::app::OptionsMenu& options = win.w.options();
  cw::CartwhittlerSettings& s = win.w.session().AppSettings();
  const QString inPlace = QStringLiteral("Output folder: [Use Original rom folder]");

  // Cancelled picker: back to in place, no message.
  options.ModeWriteUseFolder->trigger();
  QCOMPARE(win.dialogs.pickerCalls.back().title, QStringLiteral("Set output folder"));
  // A new folder may be made while choosing where to write; the picker for scanning does not offer
  // that.
  QCOMPARE(win.dialogs.pickerCalls.back().allowNewFolder, true);
  QVERIFY(options.ModeWriteUseOriginalFolder->isChecked());
  QVERIFY(!options.ModeWriteUseFolder->isChecked());
  QCOMPARE(s.FolderMode, cw::FolderMode::InPlace);
  QCOMPARE(win.ui.StatusOutputFolder->text(), inPlace);
  QVERIFY(win.dialogs.messages.isEmpty());

  // A folder without a trailing delimiter is stored with one.
  win.dialogs.folderAnswers = {Q(out.path().string())};
  options.ModeWriteUseFolder->trigger();
  QVERIFY(options.ModeWriteUseFolder->isChecked());
  QCOMPARE(s.FolderMode, cw::FolderMode::OutputFolder);
  QCOMPARE(s.WriteFolder, out.str());
  QCOMPARE(win.ui.StatusOutputFolder->text(), "Output folder: " + Q(out.str()));

  // Clicking the checked item opens the picker again, at the current folder.
  win.dialogs.folderAnswers = {Q(other.str())};
  // In an exclusive group, triggering the item that is already checked changes no check mark but
  // still emits triggered(). The picker therefore depends on that signal; one tied to toggled()
  // would not open here.
  options.ModeWriteUseFolder->trigger();
  QCOMPARE(win.dialogs.pickerCalls.back().startFolder, Q(out.str()));
  QVERIFY(options.ModeWriteUseFolder->isChecked());
  QCOMPARE(s.WriteFolder, other.str());

  // A folder that does not exist: message, back to in place, the picked text kept.
  win.dialogs.folderAnswers = {Q(out / "missing")};
  options.ModeWriteUseFolder->trigger();
  QCOMPARE(win.dialogs.messages, QStringList({"Folder doesn't exist"}));
  QVERIFY(options.ModeWriteUseOriginalFolder->isChecked());
  QCOMPARE(s.FolderMode, cw::FolderMode::InPlace);
  // The mode falls back, but the path is kept just as it was picked, without an added delimiter.
  QCOMPARE(s.WriteFolder, out / "missing");
  QCOMPARE(win.ui.StatusOutputFolder->text(), inPlace);

  // In-place mode keeps the output folder for the next picker.
  win.dialogs.folderAnswers = {Q(out.str())};
  options.ModeWriteUseFolder->trigger();
  options.ModeWriteUseOriginalFolder->trigger();
  QCOMPARE(s.FolderMode, cw::FolderMode::InPlace);
  QCOMPARE(s.WriteFolder, out.str());
  QCOMPARE(win.ui.StatusOutputFolder->text(), inPlace);
}

void MainWindowTest::dropWhileIdleScansFoldersAndAddsFiles() {
  TempDir dir;
  TouchFile(dir / "f1/a.nds");
  TouchFile(dir / "f2/b.gba");
  TouchFile(dir / "game.gba", 1000);
  Window win;
  // Files dropped anywhere on the window reach it: no control on the way takes them first (a
  // filter field that took the drop would turn the paths into filter text).
  for (QWidget* target :
       {static_cast<QWidget*>(win.ui.FilterEdit), win.ui.RomListView->viewport(),
        static_cast<QWidget*>(win.ui.ActivityLog), win.ui.ActivityLog->viewport(),
        static_cast<QWidget*>(win.ui.ActivityPanel), static_cast<QWidget*>(win.ui.ButtonScan)}) {
    // Walks up as Qt does when it looks for the receiver of a drag: the nearest widget that
    // accepts drops gets it. Each control listed must lead to the window itself, so turning on
    // drops for any of them, or for a widget between, breaks this.
    QWidget* taker = target;
    while (taker != nullptr && !taker->acceptDrops()) taker = taker->parentWidget();
    QCOMPARE(taker, static_cast<QWidget*>(&win.w));
  }
  // A web address is no local file, so it is refused at the drag already and adds nothing to the
  // log checked below.
  DropUrls(win.w, {QUrl(QStringLiteral("https://example.org/x.nds"))}, false);
  // One missing path does not make the window refuse the drop. Unlike a missing start-up argument
  // it leaves no error line either: the log has three lines and the count is 3.
  DropUrls(win.w,
           {FileUrl(dir / "f1"), FileUrl(dir / "f2"), FileUrl(dir / "game.gba"),
            FileUrl(dir / "gone.nds")},
           true);
  // The scan may run after the drop event has returned, so the test polls for the last line of the
  // log before it compares the whole.
  QTRY_VERIFY(win.w.LogLines().contains(QStringLiteral("3 roms found")));
  QCOMPARE(win.w.LogLines(), QStringList({"Dragged files Scan Started.",
                                          "Files dragged Scan Finished.", "3 roms found"}));
  QCOMPARE(win.Rows(), 3);
  QCOMPARE(win.Caption(), QStringLiteral("Rom File (3)"));
  QCOMPARE((QStringList{win.Cell(0, 1), win.Cell(1, 1), win.Cell(2, 1)}),
           QStringList({"a.nds", "b.gba", "game.gba"}));
  QCOMPARE(win.CommandStates(), kIdleWithEntries);
}

void MainWindowTest::dropWhileBusyIsRefused() {
  TempDir dir;
  TouchFile(dir / "a.nds");
  TouchFile(dir / "later/b.nds");
  Window win({dir / "a.nds"});
  bool dropped = false;
  PumpHook hook([&] {
    DropUrls(win.w, {FileUrl(dir / "later")}, false);
    dropped = true;
    return true;
  });
  win.Click(win.ui.ButtonTrim);
  // Without this the test would also pass if the hook had never run and nothing had been dropped.
  QVERIFY(dropped);
  // Gives a scan that was wrongly queued by the drop time to run, so that it would show up in the
  // checks below.
  QTest::qWait(20);
  QCOMPARE(win.w.session().RomListBackUp().size(), std::size_t(1));
  for (const QString& line : win.w.LogLines()) QVERIFY(!line.startsWith(QStringLiteral("Dragged")));
}

void MainWindowTest::trimRunShowsProgressCountersAndStatus() {
  TempDir dir;
  TempDir out;
  // The arguments are the file's size and the length of the part to keep. Trimming saves 200000 -
  // 70000 = 130000 bytes here and 100000 - 99000 = 1000 on the next image, together the 131000 of
  // the savings counter.
  MakeGbaImage(dir / "g1.gba", 200000, 70000);
  MakeGbaImage(dir / "g2.gba", 100000, 99000);
  Window win({dir.path().string()});
  QList<bool> busyStates;
  // The states are noted on each call, and the hook stays active until the wait cursor is seen, so
  // the last states noted belong to a moment when the run was visibly busy.
  PumpHook hook([&] {
    busyStates = win.CommandStates();
    return win.w.cursor().shape() == Qt::WaitCursor;
  });
  win.Click(win.ui.ButtonTrim);
  QCOMPARE(busyStates, kBusy);
  QCOMPARE(std::filesystem::file_size(dir / "g1.gba"), std::uintmax_t(70000));
  QCOMPARE(std::filesystem::file_size(dir / "g2.gba"), std::uintmax_t(99000));

  const QStringList log = win.w.LogLines();
  QCOMPARE(log.mid(0, 3), QStringList({"Log", "", ""}));
  QVERIFY(log.contains("Trimmed " + Q(cw::FormatSize(130000)) + ": g1.gba"));
  QVERIFY(log.contains("Trimmed " + Q(cw::FormatSize(1000)) + ": g2.gba"));
  QCOMPARE(log.mid(log.size() - 3, 2), QStringList({"Processing Finished.", ""}));
  // Depending on the locale the decimal mark may be a comma, so commas are turned into points
  // before matching. The time itself varies, so only its form is checked.
  QVERIFY(QRegularExpression(QStringLiteral("^Trimming took \\d+.00 mseconds\\.$"))
              .match(QString(log.last()).replace(QLatin1Char(','), QLatin1Char('.')))
              .hasMatch());
  QCOMPARE(win.Counters(),
           QStringList({"Wifi games: 0", "Errors: 0", "Files skipped: 0", "Files Processed: 2/2",
                        "Total Savings: " + Q(cw::FormatSize(131000))}));
  QCOMPARE(win.ui.StatusActivity->text(), QStringLiteral("Finished.    "));
  QCOMPARE(win.ui.TotalProgress->value(), win.ui.TotalProgress->maximum());
  QCOMPARE(win.CommandStates(), kIdleWithEntries);
  QVERIFY(win.w.cursor().shape() != Qt::WaitCursor);

  // Into an output folder the result is copied, and the file bar runs to its end.
  MakeGbaImage(dir / "g3.gba", 300000, 1000);
  win.w.session().AddRom(dir / "g3.gba", 300000);
  // Narrows the run to the entry just added. Without the filter the two images trimmed before
  // would be taken again as well.
  win.ui.FilterEdit->setText(QStringLiteral("g3"));
  win.dialogs.folderAnswers = {Q(out.str())};
  win.w.options().ModeWriteUseFolder->trigger();
  QCOMPARE(win.Rows(), 1);
  win.Click(win.ui.ButtonTrim);
  QCOMPARE(std::filesystem::file_size(out / "g3.gba"), std::uintmax_t(1000));
  // With an output folder the original keeps its 300000 bytes; only the copy is cut to 1000.
  QCOMPARE(std::filesystem::file_size(dir / "g3.gba"), std::uintmax_t(300000));
  QCOMPARE(win.ui.SingleProgress->value(), win.ui.SingleProgress->maximum());
  // A bar whose range was never set up could also stand at its maximum. A maximum above 1 shows
  // that the copy really reported its steps.
  QVERIFY(win.ui.SingleProgress->maximum() > 1);
}

void MainWindowTest::stopFromInsideARun() {
  TempDir dir;
  for (const char* name : {"a.nds", "b.nds", "c.nds", "d.nds", "e.nds"}) TouchFile(dir / name);
  Window win({dir.path().string()});
  // With the files gone, each entry the run takes leaves exactly one error line, so the log tells
  // how far it got before it stopped.
  std::filesystem::remove_all(dir.path());
  PumpHook hook([&] {
    // At the third entry's stop test.
    if (win.w.session().ProgressPosition(cw::ProgressBar::Total) != 2) return false;
    win.Click(win.ui.ButtonStop);
    return true;
  });
  win.Click(win.ui.ButtonTrim);

  QCOMPARE(win.w.LogLines(),
           QStringList({"Log", "", "", "ERROR(2): File doesn't exist: " + win.Path(0),
                        "ERROR(2): File doesn't exist: " + win.Path(1),
                        "Halt Requested. Stopping Operations...", "Operations Halted"}));
  QCOMPARE(win.CommandStates(), kIdleWithEntries);
  QVERIFY(win.w.cursor().shape() != Qt::WaitCursor);
  QCOMPARE(win.ui.StatusActivity->text(), QStringLiteral("Stopped."));  // no "Finished."
}

void MainWindowTest::closingDuringARunStopsItFirst() {
  TempDir dir;
  for (const char* name : {"a.nds", "b.nds", "c.nds"}) TouchFile(dir / name);
  Window win({dir.path().string()});
  // Starts as true, so a hook that never ran fails the check below instead of passing it.
  bool closedAtOnce = true;
  PumpHook hook([&] {
    // close() returns false when the window refuses to close. During a run it refuses, asks the
    // run to stop and closes by itself once the run has ended, which is why the test waits for it
    // to disappear.
    closedAtOnce = win.w.close();
    return true;
  });
  win.Click(win.ui.ButtonTrim);
  QVERIFY(!closedAtOnce);  // the run still held the list
  QVERIFY(win.w.LogLines().contains(QStringLiteral("Operations Halted")));
  QTRY_VERIFY(!win.w.isVisible());
  // The list is emptied when the window closes, not while the run still uses it.
  QVERIFY(win.w.session().RomListBackUp().empty());
}

// Supplies main() with a QApplication, which the widgets need. The class is declared in a source
// file, so the generated moc code has to be included after it.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
