// Draws the main window with a sample list after a Verify and an Analyse and saves it as a PNG:
//   cw_screenshot OUTPUT.png [dark|de]
// The sample images are sparse files in a temporary folder, made up on the spot; a DAT made up
// with them names a few. With "dark" the window is drawn in a dark palette, as on a desktop with a
// dark theme; with "de" in the default palette with the German translation.
#include <QApplication>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QStyleFactory>
#include <QTableView>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_ui.h"
#include "app/translation.h"
#include "core/catalogue/rom_catalogue.h"
#include "core/image/image_digest.h"
#include "core/platform/file_io.h"
#include "core/platform/paths.h"
#include "core/platform/user_store.h"
#include "core/run/verify_run.h"

namespace {

constexpr std::int64_t kMiB = 1048576;

void PutWord(const cw::File& f, std::int64_t offset, std::uint32_t value) {
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(value >> (8 * i));
  f.WriteAt(offset, b, 4);
}

// A file of `size` bytes, all zero but for what `fill` writes.
template <typename Fill>
void MakeImage(const std::string& path, std::int64_t size, Fill fill) {
  try {
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    const cw::File f = cw::File::OpenWrite(path);
    f.Truncate(size);
    fill(f);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
  }
}

void MakeNds(const std::string& path, std::int64_t size, std::uint32_t used, bool wifi) {
  MakeImage(path, size, [&](const cw::File& f) {
    PutWord(f, 0x80, used);
    f.WriteAt(used - 4, "data", 4);
    if (wifi) PutWord(f, used + 8, 0x01020304);
  });
}

void MakeGba(const std::string& path, std::int64_t size, std::uint32_t used) {
  MakeImage(path, size, [&](const cw::File& f) { f.WriteAt(used - 4, "data", 4); });
}

void Make3ds(const std::string& path, std::int64_t size, std::uint32_t used) {
  MakeImage(path, size, [&](const cw::File& f) {
    f.WriteAt(0x100, "NCSD", 4);
    PutWord(f, 0x200, 0xFFFFFFFF);
    PutWord(f, 0x300, used);
  });
}

// A DAT entry for the image at `path`, as a DAT from a dump group would list it.
std::string DatGame(const std::string& path, const std::string& title) {
  const std::optional<cw::ImageDigest> digest = cw::ReadImageDigest(cw::File::OpenRead(path));
  char crcText[9];
  std::snprintf(crcText, sizeof crcText, "%08x", digest ? digest->Crc : 0);
  const std::string name = std::filesystem::path(path).filename().string();
  return "<game name=\"" + title + "\"><rom name=\"" + name + "\" size=\"" +
         std::to_string(digest ? digest->Size : 0) + "\" crc=\"" + crcText + "\"/></game>\n";
}

// A dark palette like those of the common dark desktop themes.
QPalette DarkPalette() {
  QPalette p;
  const QColor window(0x2b, 0x2d, 0x31), base(0x1e, 0x1f, 0x22), text(0xe6, 0xe6, 0xe6);
  const QColor disabled(0x7f, 0x82, 0x88), highlight(0x3d, 0x6f, 0xb4);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(0x26, 0x28, 0x2b));
  p.setColor(QPalette::ToolTipBase, window);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, disabled);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x33, 0x35, 0x3a));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Link, QColor(0x6f, 0xa8, 0xf0));
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Light, QColor(0x45, 0x48, 0x4e));
  p.setColor(QPalette::Midlight, QColor(0x3a, 0x3c, 0x41));
  p.setColor(QPalette::Mid, QColor(0x24, 0x25, 0x28));
  p.setColor(QPalette::Dark, QColor(0x18, 0x19, 0x1b));
  p.setColor(QPalette::Shadow, Qt::black);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, disabled);
  }
  return p;
}

