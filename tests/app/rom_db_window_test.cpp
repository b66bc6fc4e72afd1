// The ROM database window: opened from "Roms List", its captions and rows for the list the build
// used, an override file beside the program, a build without a list, and filtering.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <iterator>

#include "app/main_window.h"
#include "app/main_window_ui.h"
#include "app/rom_db_window.h"
#include "app_test_support.h"
#include "core/platform/user_store.h"

using cw::app::RomDbWindow;
using cw::test::FakeDialogs;
using cw::test::Q;
using cw::test::TempDir;

namespace {

// A file that cannot be opened gives an empty string rather than an error, so callers check what
// they got. Binary mode keeps CR LF as stored.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text between <tag> and </tag> in `block`, spelled exactly.
std::string Between(const std::string& block, const std::string& tag) {
  const std::string open = "<" + tag + ">";
  const std::size_t at = block.find(open);
  // A missing tag gives the same empty text as an empty one. Entities are left undecoded, so
  // "&amp;" stays five characters here.
  if (at == std::string::npos) return {};
  const std::size_t from = at + open.size();
  // Without a closing tag, find gives npos and the length becomes huge; substr then stops at the
  // end of the block.
  return block.substr(from, block.find("</" + tag + ">", from) - from);
}

// The game blocks of a list file, read the plain way.
std::vector<std::string> GameBlocks(const std::string& text) {
  std::vector<std::string> blocks;
  for (std::size_t at = text.find("<game>"); at != std::string::npos;
       at = text.find("<game>", at + 1)) {
    // The block runs up to its closing tag, which is left out. The next search starts one
    // character on, so the same "<game>" is not found twice.
    blocks.push_back(text.substr(at, text.find("</game>", at) - at));
  }
  return blocks;
}

// Only ASCII letters change. The bytes of UTF-8 multi-byte characters fall outside A to Z and pass
// through untouched.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

// Counts the rows of the model the view shows, so a filter lowers the result.
int Rows(const RomDbWindow& w) {
  return w.RomDbView->model()->rowCount();
}
// The row is a position in the view, not in the list file: filtering or sorting puts another entry
// there.
QString Cell(const RomDbWindow& w, int row, int column) {
  return w.RomDbView->model()->index(row, column).data().toString();
}

// Three entries chosen for the checks below: numbers of one, two and five digits, "Garden" once in
// a title and once in a publisher, an entity in a title, and a last entry without location and
// language.
const char kSmallList[] =
    "<?xml version=\"1.0\"?>\r\n<dat>\r\n<configuration>\r\n<datVersion>9876</datVersion>\r\n"
    "</configuration>\r\n<games>\r\n"
    "<game><imageNumber>42</imageNumber><title>Moonlit Garden</title><romSize>67108864</romSize>"
    "<publisher>Lantern Soft</publisher><genre>Puzzle</genre><wifi>No</wifi>"
    "<dumpdate>2007-05-01</dumpdate><location>0</location><language>4291</language></game>\r\n"
    "<game><imageNumber>12345</imageNumber><title>Rally &amp; Friends</title>"
    "<romSize>1024</romSize><publisher>Garden Games</publisher><genre>Racing</genre>"
    "<wifi>yes</wifi><dumpdate>2009-11-30</dumpdate><location>7</location><language>256</language>"
    "</game>\r\n"
    "<game><imageNumber>7</imageNumber><title>Star Courier</title><romSize>33554432</romSize>"
    "<publisher>Pixel</publisher><genre>Action</genre><wifi>Yes</wifi>"
    "<dumpdate>2008-01-02</dumpdate></game>\r\n"
    "</games>\r\n</dat>\r\n";

}  // namespace

// QTest runs each private slot as one test, in the order declared. The tests share no members;
// each builds its own windows, dialogs and folders.
class RomDbWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void romsListOpensTheListTheBuildUsed();
  void overrideFileRowsAndFilter();
  void buildWithoutAListSaysWhereToPutOne();
  void damagedListIsReportedAndTheWindowOpensEmpty();
};

