// The header info window (Rom Info in the Help menu and the list's context menu) and the About
// window.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <filesystem>

#include "app/about_window.h"
#include "app/main_window.h"
#include "app/main_window_ui.h"
#include "app/rom_info_window.h"
#include "app_test_support.h"
#include "core/platform/user_store.h"
#include "fixtures.h"

using cw::app::MainWindow;
using cw::app::RomInfoWindow;
using cw::test::FakeDialogs;
using cw::test::Q;
using cw::test::TempDir;

namespace {

const std::string kGodMode9i = cw::test::FixturePath("nds/GodMode9i.nds");

// The header and banner of the fixture, decoded by hand from its bytes.
const QStringList kGodMode9iLines = {
    "GodMode9i.nds",
    "---------------------------------",
    "",
    "Game Tittle: HOMEBREW",
    "Game Code: ####",
    "Game Head Marker Code: ",
    "Unit Code: 2",
    "Device Code: 0",
    "Card Size: 1",
    "Rom Version: 0",
    "Auto Start: 0",
    "ARM9 Source: 16384 (0x00004000)",
    "ARM9 Exec: 33572864 (0x02004800)",
    "ARM9 Copy: 33570816 (0x02004000)",
    "ARM9 Size: 186496 (0x0002D880)",
    "ARM7 Source: 203264 (0x00031A00)",
    "ARM7 Exec: 37224448 (0x02380000)",
    "ARM7 Copy: 37224448 (0x02380000)",
    "ARM7 Size: 9344 (0x00002480)",
    "Filename Offset: 212992 (0x00034000)",
    "Filename Size: 9 (0x00000009)",
    "Fat Offset: 213504 (0x00034200)",
    "Fat Size: 0 (0x00000000)",
    "ARM9 Overlay Source: 0 (0x00000000)",
    "ARM9 Overlay Size: 0 (0x00000000)",
    "ARM7 Overlay Source: 0 (0x00000000)",
    "ARM7 Overlay Size: 0 (0x00000000)",
    "Control Flas Read: 5791744 (0x00586000)",
    "Control Flags Init: 1575160 (0x001808F8)",
    "Icon and Titles: 213504 (0x00034200)",
    "Secure CRC16: 37514 (0x928A)",
    "Rom Timeout: 1310",
    "ARM9 Unk: 0 (0x00000000)",
    "ARM7 Unk: 0 (0x00000000)",
    "Rom Size: 215616 (0x00034A40)",
    "Header Size: 16384 (0x00004000)",
    "Logo CRC16: 53078 (0xCF56)",
    "Header CRC16: 3093 (0x0C15)",
    "Real Header CRC16: 3093 (0x0C15)",
    "",
    "Banner Info",
    "-----------",
    "Version: 1",
    "Banner CRC16: 42406 (0xA5A6)",
    "Japanese Title: GodMode9i",
    "                Rocket Robz",
    "English Title: GodMode9i",
    "               Rocket Robz",
    "French Title: GodMode9i",
    "              Rocket Robz",
    "German Title: GodMode9i",
    "              Rocket Robz",
    "Italian Title: GodMode9i",
    "               Rocket Robz",
    "Spanish Title: GodMode9i",
    "               Rocket Robz",
};

struct Window {
  FakeDialogs dialogs;
  cw::MemoryUserStore store;
  MainWindow w;

  explicit Window(const std::vector<std::string>& args = {}) {
    w.SetDialogs(dialogs);
    w.SetUserStore(store);
    w.FormCreate(args);
    w.show();
  }
  // Selects the row of the entry with that file name; -1 clears the selection.
  void Select(const std::string& name) {
    QTableView* list = w.ui().RomListView;
    list->clearSelection();
    const auto& roms = w.session().RomList();
    for (std::size_t i = 0; i < roms.size(); ++i) {
      if (roms[i].FileName == name) list->selectRow(int(i));
    }
  }
  QList<RomInfoWindow*> InfoWindows() const { return w.findChildren<RomInfoWindow*>(); }
};

// Where the text at `position` of the browser's document shows.
QPoint TextPoint(QTextBrowser* browser, int position) {
  QTextCursor cursor(browser->document());
  cursor.setPosition(position);
  return browser->cursorRect(cursor).center() + QPoint(2, 0);
}

// Presses and releases the left button over the text at `position`.
void ClickText(QTextBrowser* browser, int position) {
  QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier,
                    TextPoint(browser, position));
}
void PressText(QTextBrowser* browser, int position) {
  QTest::mousePress(browser->viewport(), Qt::LeftButton, Qt::NoModifier,
                    TextPoint(browser, position));
}
void ReleaseText(QTextBrowser* browser, int position) {
  QTest::mouseRelease(browser->viewport(), Qt::LeftButton, Qt::NoModifier,
                      TextPoint(browser, position));
}

}  // namespace

class HelpWindowsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void romInfoShowsTheHeaderOfTheSelectedImage();
  void romInfoRefusesWhatIsNoPlainDsImage();
  void aboutShowsTheCreditsWithLinks();
};

void HelpWindowsTest::romInfoShowsTheHeaderOfTheSelectedImage() {
  CW_QSKIP_WITHOUT_FIXTURES();
  TempDir dir;
  const std::string gone = dir / "gone.nds";
  std::filesystem::copy_file(kGodMode9i, gone);
  Window win({kGodMode9i, gone});
  std::filesystem::remove(gone);
  QCOMPARE(win.w.session().RomList().size(), std::size_t(2));

  // Without a selected row nothing happens.
  win.w.RomInfoClick();
  QVERIFY(win.InfoWindows().isEmpty());
  QVERIFY(win.dialogs.messages.isEmpty());

  // An image that is gone since the scan: nothing either.
  win.Select("gone.nds");
  win.w.ui().RomInfoNds->trigger();
  QVERIFY(win.InfoWindows().isEmpty());
  QVERIFY(win.dialogs.messages.isEmpty());

  // From the Help menu and from the list's context menu: a window each, with the same text.
  win.Select("GodMode9i.nds");
  win.w.ui().RomInfoNds->trigger();
  win.w.ui().RomInfoAction->trigger();
  const QList<RomInfoWindow*> windows = win.InfoWindows();
  QCOMPARE(windows.size(), 2);
  QVERIFY(win.dialogs.messages.isEmpty());
  for (RomInfoWindow* info : windows) {
    QVERIFY(info->isVisible());
    QCOMPARE(info->windowModality(), Qt::NonModal);
    QCOMPARE(info->windowTitle(), QStringLiteral("Rom Header Info: GodMode9i.nds"));
    QCOMPARE(info->ShownLines().size(), 56);
    QCOMPARE(info->ShownLines(), kGodMode9iLines);
    QVERIFY(info->InfoText->isReadOnly());
    // Wide enough for every line, in a fixed-pitch font; it can be resized.
    QVERIFY(info->InfoText->font().fixedPitch() || QFontInfo(info->InfoText->font()).fixedPitch());
    QCOMPARE(info->InfoText->horizontalScrollBar()->maximum(), 0);
    QVERIFY(info->width() >= 323);
    QVERIFY(info->minimumSize().width() < info->width() &&
            info->maximumSize().width() > info->width());
    // The banner's icon, twice its size.
    QVERIFY(info->Icon->isVisible());
    QCOMPARE(info->Icon->pixmap().size(), QSize(64, 64));
    // Centred on the screen (and kept on it where the screen is lower than the window).
    const QRect screen = info->screen()->availableGeometry();
    QVERIFY(qAbs(info->frameGeometry().center().x() - screen.center().x()) <= 4);
    QVERIFY(info->frameGeometry().top() >= screen.top());
  }
  QPointer<RomInfoWindow> closed(windows[0]);
  windows[0]->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(closed.isNull());
}

