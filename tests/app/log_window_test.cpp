// The activity log box and the log window: lines as logged, the window's snapshot, and saving.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "app/log_window.h"
#include "app/main_window.h"
#include "app/main_window_ui.h"
#include "app_test_support.h"
#include "core/platform/user_store.h"

using cw::app::LogWindow;
using cw::app::MainWindow;
using cw::test::FakeDialogs;
using cw::test::Q;
using cw::test::ReadBytes;
using cw::test::TempDir;

namespace {

std::string FileText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

}  // namespace

class LogWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void logBoxKeepsEveryLineAsWritten();
  void noCharacterBreaksALogLine();
  void logWindowShowsASnapshot();
  void saveWritesUtf8LinesWithThePlatformsLineEnds();
  void savedLogNamesProgramVersionAndDate();
  void saveCancelledOrFailing();
};

void LogWindowTest::logBoxKeepsEveryLineAsWritten() {
  cw::MemoryUserStore store;
  MainWindow w;
  w.SetUserStore(store);
  w.FormCreate({});
  w.AddLog("");  // an empty first line is a line too
  w.AddLog("one");
  w.AddLog("");
  w.AddLog("t\xC3\xA4st \xE2\x82\xAC");
  QCOMPARE(w.LogLines(),
           QStringList({"", "one", "", QString::fromUtf8("t\xC3\xA4st \xE2\x82\xAC")}));
  w.ClearLog();
  QVERIFY(w.LogLines().isEmpty());
  w.AddLog("Log");
  QCOMPARE(w.LogLines(), QStringList({"Log"}));
}

// U+2029 would start a block of the box and U+2028 a line inside one, so a name holding them
// could forge log lines; they and the C1 controls are shown escaped, as the log escapes controls.
void LogWindowTest::noCharacterBreaksALogLine() {
  cw::MemoryUserStore store;
  MainWindow w;
  w.SetUserStore(store);
  w.FormCreate({});
  w.AddLog(
      "a\xE2\x80\xA8"
      "ERROR: forged");
  w.AddLog(
      "b\xE2\x80\xA9"
      "ERROR: forged");
  w.AddLog(
      "c\xC2\x85"
      "d\ne");
  QCOMPARE(w.LogLines(),
           QStringList({"a\\u2028ERROR: forged", "b\\u2029ERROR: forged", "c\\u0085d\\ne"}));
  auto* box = w.findChild<QPlainTextEdit*>(QStringLiteral("ActivityLog"));
  QVERIFY(box != nullptr);
  QCOMPARE(box->document()->blockCount(), 3);
  QVERIFY(!box->toPlainText().contains(QChar::LineSeparator));
}

void LogWindowTest::logWindowShowsASnapshot() {
  FakeDialogs dialogs;
  cw::MemoryUserStore store;
  MainWindow w;
  w.SetDialogs(dialogs);
  w.SetUserStore(store);
  w.FormCreate({});
  w.show();
  w.AddLog("first");
  w.AddLog("");
  // What the user types into the log box is part of the log.
  auto* box = w.findChild<QPlainTextEdit*>(QStringLiteral("ActivityLog"));
  QVERIFY(box != nullptr && !box->isReadOnly());
  box->moveCursor(QTextCursor::End);
  QTest::keyClicks(box, QStringLiteral("typed note"));

  QStringList shown;
  QString title;
  bool readOnly = false;
  bool onTop = false;
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<LogWindow*>(QApplication::activeModalWidget());
    QVERIFY(window != nullptr);
    title = window->windowTitle();
    onTop = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    auto* memo = window->findChild<QPlainTextEdit*>(QStringLiteral("LogView"));
    readOnly = memo->isReadOnly();
    w.AddLog("logged while open");  // not part of the snapshot
    shown = memo->toPlainText().split(QLatin1Char('\n'));
    window->close();
  });
  QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("ButtonLogs")), Qt::LeftButton);
  QCOMPARE(title, QStringLiteral("Activity Log"));
  QVERIFY(readOnly);
  QVERIFY(onTop);
  QCOMPARE(shown, QStringList({"first", "typed note"}));
  QCOMPARE(w.LogLines().last(), QStringLiteral("logged while open"));
}