void RomDbWindowTest::romsListOpensTheListTheBuildUsed() {
  // The dialogs and the store are declared before the window, so they are destroyed after it.
  FakeDialogs dialogs;
  cw::MemoryUserStore store;
  cw::app::MainWindow main;
  main.SetDialogs(dialogs);
  main.SetUserStore(store);
  main.FormCreate({});
  main.show();
  QVERIFY(main.ui().ButtonRomsList->isEnabled());
  // Each click opens another window, and neither blocks the main window.
  QTest::mouseClick(main.ui().ButtonRomsList, Qt::LeftButton);
  QTest::mouseClick(main.ui().ButtonRomsList, Qt::LeftButton);
  // findChildren sees only descendants of the main window, so this also checks that each list
  // window is owned by it.
  const QList<RomDbWindow*> windows = main.findChildren<RomDbWindow*>();
  QCOMPARE(windows.size(), 2);
  QVERIFY(dialogs.messages.isEmpty());
  RomDbWindow& a = *windows[0];
  RomDbWindow& b = *windows[1];
  QVERIFY(a.isVisible() && b.isVisible());
  QCOMPARE(a.windowModality(), Qt::NonModal);
  // An owned widget would normally be drawn inside its parent; this one has to be a top-level
  // window all the same.
  QVERIFY(a.isWindow());
  // Centred on the screen (the frame's own width is known only once it shows).
  const QRect screen = a.screen()->availableGeometry();
  // The horizontal and vertical distances are added: 3 pixels across and 5 down still pass.
  QVERIFY((a.frameGeometry().center() - screen.center()).manhattanLength() <= 8);

  QStringList headers;
  for (int c = 0; c < a.RomDbView->model()->columnCount(); ++c) {
    headers.append(a.RomDbView->model()->headerData(c, Qt::Horizontal).toString());
  }
  QCOMPARE(headers, QStringList({"Rom #", "Title", "Size", "Publisher", "Genre", "Wifi", "Date",
                                 "Region", "Languages"}));
  // Every column in view at the window's first size, where the screen is wide enough.
  QVERIFY(a.RomDbView->horizontalHeader()->length() <= a.RomDbView->viewport()->width() ||
          a.width() >= screen.width() * 9 / 10);
  QCOMPARE(a.FilterEdit->placeholderText(), QStringLiteral("Filter by title/publisher/genre"));

  // This is a plain if, so the code below is compiled in both builds and CW_ROMLIST_XML has to be
  // defined even where no list is embedded.
  if (!CW_ROMLIST_EMBEDDED) {
    QCOMPARE(a.windowTitle(), QStringLiteral("RomsDB: 0 roms."));
    QVERIFY(a.ListMissing->isVisible());
    return;
  }
  QVERIFY(!a.ListMissing->isVisible());
  const std::string text = ReadText(CW_ROMLIST_XML);
  const std::vector<std::string> games = GameBlocks(text);
  // An unreadable file ends the test here, before games.back() is called on an empty vector.
  QVERIFY(!games.empty());
  QCOMPARE(a.windowTitle(), Q("RomsDB: " + std::to_string(games.size()) + " roms."));
  QCOMPARE(a.ListCaption->text(), Q("Rom list by ADVANsCEne ver. " + Between(text, "datVersion")));
  QCOMPARE(Rows(a), int(games.size()));
  // The last entry shows that rows were read through to the end. Its texts are compared undecoded,
  // so they must hold no entities.
  const std::string& last = games.back();
  const int lastRow = Rows(a) - 1;
  QCOMPARE(Cell(a, lastRow, 1), Q(Between(last, "title")));
  QCOMPARE(Cell(a, lastRow, 3), Q(Between(last, "publisher")));
  QCOMPARE(Cell(a, lastRow, 6), Q(Between(last, "dumpdate")));
  // Numbers wrap at 65536 and are padded to four digits: 7 shows as "0007", 70000 as "4464".
  // Longer numbers are not cut. An entry without a number would make stoul throw.
  const unsigned number = unsigned(std::stoul(Between(last, "imageNumber"))) % 65536;
  QCOMPARE(Cell(a, lastRow, 0), QString::number(number).rightJustified(4, QLatin1Char('0')));

  // One keystroke filters the whole list; the other window is left as it was.
  QTest::keyClick(a.FilterEdit, 'p');
  QTest::keyClick(a.FilterEdit, 'u');
  int matching = 0;
  for (const std::string& g : games) {
    // The line feeds between the fields stop a match from spanning two of them, such as a title
    // ending in "p" before a publisher starting with "u".
    if (Lower(Between(g, "title") + "\n" + Between(g, "publisher") + "\n" + Between(g, "genre"))
            .find("pu") != std::string::npos) {
      ++matching;
    }
  }
  // A filter that kept every row, or none, would prove little about the filtering.
  QVERIFY(matching > 0 && matching < int(games.size()));
  QCOMPARE(Rows(a), matching);
  QCOMPARE(Rows(b), int(games.size()));
  a.FilterClearButton->trigger();
  QCOMPARE(a.FilterEdit->text(), QString());
  QCOMPARE(Rows(a), int(games.size()));

  // Closing a window frees it.
  QPointer<RomDbWindow> closed(&a);
  a.close();
  // No event loop runs here, so deferred deletions have to be delivered by hand. After this the
  // reference a dangles and only closed may be used.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(closed.isNull());
  QCOMPARE(main.findChildren<RomDbWindow*>().size(), 1);
}

