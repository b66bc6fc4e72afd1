// The window on a desktop: keyboard shortcuts, the state kept between runs, a narrow window,
// accessible names, the theme's palette, a build without an update host, and the translation.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QWindow>

#include "app/core_texts.h"
#include "app/elided_label.h"
#include "app/log_window.h"
#include "app/main_window.h"
#include "app/main_window_ui.h"
#include "app/options_menu.h"
#include "app/rom_db_window.h"
#include "app/rom_info_window.h"
#include "app/rom_list_model.h"
#include "app/translation.h"
#include "app/window_state.h"
#include "app_test_support.h"
#include "core/platform/file_io.h"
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

// Keyboard tests need the window to have the focus.
struct Window : cw::test::ShownMainWindow {
  // The args play the part of the command line: a folder passed here has its images in the list by
  // the time the constructor returns, and the tests index rows right away.
  explicit Window(const std::vector<std::string>& args = {}) : ShownMainWindow(args, true) {}
};

}  // namespace

// Each slot builds its own window, drives it with synthetic input and reads the widgets, the
// session or the fake dialogs' records. The settings, the environment, the application palette and
// the installed translators belong to the process, not to a window, so init, cleanup and the tests
// themselves put them back. QTest runs the slots in the order they are declared.
class DesktopTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A null key removes everything stored, so a size, a sort order or a "don't ask again" answer
  // from one test can't reach the next.
  void init() { cw::app::WindowStateSettings()->remove(QString()); }
  // QTest calls this after a failed test too, so the host that one test sets doesn't outlive it.
  void cleanup() { qunsetenv("CW_UPDATE_CHECK_HOST"); }
  void commandsHaveStandardShortcutsShownInTooltips();
  void shortcutsWork();
  void mnemonicsManualAndForgettingAnswers();
  void startShowsHowToBeginAndEveryColumn();
  void escapeStopsARun();
  void secondaryWindowsCloseWithEscapeAndCtrlW();
  void sizeColumnsAndSortAreKeptBetweenRuns();
  void narrowWindowKeepsEveryCommand();
  void pressingOnTheListSelectsInsteadOfMovingTheWindow();
  void controlsHaveAccessibleNames();
  void followsThePlatformPalette();
  void buildWithoutUpdateHostOffersNoCheck();
  void germanTranslationLeavesTheLogInEnglish();
  void germanStatusColumnTellsSkipAndStop();
  void windowCarriesTheProgramIcon();
  void manPageNamesEveryShortcut();
};

void DesktopTest::commandsHaveStandardShortcutsShownInTooltips() {
  Window win;
  // A standard key resolves to the platform's first binding for it, so the expected sequence for
  // Open comes from the platform and not from a literal.
  const struct {
    QToolButton* button;
    QKeySequence keys;
  } cases[] = {
      {win.ui.ButtonScan, QKeySequence(QKeySequence::Open)},
      {win.ui.ButtonTrim, QKeySequence(QStringLiteral("Ctrl+T"))},
      {win.ui.ButtonLogs, QKeySequence(QStringLiteral("Ctrl+L"))},
  };
  for (const auto& c : cases) {
    QCOMPARE(c.button->shortcut(), c.keys);
    QVERIFY2(c.button->toolTip().contains(c.keys.toString(QKeySequence::NativeText)),
             qPrintable(c.button->toolTip()));
  }
  // Stop gets its key from a separate shortcut object and not from the button, so the key and the
  // tooltip are checked apart from the table above.
  QCOMPARE(win.ui.StopShortcut->key(), QKeySequence(Qt::Key_Escape));
  QVERIFY(win.ui.ButtonStop->toolTip().contains(QStringLiteral("Esc")));
  QCOMPARE(win.ui.FindAction->shortcut(), QKeySequence(QKeySequence::Find));
  QVERIFY(win.ui.FilterEdit->toolTip().startsWith(
      QStringLiteral("Only filtered roms will be processed")));
  QVERIFY(win.ui.FilterEdit->toolTip().contains(
      QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText)));
  // Some platforms have no standard key for Quit, so the test asks for some key and doesn't name
  // it.
  QVERIFY(!win.ui.QuitAction->shortcut().isEmpty());
  QCOMPARE(win.ui.RemoveFromListAction->shortcut(), QKeySequence(QKeySequence::Delete));
}