void LogWindowTest::saveWritesUtf8LinesWithThePlatformsLineEnds() {
  TempDir dir;
  FakeDialogs dialogs;
  const QStringList lines = {"Log", "", "Trimmed 1.50 KB: caf\u00e9 \u20ac.nds", "\u65e5\u672c"};
  const QDateTime taken(QDate(2026, 12, 15), QTime(18, 30, 59));
  LogWindow window(lines, dialogs, nullptr, taken);
  // No extension: ".txt" is added; an existing file of that name is replaced.
  cw::test::WriteBytes(dir / "run.txt", std::vector<std::uint8_t>(100, 'x'));
  dialogs.saveAnswers = {Q(dir / "run")};
  window.SaveLogButtonClick();
  QCOMPARE(dialogs.saveFilters, QStringList({"Text Files (*.txt)|txt"}));
  // The header line, then the log's own lines byte for byte.
  QCOMPARE(FileText(dir / "run.txt"),
           std::string("Cartwhittler " CW_VERSION " log, 2026-12-15 18:30\n"
                       "Log\n\nTrimmed 1.50 KB: caf\xC3\xA9 \xE2\x82\xAC.nds\n"
                       "\xE6\x97\xA5\xE6\x9C\xAC\n"));  // Japanese names survive
  QVERIFY(!std::filesystem::exists(dir / "run"));

  // A name with its own extension is kept.
  dialogs.saveAnswers = {Q(dir / "run.log")};
  window.SaveLogButtonClick();
  QVERIFY(std::filesystem::exists(dir / "run.log"));
  QVERIFY(dialogs.messages.isEmpty());
}

void LogWindowTest::savedLogNamesProgramVersionAndDate() {
  // The dialog offers a name with the day the copy was taken, which the header names too.
  FakeDialogs dialogs;
  const QDateTime newYear(QDate(2027, 1, 2), QTime(0, 5));
  LogWindow stamped({}, dialogs, nullptr, newYear);
  stamped.SaveLogButtonClick();  // cancelled
  QCOMPARE(dialogs.saveSuggestions, QStringList({"cartwhittler-log-2027-01-02.txt"}));
  QCOMPARE(LogWindow::HeaderLine(newYear),
           QStringLiteral("Cartwhittler " CW_VERSION " log, 2027-01-02 00:05"));

  // Opened from the main window, the copy is stamped with the time it was taken.
  TempDir dir;
  cw::MemoryUserStore store;
  MainWindow w;
  w.SetDialogs(dialogs);
  w.SetUserStore(store);
  w.FormCreate({});
  w.show();
  w.AddLog("only line");
  dialogs.saveAnswers = {Q(dir / "saved.txt")};
  const QDateTime before = QDateTime::currentDateTime();
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<LogWindow*>(QApplication::activeModalWidget());
    QVERIFY(window != nullptr);
    window->SaveLogButtonClick();
    window->close();
  });
  QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("ButtonLogs")), Qt::LeftButton);
  const QDateTime after = QDateTime::currentDateTime();
  const QStringList saved = QString::fromStdString(FileText(dir / "saved.txt")).split('\n');
  QCOMPARE(saved.size(), 3);
  QVERIFY2(saved[0] == LogWindow::HeaderLine(before) || saved[0] == LogWindow::HeaderLine(after),
           qPrintable(saved[0]));
  QCOMPARE(saved[1], QStringLiteral("only line"));
  QCOMPARE(saved[2], QString());
  QVERIFY(dialogs.saveSuggestions.last() == LogWindow::SuggestedFileName(before) ||
          dialogs.saveSuggestions.last() == LogWindow::SuggestedFileName(after));
}

void LogWindowTest::saveCancelledOrFailing() {
  TempDir dir;
  FakeDialogs dialogs;
  LogWindow window({"line"}, dialogs);
  window.SaveLogButtonClick();  // cancelled
  QVERIFY(std::filesystem::is_empty(dir.path()));
  QVERIFY(dialogs.messages.isEmpty());

  dialogs.saveAnswers = {Q(dir / "no/such/folder/log.txt")};
  window.SaveLogButtonClick();
  QCOMPARE(dialogs.messages.size(), 1);
  QVERIFY(
      dialogs.messages[0].startsWith("Cannot create file \"" + Q(dir / "no/such/folder/log.txt")));
  QCOMPARE(window.lines(), QStringList({"line"}));
}

QTEST_MAIN(LogWindowTest)
#include "log_window_test.moc"