void RomDbWindowTest::overrideFileRowsAndFilter() {
  TempDir dir;
  // The temporary stream is closed at the end of this statement, so the whole list is on disk
  // before the window is built.
  std::ofstream(dir / "ADVANsCEne_NDScrc.xml", std::ios::binary) << kSmallList;
  FakeDialogs dialogs;
  RomDbWindow w(dir.path().string(), "", dialogs);
  w.show();
  QVERIFY(dialogs.messages.isEmpty());
  QVERIFY(!w.ListMissing->isVisible());
  QCOMPARE(w.windowTitle(), QStringLiteral("RomsDB: 3 roms."));
  QCOMPARE(w.ListCaption->text(), QStringLiteral("Rom list by ADVANsCEne ver. 9876"));
  QCOMPARE(Rows(w), 3);
  // Region and languages from the list's codes; an entry without them shows none.
  const QStringList first = {"0042", "Moonlit Garden", "64.00 MB", "Lantern Soft",      "Puzzle",
                             "No",   "2007-05-01",     "EUR",      "fr, en, de, it, es"};
  // The size is 67108864 / 1048576 = 64.00 MB. The language code 4291 is 4096 + 128 + 64 + 2 + 1,
  // five set bits for the five languages shown; the 256 of the next entry is a single bit and
  // gives "ja".
  for (int c = 0; c < 9; ++c) QCOMPARE(Cell(w, 0, c), first[c]);
  QCOMPARE(Cell(w, 1, 0), QStringLiteral("12345"));
  QCOMPARE(Cell(w, 1, 1), QStringLiteral("Rally & Friends"));  // entities show decoded
  QCOMPARE(Cell(w, 1, 7), QStringLiteral("JPN"));
  QCOMPARE(Cell(w, 1, 8), QStringLiteral("ja"));
  QCOMPARE(Cell(w, 2, 0), QStringLiteral("0007"));
  QCOMPARE(Cell(w, 2, 7), QString());
  QCOMPARE(Cell(w, 2, 8), QString());

  struct Case {
    QString filter;
    QStringList titles;
  };
  const Case cases[] = {
      {"GARDEN", {"Moonlit Garden", "Rally & Friends"}},  // title, then publisher
      {"y & f", {"Rally & Friends"}},                     // what shows is what matches
      {"&amp;", {}},
      {"puzz", {"Moonlit Garden"}},  // genre only
      {"nothing like it", {}},
      {" courier", {"Star Courier"}},  // blanks take part
      {"  courier", {}},
      {"", {"Moonlit Garden", "Rally & Friends", "Star Courier"}},
  };
  for (const Case& c : cases) {
    // Setting the text replaces the previous filter, so the cases are independent. The last, empty
    // one brings back all rows, which the sort checks below rely on.
    w.FilterEdit->setText(c.filter);
    QStringList titles;
    for (int r = 0; r < Rows(w); ++r) titles.append(Cell(w, r, 1));
    QCOMPARE(titles, c.titles);
    // The caption counts what the filter leaves.
    QCOMPARE(w.windowTitle(), c.filter.isEmpty()
                                  ? QStringLiteral("RomsDB: 3 roms.")
                                  : QStringLiteral("RomsDB: %1 of 3 roms.").arg(c.titles.size()));
  }

  // Every column sorts on a click of its header: numbers as numbers, texts by their letters; the
  // filter applies to the sorted rows.
  const struct {
    int column;
    Qt::SortOrder order;
    QStringList titles;
  } sorts[] = {
      {0, Qt::AscendingOrder, {"Star Courier", "Moonlit Garden", "Rally & Friends"}},
      {0, Qt::DescendingOrder, {"Rally & Friends", "Moonlit Garden", "Star Courier"}},
      {1, Qt::AscendingOrder, {"Moonlit Garden", "Rally & Friends", "Star Courier"}},
  };
  // By number the entries run 7, 42, 12345. The last sort, by title, stays in force for the filter
  // checks after the loop.
  for (const auto& sort : sorts) {
    w.RomDbView->sortByColumn(sort.column, sort.order);
    QStringList titles;
    for (int r = 0; r < Rows(w); ++r) titles.append(Cell(w, r, 1));
    QCOMPARE(titles, sort.titles);
  }
  // All three titles contain an "r". Filtering for "star" then moves Star Courier from the third
  // row to the first.
  w.FilterEdit->setText(QStringLiteral("r"));
  QCOMPARE(Rows(w), 3);
  w.FilterEdit->setText(QStringLiteral("star"));
  QCOMPARE(Cell(w, 0, 1), QStringLiteral("Star Courier"));
}