void DesktopTest::shortcutsWork() {
  TempDir dir;
  TouchFile(dir / "a.nds");
  Window win({dir.path().string()});
  // The fake dialogs record the folder picker instead of opening one, so the count of calls shows
  // that the shortcut reached the scan.
  QTest::keyClick(&win.w, Qt::Key_O, Qt::ControlModifier);
  QTRY_COMPARE(win.dialogs.pickerCalls.size(), std::size_t(1));  // the scan's folder picker

  // The focus goes to the list first; otherwise the check after Ctrl+F could pass because the
  // field had the focus already.
  win.ui.RomListView->setFocus();
  QTest::keyClick(&win.w, Qt::Key_F, Qt::ControlModifier);
  QVERIFY(win.ui.FilterEdit->hasFocus());

  // Tab reaches every command from the filter field onwards and back, and the list.
  QSet<QWidget*> reached;
  // The walk starts in the filter field, but a widget is recorded after the Tab that reaches it.
  // The field therefore gets into the set only if the chain comes round to it again within 30
  // steps.
  for (int i = 0; i < 30; ++i) {
    // The key goes to whichever widget has the focus now, because the focus moves with each step.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached.insert(QApplication::focusWidget());
  }
  for (QWidget* control :
       {static_cast<QWidget*>(win.ui.ButtonScan), static_cast<QWidget*>(win.ui.ButtonSettings),
        static_cast<QWidget*>(win.ui.ButtonAbout), static_cast<QWidget*>(win.ui.RomListView),
        static_cast<QWidget*>(win.ui.FilterEdit)}) {
    QVERIFY2(reached.contains(control), qPrintable(control->objectName()));
  }

  QTest::keyClick(&win.w, Qt::Key_Q, Qt::ControlModifier);
  QTRY_VERIFY(!win.w.isVisible());
}

void DesktopTest::mnemonicsManualAndForgettingAnswers() {
  TempDir dir;
  TouchFile(dir / "a.nds");
  Window win({dir.path().string()});
  // Alt+letter presses a button also where a standard key is its shortcut.
  QTest::keyClick(&win.w, Qt::Key_S, Qt::AltModifier);
  // A button holds a single shortcut, and setting Ctrl+O replaces the Alt key that the "&" in its
  // caption would give. The mnemonic thus needs handling of its own, which this checks.
  QTRY_COMPARE(win.dialogs.pickerCalls.size(), std::size_t(1));
  QTest::keyClick(&win.w, Qt::Key_C, Qt::AltModifier);
  QTRY_COMPARE(win.Rows(), 0);
  // F1: the manual page.
  QTest::keyClick(&win.w, Qt::Key_F1);
  QTRY_COMPARE(win.dialogs.opened, QStringList({"man:cartwhittler"}));

  // "Don't ask again" can be taken back in Settings.
  cw::app::OptionsMenu& options = win.w.options();
  // Emitting the signal stands in for opening the menu. Writing to the settings notifies nobody,
  // so the signal is emitted again after each change before the action's state is read.
  emit options.menu()->aboutToShow();
  QVERIFY(!options.ResetQuestions->isEnabled());
  // Storing the answer directly replaces ticking the box in a question during a trim.
  cw::app::WindowStateSettings()->setValue(MainWindow::TrimInPlaceDontAskKey(), true);
  emit options.menu()->aboutToShow();
  QVERIFY(options.ResetQuestions->isEnabled());
  // Triggering a disabled action does nothing, so the enabled state checked just above is also a
  // precondition of this step.
  options.ResetQuestions->trigger();
  QVERIFY(!cw::app::WindowStateSettings()->contains(MainWindow::TrimInPlaceDontAskKey()));
  emit options.menu()->aboutToShow();
  QVERIFY(!options.ResetQuestions->isEnabled());
}

// Counts the pixels of the list's middle that differ from its background.
int InkInTheMiddle(QTableView* list) {
  // The loops use the size of the grabbed image, not of the widget, because on a scaled screen the
  // two differ.
  const QImage shot = list->viewport()->grab().toImage();
  const QColor base = list->viewport()->palette().color(QPalette::Base);
  int ink = 0;
  for (int y = shot.height() / 3; y < shot.height() * 2 / 3; ++y) {
    for (int x = 0; x < shot.width(); ++x) ink += shot.pixelColor(x, y) != base;
  }
  return ink;
}