void HelpWindowsTest::romInfoRefusesWhatIsNoPlainDsImage() {
  CW_QSKIP_WITHOUT_FIXTURES();
  TempDir dir;
  const std::string gba = dir / "game.gba";
  cw::test::MakeGbaImage(gba, 1024, 100);
  Window win({gba, cw::test::FixturePath("3ds/homebrew.3ds")});
  // A DS image inside an archive.
  win.w.session().AddPackedRom(dir / "set.zip", "packed.nds", 4096, cw::PackTypes::packZIP);
  win.w.SetRowCount(win.w.session().RomList().size());

  for (const char* name : {"game.gba", "homebrew.3ds", "packed.nds"}) {
    win.dialogs.messages.clear();
    win.Select(name);
    win.w.ui().RomInfoNds->trigger();
    QCOMPARE(win.dialogs.messages, QStringList({"Only uncompressed NDS roms supported"}));
    QVERIFY(win.InfoWindows().isEmpty());
  }
}

void HelpWindowsTest::aboutShowsTheCreditsWithLinks() {
  qputenv("CW_HOME_PAGE_ADDRESS", "https://home.example/cartwhittler");
  const QTemporaryDir dataHome;
  qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
  qputenv("XDG_DATA_DIRS", "/opt/share");
  Window win;
  QStringList seen;
  bool checked = false;
  // The window is modal: look at it from inside its own event loop.
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<cw::app::AboutWindow*>(QApplication::activeModalWidget());
    if (about == nullptr) return;
    QTextBrowser* text = about->AboutText;
    seen.append(about->windowTitle());
    seen.append(text->toPlainText().split(QLatin1Char('\n')));
    QVERIFY(text->isReadOnly());
    // The window is tall enough for all of its text.
    QCOMPARE(text->verticalScrollBar()->maximum(), 0);

    const QString plain = text->toPlainText();
    // Ordinary text, such as the file name, opens nothing.
    ClickText(text, int(plain.indexOf(QStringLiteral("NDScrc.xml"))));
    QCOMPARE(win.dialogs.opened, QStringList());
    // The home page address does, on the button press, and the link is left selected.
    PressText(text, int(plain.indexOf(QStringLiteral("home.example"))));
    QCOMPARE(win.dialogs.opened, QStringList({"https://home.example/cartwhittler"}));
    QCOMPARE(text->textCursor().selectedText(),
             QStringLiteral("https://home.example/cartwhittler"));
    ReleaseText(text, int(plain.indexOf(QStringLiteral("home.example"))));
    QCOMPARE(win.dialogs.opened.size(), 1);
    ClickText(text, int(plain.indexOf(QStringLiteral("libarchive.org"))));
    QCOMPARE(win.dialogs.opened.size(), 2);
    checked = true;
    about->close();
  });
  win.w.ui().AboutAction->trigger();
  qunsetenv("CW_HOME_PAGE_ADDRESS");
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("XDG_DATA_DIRS");
  QVERIFY(checked);
  QCOMPARE(seen.mid(0, 5),
           QStringList({"About Cartwhittler v3", "Cartwhittler " CW_VERSION,
                        "Website: https://home.example/cartwhittler",
                        "Licence: none stated yet (see the package's copyright file)", ""}));
  // Where the list and DAT files are looked up: the user's data folder, the system's, then
  // beside the program.
  QCOMPARE(seen.mid(5, 6),
           QStringList({"Roms DB made by ADVANsCEne. To provide your own updated list, place "
                        "ADVANsCEne_NDScrc.xml ",
                        "in one of these folders (the first that holds one is used):",
                        "  " + dataHome.path() + "/cartwhittler/", "  /opt/share/cartwhittler/",
                        "  " + QCoreApplication::applicationDirPath() + "/ (the app folder)",
                        "DAT files are looked up in the same folders."}));
  const QString credits = seen.mid(11).join(QLatin1Char('\n'));
  for (const char* name : {"Qt", "libarchive", "zlib", "ADVANsCEne", "utf8proc"}) {
    QVERIFY2(credits.contains(QLatin1String(name)), name);
  }
  // A build without a home page shows no empty "Website: " line.
  const QStringList withoutHomePage = cw::app::AboutWindow::Lines(QString(), {}, QString());
  QVERIFY(withoutHomePage.filter(QStringLiteral("Website")).isEmpty());
  QCOMPARE(withoutHomePage.value(1), seen.value(3));
  // Closed, it is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(win.w.findChildren<cw::app::AboutWindow*>().isEmpty());
}

QTEST_MAIN(HelpWindowsTest)
#include "help_windows_test.moc"