void RomDbWindowTest::buildWithoutAListSaysWhereToPutOne() {
  TempDir dir;
  TempDir data;
  // The variable must be set before the window looks for the user's data folder. It holds for the
  // whole process, so it is removed again below.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.path().string()));
  FakeDialogs dialogs;
  {
    RomDbWindow w(dir.path().string(), "", dialogs);
    w.show();
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(w.windowTitle(), QStringLiteral("RomsDB: 0 roms."));
    // With no list to read a version from, the caption falls back to 1940; the damaged list below
    // gives the same text.
    QCOMPARE(w.ListCaption->text(), QStringLiteral("Rom list by ADVANsCEne ver. 1940"));
    QCOMPARE(Rows(w), 0);
    QVERIFY(w.ListMissing->isVisible());
    for (const std::string& place :
         {dir / "ADVANsCEne_NDScrc.xml", data / "cartwhittler/ADVANsCEne_NDScrc.xml"}) {
      QVERIFY2(w.ListMissing->text().contains(Q(place)), qPrintable(w.ListMissing->text()));
    }
  }
  // Saved in the user's data folder, the list is found there.
  std::filesystem::create_directories(data / "cartwhittler");
  std::ofstream(data / "cartwhittler/ADVANsCEne_NDScrc.xml", std::ios::binary) << kSmallList;
  RomDbWindow w(dir.path().string(), "", dialogs);
  // The rows are still expected once the variable is gone, so the window has to find its list
  // while it is being constructed.
  qunsetenv("XDG_DATA_HOME");
  QVERIFY(!w.ListMissing->isVisible());
  QCOMPARE(Rows(w), 3);
}

void RomDbWindowTest::damagedListIsReportedAndTheWindowOpensEmpty() {
  TempDir dir;
  FakeDialogs dialogs;
  // The second argument carries the list as compressed bytes; this text cannot be unpacked.
  RomDbWindow w(dir.path().string(), "this is no zlib stream", dialogs);
  w.show();
  QCOMPARE(dialogs.messages.size(), 1);
  // The bare title, without a count, sets a damaged list apart from an absent one, which reads "0
  // roms." The hint on where to put a list stays hidden too.
  QCOMPARE(w.windowTitle(), QStringLiteral("RomsDB"));
  QCOMPARE(w.ListCaption->text(), QStringLiteral("Rom list by ADVANsCEne ver. 1940"));
  QCOMPARE(Rows(w), 0);
  QVERIFY(!w.ListMissing->isVisible());
}

// Supplies main() with an application object and runs the slots. The moc file is included because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(RomDbWindowTest)
#include "rom_db_window_test.moc"