void DesktopTest::startShowsHowToBeginAndEveryColumn() {
  Window win;
  // The empty list says how to fill it; a list with rows does not.
  QCOMPARE(cw::app::MainWindowUi::EmptyListHint(),
           QStringLiteral("Drop folders or images here, or use Scan Folders"));
  QVERIFY(InkInTheMiddle(win.ui.RomListView) > 0);
  TempDir dir;
  TouchFile(dir / "a.nds");
  // Adding to the session and telling the window its row count are two steps; this test bypasses
  // the scan and has to do both.
  win.w.session().AddRom(dir / "a.nds", 0);
  win.w.SetRowCount(1);
  QCOMPARE(InkInTheMiddle(win.ui.RomListView), 0);

  // At the default size Status has room for its texts, without a horizontal scroll bar.
  QHeaderView* header = win.ui.RomListView->horizontalHeader();
  // The header's length is the sum of its column widths, so as long as it fits the viewport there
  // is nothing to scroll sideways.
  QVERIFY(header->length() <= win.ui.RomListView->viewport()->width());
  QVERIFY(header->sectionSize(header->count() - 1) >=
          header->fontMetrics().horizontalAdvance(QStringLiteral("Verified (trimmed)")));

  // Each progress bar is named beside it.
  const std::pair<QLabel*, QProgressBar*> bars[] = {
      {win.ui.SingleProgressLabel, win.ui.SingleProgress},
      {win.ui.TotalProgressLabel, win.ui.TotalProgress}};
  for (const auto& [label, bar] : bars) {
    QVERIFY(label->isVisible());
    QCOMPARE(label->buddy(), bar);
    // Both geometries are relative to the parent widget, so these comparisons hold only while
    // label and bar share a parent. The next check allows the centres to be 2 pixels apart.
    QVERIFY(label->geometry().right() < bar->geometry().left());
    QVERIFY(qAbs(label->geometry().center().y() - bar->geometry().center().y()) <= 2);
  }
  QCOMPARE(win.ui.SingleProgressLabel->text(), QStringLiteral("This image"));
  QCOMPARE(win.ui.TotalProgressLabel->text(), QStringLiteral("Whole run"));
}

void DesktopTest::escapeStopsARun() {
  TempDir dir;
  for (const char* name : {"a.nds", "b.nds", "c.nds"}) TouchFile(dir / name);
  Window win({dir.path().string()});
  // Esc with nothing running does nothing.
  QTest::keyClick(&win.w, Qt::Key_Escape);
  QVERIFY(!win.w.LogLines().contains(QStringLiteral("Operations Halted")));
  // The hook has to exist before the click, because the click returns only when the run is over.
  // It is called while the run pumps events, returns false until the run has begun, then sends Esc
  // and returns true to be done.
  PumpHook hook([&] {
    if (!win.w.session().TrimRunning()) return false;
    QTest::keyClick(&win.w, Qt::Key_Escape);
    return true;
  });
  win.ui.ButtonTrim->click();
  QVERIFY(win.w.LogLines().contains(QStringLiteral("Operations Halted")));
  // A halted run must not report a normal end as well.
  QVERIFY(!win.w.LogLines().contains(QStringLiteral("Processing Finished.")));
}

void DesktopTest::secondaryWindowsCloseWithEscapeAndCtrlW() {
  FakeDialogs dialogs;
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
    QPointer<QWidget> info = new cw::app::RomInfoWindow("/x/a.nds", {"a.nds"});
    QPointer<QWidget> db = new cw::app::RomDbWindow("/nonexistent", "", dialogs);
    for (QWidget* window : {info.data(), db.data()}) {
      window->show();
      // Window shortcuts fire in the active window, so the key is held back until the window is
      // active.
      QVERIFY(QTest::qWaitForWindowActive(window));
      QTest::keySequence(window, keys);
      QTRY_VERIFY(!window->isVisible());
    }
  }
}

