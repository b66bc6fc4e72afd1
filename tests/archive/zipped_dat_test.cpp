// DAT files read straight from ZIP archives: the entries streamed into the catalogue's reader in
// blocks, checked as an unpack checks them, with the errors of a ZIP that holds no DAT or is
// damaged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_manager.h"
#include "archive_builders.h"
#include "core/catalogue/rom_catalogue.h"
#include "core/run/verify_run.h"
#include "dump_builder.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::BuildZip;
using test::Bytes;
using test::ZipItem;
using ::testing::HasSubstr;

Bytes AsBytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// A DAT of `games` games, every one with a SHA-1 and an MD5; the titles start with `prefix`.
// Large enough (with many games) that its data crosses many of the reader's blocks.
std::string ManyGamesDat(int games, const std::string& prefix) {
  std::string x = "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>Set</name></header>\n";
  char line[400];
  for (int i = 0; i < games; ++i) {
    const auto n = static_cast<unsigned>(i);
    std::snprintf(line, sizeof line,
                  "\t<game name=\"%s %05d (Europe)\">\n\t\t<description>%s %05d</description>\n"
                  "\t\t<rom name=\"g%d.gba\" size=\"%u\" crc=\"%08x\" md5=\"%032x\" "
                  "sha1=\"%040x\"/>\n\t</game>\n",
                  prefix.c_str(), i, prefix.c_str(), i, i, 1000u + n, n * 2654435761u, n, n);
    x += line;
  }
  return x + "</datafile>\n";
}

// What the catalogue tells of each game of ManyGamesDat: its title, and whether its hashes came.
std::vector<std::string> Titles(const RomCatalogue& cat, int games) {
  std::vector<std::string> titles;
  for (int i = 0; i < games; ++i) {
    const auto n = static_cast<unsigned>(i);
    const VerifyOutcome o = cat.Decide(1000 + i, n * 2654435761u, {});
    titles.push_back(o.Title + (o.Hashes.Sha1 && o.Hashes.Md5 ? " +hashes" : ""));
  }
  return titles;
}

class ZippedDatTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir / name;
    test::WriteBytes(path, bytes);
    return path;
  }
  std::string ErrorOf(const std::string& path) {
    RomCatalogue cat;
    try {
      cat.AddDat(path, ZippedDatReader(*archives));
    } catch (const CatalogueError& e) {
      return e.what();
    }
    return "no error";
  }

  test::TempDir dir;
  std::unique_ptr<ArchiveHandler> archives = CreateArchiveHandler();
};

// Deflated or stored, a zipped DAT gives the catalogue the plain file gives, block boundaries
// falling anywhere inside its tags.
TEST_F(ZippedDatTest, GivesTheSameCatalogueAsThePlainFile) {
  constexpr int kGames = 12000;  // about 2 MiB of text: several blocks of the inflater's output
  const std::string text = ManyGamesDat(kGames, "Game");
  test::WriteText(dir / "plain.dat", text);
  RomCatalogue plain;
  plain.AddDat(dir / "plain.dat");
  ASSERT_EQ(plain.EntryCount(), static_cast<std::size_t>(kGames));

  for (const std::uint16_t method : {std::uint16_t{8}, std::uint16_t{0}}) {
    SCOPED_TRACE(method);
    const std::string zip =
        Write("set.zip", BuildZip({ZipItem("readme.txt", AsBytes("not a DAT")),
                                   ZipItem("Set (20240501).dat", AsBytes(text), method)}));
    RomCatalogue zipped;
    zipped.AddDat(zip, ZippedDatReader(*archives));
    EXPECT_EQ(zipped.EntryCount(), plain.EntryCount());
    EXPECT_EQ(Titles(zipped, kGames), Titles(plain, kGames));
  }
}

