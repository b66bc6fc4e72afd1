// Verify and Restore in the main window: the rows they work on, what they leave in the list's
// Title, Status and Size columns, and the DAT files they use.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

#include "app/dat_files_dialog.h"
#include "app/elided_label.h"
#include "app/main_window.h"
#include "app/rom_list_model.h"
#include "app/window_state.h"
#include "app_test_support.h"
#include "core/format_size.h"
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
  QVERIFY(win.ui.Verify1->isEnabled());
  win.Select(selected);
  win.ui.Verify1->trigger();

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
  QVERIFY(win.ui.Verify1->isEnabled());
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
  QHeaderView* header = win.ui.ListView1->horizontalHeader();
  const int titleWidth = header->sectionSize(RomListModel::TitleColumn);
  win.ui.Verify1->trigger();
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
  win.ui.Restore1->trigger();
  // Backups off, in place: padding is put back without a question, and the dump is whole again.
  QCOMPARE(win.dialogs.questions, QStringList());
  QCOMPARE(cw::test::ReadBytes(f.dir / "roms/trimmed.nds"), f.dump);
  QCOMPARE(win.Cell("trimmed.nds", RomListModel::StatusColumn), QStringLiteral("Restored"));
  QCOMPARE(win.Cell("trimmed.nds", RomListModel::TitleColumn), QString(kTitle));
  QCOMPARE(win.Cell("trimmed.nds", RomListModel::SizeColumn),
           Q(cw::FormatSize(std::int64_t(f.dump.size()))));
  // The rows not selected are untouched.
  QCOMPARE(win.Cell("other.gba", RomListModel::StatusColumn), QString());
  QCOMPARE(std::filesystem::file_size(f.dir / "roms/other.gba"), 256 * kKiB);
  // Verified afterwards, the image is the dump itself.
  win.Select({});
  win.ui.Verify1->trigger();
  QCOMPARE(win.Cell("trimmed.nds", RomListModel::StatusColumn), QStringLiteral("Verified"));
}

void MainWindowVerifyTest::aDatThatCannotBeReadStopsTheCommand() {
  Fixture f;
  cw::test::WriteText(f.dat, "not a DAT");
  Window win({f.Roms()});
  for (QAction* command : {win.ui.Verify1, win.ui.Restore1}) {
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
          return !e.Outcome.Status.empty();
        })) {
      return false;
    }
    busyLooked = !win.ui.Verify1->isEnabled() && !win.ui.Restore1->isEnabled() &&
                 !win.ui.ButtonTrim->isEnabled() && win.ui.ButtonStop->isEnabled();
    win.ui.ButtonStop->click();
    return true;
  });
  win.ui.Verify1->trigger();
  QVERIFY(busyLooked);
  QCOMPARE(win.ui.StatusPanel1->text(), QStringLiteral("Stopped."));
  QVERIFY(win.ui.StatusLink->isHidden());
  int filled = 0;
  for (int row = 0; row < 3; ++row) filled += !win.Cell(row, RomListModel::StatusColumn).isEmpty();
  QCOMPARE(filled, 1);
  QVERIFY(win.ui.Verify1->isEnabled());
}

QTEST_MAIN(MainWindowVerifyTest)
#include "main_window_verify_test.moc"