void DesktopTest::sizeColumnsAndSortAreKeptBetweenRuns() {
  TempDir dir;
  TouchFile(dir / "a.nds", 10);
  TouchFile(dir / "b.nds", 30);
  TouchFile(dir / "c.nds", 20);
  QSize size;
  {
    // The scope ends the first "run": this window is closed and destroyed before the next one
    // reads the stored state.
    Window win;
    win.w.resize(700, 450);
    win.ui.RomListView->horizontalHeader()->resizeSection(0, 77);
    win.ui.RomListView->sortByColumn(2, Qt::DescendingOrder);
    // The size is read back and not assumed to be 700 by 450, since the layout's minimum may have
    // enlarged it.
    size = win.w.size();
    win.w.close();
  }
  // The first window had an empty list. This one gets rows, so the restored sort must also apply
  // to what is loaded at start.
  Window again({dir.path().string()});
  QCOMPARE(again.w.size(), size);
  QCOMPARE(again.ui.RomListView->horizontalHeader()->sectionSize(0), 77);
  QCOMPARE(again.ui.RomListView->horizontalHeader()->sortIndicatorSection(), 2);
  QCOMPARE(again.ui.RomListView->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  QStringList names;
  for (int r = 0; r < 3; ++r)
    names.append(again.ui.RomListView->model()->index(r, 1).data().toString());
  // By size, descending, the order is 30, 20, 10. It differs from the names in either direction,
  // so neither an unsorted list nor a sort by name passes.
  QCOMPARE(names, QStringList({"b.nds", "c.nds", "a.nds"}));
}

void DesktopTest::narrowWindowKeepsEveryCommand() {
  Window win;
  // A layout refuses to shrink a window below its minimum, so this limit is checked before the
  // resize that depends on it.
  QVERIFY2(win.w.minimumSizeHint().width() <= 640,
           qPrintable(QString::number(win.w.minimumSizeHint().width())));
  win.w.resize(640, 480);
  // The window system may apply a resize later, hence the retrying comparison.
  QTRY_COMPARE(win.w.width(), 640);
  for (QToolButton* button : {win.ui.ButtonScan, win.ui.ButtonTrim, win.ui.ButtonAnalyse,
                              win.ui.ButtonStop, win.ui.ButtonClear, win.ui.ButtonLogs,
                              win.ui.ButtonRomsList, win.ui.ButtonSettings, win.ui.ButtonAbout}) {
    QVERIFY(button->isVisible());
    QVERIFY(button->width() >= button->iconSize().width());
    // The button's right edge is translated to window coordinates, because its own position is
    // relative to the widget that contains it.
    const QPoint right = button->mapTo(&win.w, QPoint(button->width(), 0));
    QVERIFY2(right.x() <= 640, qPrintable(button->objectName()));
  }
  QVERIFY(win.ui.FilterEdit->width() >= 80);
  win.w.resize(1100, 600);
  QTRY_COMPARE(win.ui.ButtonScan->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

void DesktopTest::pressingOnTheListSelectsInsteadOfMovingTheWindow() {
  TempDir dir;
  for (const char* name : {"a.nds", "b.nds", "c.nds", "d.nds"}) TouchFile(dir / name);
  Window win({dir.path().string()});
  win.w.options().ProcessOnlySelectedRoms->trigger();
  QWidget* viewport = win.ui.RomListView->viewport();
  const int rowHeight = win.ui.RomListView->rowHeight(0);
  const QPoint first(30, rowHeight / 2);
  // The point is the middle of row 2: with rows 24 pixels high, y is 48 + 12 = 60. This relies on
  // equal row heights.
  const QPoint third(30, rowHeight * 2 + rowHeight / 2);
  const QPoint before = win.w.pos();
  QTest::mousePress(viewport, Qt::LeftButton, {}, first);
  // A move event has no button that caused it, so the held left button goes in the second button
  // argument. Without it the view would see a hover and not a drag.
  QMouseEvent move(QEvent::MouseMove, third, viewport->mapToGlobal(third), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, third);
  QCOMPARE(win.w.pos(), before);
  // The drag covers rows 0 to 2; the fourth image shows that the selection ends under the pointer.
  QCOMPARE(win.ui.RomListView->selectionModel()->selectedRows().size(), 3);
}

void DesktopTest::controlsHaveAccessibleNames() {
  Window win;
  QList<QWidget*> controls = {win.ui.ButtonScan,     win.ui.ButtonTrim,     win.ui.ButtonAnalyse,
                              win.ui.ButtonStop,     win.ui.ButtonClear,    win.ui.ButtonLogs,
                              win.ui.ButtonRomsList, win.ui.ButtonSettings, win.ui.ButtonAbout,
                              win.ui.FilterEdit,     win.ui.RomListView,    win.ui.ActivityLog,
                              win.ui.SingleProgress, win.ui.TotalProgress};
  for (QLabel* label : win.ui.CounterLabels()) controls.append(label);
  for (QWidget* control : controls) {
    // The name is read through the accessibility interface, as a screen reader gets it, so it
    // counts whether it was set explicitly or comes from the widget's text.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
    QVERIFY(a != nullptr);
    QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
  }
  for (QWidget* described :
       {static_cast<QWidget*>(win.ui.ButtonTrim), static_cast<QWidget*>(win.ui.FilterEdit),
        static_cast<QWidget*>(win.ui.RomListView)}) {
    QVERIFY(!described->accessibleDescription().isEmpty());
  }
}

void DesktopTest::followsThePlatformPalette() {
  // A style sheet could override palette colours, so neither the application nor any widget in the
  // window may have one.
  QVERIFY(qApp->styleSheet().isEmpty());
  const QPalette normal = QApplication::palette();
  QPalette dark = normal;
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1f, 0x22));
  dark.setColor(QPalette::Window, QColor(0x2b, 0x2d, 0x31));
  dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
  QApplication::setPalette(dark);
  {
    Window win;
    QVERIFY(win.w.styleSheet().isEmpty());
    for (QWidget* child : win.w.findChildren<QWidget*>()) {
      QVERIFY2(child->styleSheet().isEmpty(), qPrintable(child->objectName()));
    }
    QCOMPARE(win.ui.RomListView->palette().color(QPalette::Base), QColor(0x1e, 0x1f, 0x22));
    QCOMPARE(win.ui.ActivityLog->palette().color(QPalette::Text), QColor(0xe6, 0xe6, 0xe6));
    QCOMPARE(win.ui.TopBar->palette().color(QPalette::Window), QColor(0x2b, 0x2d, 0x31));
  }
  // The palette applies to the whole application; left dark, it would colour the windows of later
  // tests.
  QApplication::setPalette(normal);
}

void DesktopTest::buildWithoutUpdateHostOffersNoCheck() {
  {
    Window win;
    QVERIFY(!win.ui.CheckForUpdatesAction->isVisible());
    QVERIFY(!win.w.options().CheckforNewVersion->isVisible());
    QVERIFY(win.ui.AboutAction->isVisible());
  }
  // The variable is set before the second window is built, so that window finds the host while it
  // sets up its menus.
  qputenv("CW_UPDATE_CHECK_HOST", "updates.example");
  Window withHost;
  QVERIFY(withHost.ui.CheckForUpdatesAction->isVisible());
  QVERIFY(withHost.w.options().CheckforNewVersion->isVisible());
}

void DesktopTest::germanTranslationLeavesTheLogInEnglish() {
  QTranslator german;
  QVERIFY(cw::app::LoadTranslation(german, QLocale(QLocale::German, QLocale::Germany)));
  // The translator is installed before the window exists, so captions set during construction are
  // German. It is declared outside the block so that it outlives the window.
  QCoreApplication::installTranslator(&german);
  {
    TempDir dir;
    MakeGbaImage(dir / "a.gba", 4000, 1000);
    Window win({dir.path().string()});
    QCOMPARE(win.w.windowTitle(), QStringLiteral("Cartwhittler v%1 - ROM-Kürzer für 3DS/NDS/GBA")
                                      .arg(QStringLiteral(CW_VERSION)));
    // The longer German captions fit at the window's first size where the screen has room for
    // them (no button is glyph-only); a smaller screen gets a window as wide as it is.
    const int room = win.w.screen()->availableGeometry().width();
    if (room < win.ui.TopBar->sizeHint().width()) {
      QCOMPARE(win.w.width(), room);
    } else {
      for (QToolButton* button : win.w.findChildren<QToolButton*>()) {
        if (!button->isVisible() || button->text().isEmpty()) continue;
        QVERIFY2(button->toolButtonStyle() != Qt::ToolButtonIconOnly, qPrintable(button->text()));
      }
    }
    QCOMPARE(win.ui.ButtonScan->text(), QStringLiteral("Ordner &durchsuchen"));
    QCOMPARE(win.ui.SingleProgressLabel->text(), QStringLiteral("Dieses Abbild"));
    QCOMPARE(win.ui.LabelWifi->text(), QStringLiteral("WLAN-Spiele:"));
    QCOMPARE(win.ui.StatusOutputFolder->text(),
             QStringLiteral("Ausgabeordner: [Ursprünglicher ROM-Ordner]"));
    QCOMPARE(win.ui.RomListView->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("ROM-Datei (1)"));
    win.ui.ButtonTrim->click();
    // The fake dialogs record the question, and the run goes on to process the image, as the
    // counter below shows.
    QCOMPARE(win.dialogs.questions.size(), 1);
    QVERIFY(win.dialogs.questions[0].startsWith(QStringLiteral("1 Abbild an Ort und Stelle")));
    QCOMPARE(win.ui.StatusActivity->text(), QStringLiteral("Fertig.    "));
    QCOMPARE(win.ui.LabelComplete->text(), QStringLiteral("Bearbeitet: 1/1"));
    const QStringList log = win.w.LogLines();
    QCOMPARE(log.mid(0, 3), QStringList({"Log", "", ""}));
    // With the translator still installed, the log keeps its English wording while the status
    // texts above are German.
    QVERIFY(log.contains(QStringLiteral("Processing Finished.")));
  }
  QCoreApplication::removeTranslator(&german);
  // Every text of the translation is finished: a new text without German shows up here.
  QFile ts(QStringLiteral(CW_TRANSLATIONS_DIR "/cartwhittler_de.ts"));
  // A text without a translation falls back to English at run time and would go unnoticed by the
  // widget checks, so the translation source itself is searched.
  QVERIFY(ts.open(QIODevice::ReadOnly));
  const QByteArray text = ts.readAll();
  QVERIFY(!text.contains("type=\"unfinished\""));
  QVERIFY(!text.contains("<translation></translation>"));
}

void DesktopTest::windowCarriesTheProgramIcon() {
  // The program sets its icon itself (X11 takes it as _NET_WM_ICON), not only the desktop entry.
  Window win;
  // The native handle exists once the window has been created on screen, which is why a shown
  // window is needed here.
  QWindow* handle = win.w.windowHandle();
  QVERIFY(handle != nullptr);
  for (const QIcon& icon : {win.w.windowIcon(), handle->icon()}) {
    QVERIFY(!icon.isNull());
    // The drawing renders: a blank picture would mean the SVG support is missing.
    const QImage image = icon.pixmap(QSize(48, 48)).toImage();
    QVERIFY(!image.isNull());
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    // More than a quarter of the picture must be inked: of 48 by 48 = 2304 pixels, at least 577.
    QVERIFY2(opaque > image.width() * image.height() / 4, qPrintable(QString::number(opaque)));
  }
}

void DesktopTest::manPageNamesEveryShortcut() {
  // Every key the main window and the log window answer to is named in the man page's
  // KEYBOARD SHORTCUTS section (the desktop's keys for standard commands vary, so a key may be
  // named beside another).
  QFile page(QStringLiteral(CW_MAN_DIR "/cartwhittler.1"));
  QVERIFY(page.open(QIODevice::ReadOnly | QIODevice::Text));
  const QString text = QString::fromUtf8(page.readAll());
  const qsizetype from = text.indexOf(QStringLiteral(".SH KEYBOARD SHORTCUTS"));
  QVERIFY(from >= 0);
  // The search for the next heading starts one character on, and the difference of the two
  // positions is the section's length.
  const QString section = text.mid(from, text.indexOf(QStringLiteral("\n.SH "), from + 1) - from);

  Window win;
  FakeDialogs dialogs;
  cw::app::LogWindow log({}, dialogs);
  QList<QKeySequence> keys;
  for (QWidget* window : {static_cast<QWidget*>(&win.w), static_cast<QWidget*>(&log)}) {
    for (const QShortcut* s : window->findChildren<QShortcut*>()) keys.append(s->key());
    for (const QAction* a : window->findChildren<QAction*>()) keys.append(a->shortcuts());
    // Actions attached to a window can be owned by another object, so the search for children
    // alone could miss them. Duplicates vanish in the set below.
    for (const QAction* a : window->actions()) keys.append(a->shortcuts());
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
      keys.append(b->shortcut());
    }
  }
  QSet<QString> keyNames;
  for (const QKeySequence& k : keys) {
    if (k.isEmpty()) continue;
    // The portable form is the same on each platform and in each language, so it can be compared
    // with the fixed text of the page.
    QString name = k.toString(QKeySequence::PortableText);
    if (name == QStringLiteral("Del")) name = QStringLiteral("Delete");
    keyNames.insert(name);
  }
  // If the collection above found nothing, the loop below would pass without checking anything;
  // this lower bound prevents that.
  QVERIFY(keyNames.size() >= 8);
  for (const QString& name : keyNames) {
    // The name must stand alone: "F1" is not found in "F10", nor "Esc" in "Escape". Escaping is
    // needed because "+" is an operator in a pattern, and the multiline option lets a name begin
    // or end a line.
    const QRegularExpression named(
        QStringLiteral("(^|[\\s(])%1([\\s,.)]|$)").arg(QRegularExpression::escape(name)),
        QRegularExpression::MultilineOption);
    QVERIFY2(section.contains(named), qPrintable(name + " is not in the man page"));
  }
}