// Every DAT of the archive counts, in the archive's order (the first names a dump both know),
// and a folder takes a ZIP in it like its DAT files.
TEST_F(ZippedDatTest, ReadsEveryDatInTheArchivesOrderAlsoFromAFolder) {
  const std::string zip =
      Write("sets/both.zip", BuildZip({ZipItem("b/Second.DAT", AsBytes(ManyGamesDat(3, "Second"))),
                                       ZipItem("a/First.xml", AsBytes(ManyGamesDat(5, "First")))}));
  RomCatalogue cat;
  cat.AddDat(zip, ZippedDatReader(*archives));
  EXPECT_EQ(cat.EntryCount(), 5u);
  EXPECT_EQ(cat.Decide(1000, 0, {}).Title, "Second 00000 (Europe)");
  EXPECT_EQ(cat.Decide(1004, 4 * 2654435761u, {}).Title, "First 00004 (Europe)");

  test::WriteText(dir / "sets/extra.dat", ManyGamesDat(7, "Extra"));
  RomCatalogue folder;
  folder.AddDat(dir / "sets", ZippedDatReader(*archives));
  EXPECT_EQ(folder.EntryCount(), 7u);
  EXPECT_EQ(folder.Decide(1000, 0, {}).Title, "Second 00000 (Europe)");  // both.zip sorts first
  EXPECT_EQ(folder.Decide(1006, 6 * 2654435761u, {}).Title, "Extra 00006 (Europe)");

  // Without the archive layer a zipped DAT is refused, not taken for XML.
  RomCatalogue bare;
  EXPECT_THROW(bare.AddDat(zip), CatalogueError);
}

// A ZIP that holds no DAT, cannot be read, is damaged or holds a broken DAT is an error naming
// the archive (and the entry) with the reason.
TEST_F(ZippedDatTest, RefusesAZipWithoutADatOrDamaged) {
  const std::string dat = ManyGamesDat(50, "Game");
  Bytes damaged = BuildZip({ZipItem("set.dat", AsBytes(dat), 0)});
  // One digit of a stored title changed: still a DAT, but no longer the data its CRC-32 names.
  damaged[30 + 7 + dat.find("<description>") + 18] ^= 0x01;
  Bytes cut = BuildZip({ZipItem("set.dat", AsBytes(dat))});
  cut.resize(cut.size() / 2);
  const struct {
    const char* name;
    Bytes zip;
    std::string error;
  } cases[] = {
      {"none.zip", BuildZip({ZipItem("readme.txt", AsBytes("hello")), ZipItem("dats/", {}, 0)}),
       "No .dat or .xml file in ZIP archive: " + (dir / "none.zip")},
      {"text.zip", AsBytes("just some notes"),
       "No .dat or .xml file in ZIP archive: " + (dir / "text.zip")},
      {"damaged.zip", damaged,
       "Cannot read DAT file: " + (dir / "damaged.zip") + "/set.dat: CRC error: set.dat"},
      {"cut.zip", cut, "Cannot read DAT file: " + (dir / "cut.zip") + "/set.dat: "},
      {"broken.zip", BuildZip({ZipItem("x.dat", AsBytes("<datafile>\n<game name=\"a\">\n</x>"))}),
       "Not a DAT file (no valid XML at line 3: mismatched tag): " + (dir / "broken.zip") +
           "/x.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(ErrorOf(Write(c.name, c.zip)), HasSubstr(c.error));
  }
  EXPECT_THAT(ErrorOf(dir / "missing.zip"),
              HasSubstr("Cannot read DAT file: " + (dir / "missing.zip") + ": "));
}

// The archive layer's block read: every byte in order, a consumer that says stop ends it, other
// kinds of archive are not read this way.
TEST_F(ZippedDatTest, ReadEntryHandsOnTheBytesAndStops) {
  const Bytes data = test::NoiseBytes(3 << 20);
  const std::string zip = Write("noise.zip", BuildZip({ZipItem("n.bin", data)}));
  struct Quiet final : ArchiveObserver {
    void SetUnpackMaximum(std::int64_t) override {}
    void SetUnpackPosition(std::int64_t) override {}
    void ProcessEvents() override {}
    bool StopRequested() const override { return false; }
  } quiet;
  UnpackRequest request;
  request.kind = PackTypes::packZIP;
  request.archivePath = zip;
  request.entryName = "n.bin";
  Bytes got;
  int blocks = 0;
  UnpackResult r = archives->ReadEntry(
      request,
      [&](const char* p, std::size_t n) {
        got.insert(got.end(), p, p + n);
        return ++blocks > 0;
      },
      quiet);
  EXPECT_TRUE(r.done());
  EXPECT_GT(blocks, 1);
  EXPECT_TRUE(got == data);

  r = archives->ReadEntry(
      request, [](const char*, std::size_t) { return false; }, quiet);
  EXPECT_EQ(r.status, UnpackResult::Status::Stopped);

  request.kind = PackTypes::packRAR;
  r = archives->ReadEntry(
      request, [](const char*, std::size_t) { return true; }, quiet);
  EXPECT_EQ(r.status, UnpackResult::Status::Failed);
}

}  // namespace
}  // namespace cw