// The images the picture lists, in `roms`; two of them packed in archives (`folder` holds the
// staging files).
void MakeSampleLibrary(const std::string& folder, const std::string& roms) {
  MakeNds(roms + "/0001 - Moonlit Garden (Europe).nds", 64 * kMiB, 41'203'712, false);
  MakeNds(roms + "/0002 - Pixel Rally DS (USA).nds", 128 * kMiB, 97'452'032, true);
  MakeNds(roms + "/0003 - Lantern Quest (Japan).nds", 32 * kMiB, 18'874'368, false);
  MakeNds(roms + "/0004 - Robo Rumble Racers (USA).nds", 256 * kMiB, 161'480'704, true);
  MakeNds(roms + "/0005 - Harbor Lights (Europe) (En,Fr,De).nds", 64 * kMiB, 52'428'800, false);
  MakeGba(roms + "/Star Courier Advance (Europe).gba", 16 * kMiB, 9'437'184);
  MakeGba(roms + "/Tiny Tower Builder (USA).gba", 8 * kMiB, 5'767'168);
  Make3ds(roms + "/Skyward Orchard 3D (Europe).3ds", 512 * kMiB, 287'309'824);
  MakeNds(roms + "/Puzzle/Puzzle Parlor DS (USA).nds", 16 * kMiB, 11'010'048, false);
  MakeGba(roms + "/Puzzle/Block Drop Deluxe (Japan).gba", 4 * kMiB, 2'621'440);
  // Two images inside archives, packed with the usual tools (the rows are missing without them).
  const std::string staging = folder + "/staging";
  std::filesystem::create_directories(staging);
  MakeNds(staging + "/Comet Catchers (Europe).nds", 32 * kMiB, 20'971'520, false);
  MakeGba(staging + "/Rail Tycoon Pocket (USA).gba", 8 * kMiB, 6'291'456);
  const std::string pack = "cd '" + staging + "' && zip -q '" + roms +
                           "/Collection.zip' 'Comet Catchers (Europe).nds' && 7z a -bso0 -bsp0 '" +
                           roms + "/Extras.7z' 'Rail Tycoon Pocket (USA).gba'";
  if (std::system(pack.c_str()) != 0)
    std::fputs("cw_screenshot: could not pack the archives\n", stderr);
}

// The list as a user would have it after a scan, a verify against a small DAT and an Analyse.
void ShowSampleRuns(cw::app::MainWindow& window, const std::string& roms) {
  cw::RomSession& session = window.session();
  session.ScanCommand(roms);
  // Sorted by name, as a user would sort it; the runs go in that order.
  window.ui().RomListView->sortByColumn(1, Qt::AscendingOrder);
  // A verify against a small DAT fills the Title column of the images it knows.
  cw::RomCatalogue catalogue;
  catalogue.AddDatText(
      "<?xml version=\"1.0\"?>\n<datafile><header><name>Sample</name></header>\n" +
          DatGame(roms + "/0003 - Lantern Quest (Japan).nds", "Lantern Quest (Japan)") +
          DatGame(roms + "/Tiny Tower Builder (USA).gba", "Tiny Tower Builder (USA)") +
          DatGame(roms + "/Puzzle/Puzzle Parlor DS (USA).nds", "Puzzle Parlor DS (USA) (Rev 1)") +
          DatGame(roms + "/Puzzle/Block Drop Deluxe (Japan).gba", "Block Drop Deluxe (Japan)") +
          "</datafile>\n",
      "sample.dat");
  session.VerifyRun(catalogue, [](const cw::VerifyResult&) {});
  window.ButtonAnalyseClick();
  window.ui().RomListView->selectRow(1);
  window.ui().RomListView->setFocus();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: cw_screenshot OUTPUT.png [dark|de]\n", stderr);
    return 2;
  }
  const std::string variant = argc == 3 ? argv[2] : "";
  const bool dark = variant == "dark";
  const bool german = variant == "de";
  const std::string output = std::filesystem::absolute(argv[1]).string();
  const std::string folder = cw::MakeTempFolder(cw::TempFolder(), "cw-shot-");
  if (folder.empty()) return 1;
  const std::string roms = folder + "/Handheld library";
  std::filesystem::create_directories(roms + "/Puzzle");

  MakeSampleLibrary(folder, roms);

  QApplication app(argc, argv);
  // The German texts, loaded as the program loads them for a German desktop.
  QTranslator translator;
  if (german) {
    if (!cw::app::LoadTranslation(translator, QLocale(QLocale::German, QLocale::Germany))) {
      std::fputs("cw_screenshot: no German translation\n", stderr);
      return 1;
    }
    QCoreApplication::installTranslator(&translator);
  }
  QApplication::setApplicationDisplayName(cw::app::ProgramTitle());
  // Without a desktop the offscreen platform has no theme: Fusion stands in for it, with its own
  // light palette or a dark one.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  if (dark) QApplication::setPalette(DarkPalette());
  cw::app::MainWindow window;
  // The picture shows the default options, whatever the user has stored.
  cw::MemoryUserStore store;
  window.SetUserStore(store);
  window.FormCreate({});
  window.resize(1180, 640);
  window.show();

  ShowSampleRuns(window, roms);
  // No pointer is over the window in the picture.
  for (QWidget* child : window.findChildren<QWidget*>())
    child->setAttribute(Qt::WA_UnderMouse, false);
  window.ui().SingleProgress->setValue(window.ui().SingleProgress->maximum());

  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const bool saved = window.grab().save(QString::fromStdString(output), "PNG");
  std::filesystem::remove_all(folder);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", output.c_str());
  return saved ? 0 : 1;
}