// The Status column shows the kind and reason of each outcome in the user's language, and a stop
// as a stop: no English reason, no error.
void DesktopTest::germanStatusColumnTellsSkipAndStop() {
  QTranslator german;
  QVERIFY(cw::app::LoadTranslation(german, QLocale(QLocale::German, QLocale::Germany)));
  QCoreApplication::installTranslator(&german);
  {
    TempDir dir;
    MakeGbaImage(dir / "a.gba", 4000, 1000);
    MakeGbaImage(dir / "b.gba", 4000, 1000);
    // Another run holds a.gba: it is skipped.
    cw::FileLock other;
    // The lock stays with this object until the block ends, so a.gba is busy for the whole run.
    QVERIFY(other.TryLock(dir / "a.gba") == cw::FileLock::Result::Locked);
    Window win({dir.path().string()});
    const auto& list = win.w.session().RomList();
    QCOMPARE(list.size(), std::size_t(2));
    // The scan's order is not assumed: the row of a.gba is looked up, and with two entries the
    // other is 1 - a.
    const std::size_t a = list[0].FileName == "a.gba" ? 0 : 1;
    const std::size_t b = 1 - a;
    // A dry run (nothing is asked), a.gba first; stop while b.gba's trim point is worked out.
    win.ui.RomListView->sortByColumn(1, Qt::AscendingOrder);
    PumpHook hook([&] {
      // Waiting for b's row lets a.gba reach its own outcome first; an earlier stop could end the
      // run before it was skipped.
      if (!win.w.session().TrimRunning() || win.w.session().WorkingRow() != b) return false;
      win.ui.ButtonStop->click();
      return true;
    });
    win.ui.ButtonAnalyse->click();
    QCOMPARE(list[a].Outcome.Kind, cw::OutcomeKind::Skipped);
    QCOMPARE(list[b].Outcome.Kind, cw::OutcomeKind::Stopped);
    const auto status = [&](std::size_t row) { return win.w.session().RomList()[row].Outcome; };
    QCOMPARE(cw::app::RomListModel::StatusText(status(a)),
             QStringLiteral("Übersprungen: Von einem anderen Lauf belegt"));
    QCOMPARE(cw::app::RomListModel::StatusText(status(b)), QStringLiteral("Angehalten"));
    // Neither a skip nor a stop counts as an error.
    QCOMPARE(win.w.session().counters().ErrorsCount, 0u);
    QStringList cells;
    for (int row = 0; row < win.Rows(); ++row) {
      cells << win.Cell(row, cw::app::RomListModel::StatusColumn);
    }
    // Sorting makes the comparison independent of the row order; "A" comes before "Ü" by character
    // code.
    cells.sort();
    QCOMPARE(cells, QStringList({"Angehalten", "Übersprungen: Von einem anderen Lauf belegt"}));
    // The core's status texts and boxes are chosen by their id; a "%2" in a name stays a name.
    using cw::CoreMessage;
    QCOMPARE(cw::app::CoreText(cw::MakeMessage(CoreMessage::Id::Processing, {"50%2 a.gba"})),
             QStringLiteral("Bearbeite 50%2 a.gba    "));
    QCOMPARE(cw::app::CoreText(cw::MakeMessage(CoreMessage::Id::PossibleBricker, {"x.nds"})),
             QStringLiteral("WARNUNG: MÖGLICHER BRICKER ERKANNT!!! PROTOKOLL PRÜFEN! (x.nds)"));
    // A verbatim message passes through unchanged, even when it looks like a placeholder.
    QCOMPARE(cw::app::CoreText(cw::MakeMessage(CoreMessage::Id::Verbatim, {"ncsd %1"})),
             QStringLiteral("ncsd %1"));
  }
  QCoreApplication::removeTranslator(&german);
}

// The macro creates the application object that widgets need before it runs the slots. The
// generated file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
