#include "archive/seven_zip_access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "archive_builders.h"
#include "fixtures.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::Bytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

std::string Fixture(const std::string& name) {
  return std::string(CW_FIXTURES_DIR) + "/7z/" + name;
}

class SevenZipTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(out); }

  // Builds `name` (one solid LZMA block) from files given by their path inside the archive, in
  // the order given.
  std::string Make(const std::string& name, const std::vector<test::ArchiveFile>& files) {
    const std::string archive = dir / name;
    test::WriteBytes(archive, test::Build7z(files));
    return archive;
  }
  std::vector<std::string> OutContents() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out)) {
      names.push_back(std::filesystem::relative(e.path(), out).string());
    }
    return names;
  }

  test::TempDir dir;
  const std::string out = dir / "out";
  TSevenZip sz;
};

TEST_F(SevenZipTest, ListsEveryItemWithItsPathSizeAndKind) {
  sz.SZFileName = Make(
      "a.7z",
      {test::ArchiveFile::Folder("roms"), {"roms/a.nds", Bytes(3000, 1)}, {"b.gba", Bytes(20, 2)}});
  std::map<std::string, std::pair<std::int64_t, bool>> items;
  std::vector<int> indexes;
  sz.OnListfile = [&](const SevenZipItem& item) {
    items[item.Filename] = {item.FileSizeU, item.IsFolder};
    indexes.push_back(item.Fileindex);
  };
  EXPECT_EQ(sz.List(), 3);
  EXPECT_EQ(items["roms/a.nds"], std::make_pair(std::int64_t{3000}, false));
  EXPECT_EQ(items["b.gba"], std::make_pair(std::int64_t{20}, false));
  EXPECT_EQ(items["roms"], std::make_pair(std::int64_t{0}, true));
  EXPECT_THAT(indexes, ElementsAre(0, 1, 2));
}

TEST_F(SevenZipTest, UnreadableArchivesListNothing) {
  CW_SKIP_WITHOUT_FIXTURES();
  const std::string empty = dir / "empty.7z";
  const std::string text = dir / "text.7z";
  test::WriteBytes(empty, {});
  test::WriteBytes(text, Bytes(200, 'x'));
  for (const std::string& path :
       {empty, text, dir / "missing.7z", Fixture("filename_encryption.7z"),
        Fixture("archive.7z.001"), std::string(CW_FIXTURES_DIR) + "/zip/src.zip"}) {
    int events = 0;
    sz.SZFileName = path;
    sz.OnListfile = [&](const SevenZipItem&) { ++events; };
    EXPECT_EQ(sz.List(), -1) << path;
    EXPECT_EQ(events, 0) << path;
    EXPECT_EQ(sz.Extract(0, out + "/x"), TSevenZip::kCannotExtract) << path;
  }
  sz.SZFileName = Fixture("umlaut-solid.7z");
  std::vector<std::string> names;
  sz.OnListfile = [&](const SevenZipItem& item) { names.push_back(item.Filename); };
  EXPECT_EQ(sz.List(), 1);
  EXPECT_THAT(names, ElementsAre("t\xC3\xA4st.txt"));
  // ... and found by that name.
  EXPECT_EQ(sz.Extract(sz.GetIndexByBaseName("t\xC3\xA4st.txt"), out + "/x"), 0);
}

TEST_F(SevenZipTest, FindsItemsByWholePathOrByNameWithoutFolders) {
  sz.SZFileName = Make("f.7z", {{"x/Game.nds", Bytes(10, 1)},
                                {"y/game.nds", Bytes(10, 2)},
                                {"roms/a.nds", Bytes(10, 3)},
                                {"b.gba", Bytes(10, 4)}});
  std::map<std::string, int> index;
  sz.OnListfile = [&](const SevenZipItem& item) { index[item.Filename] = item.Fileindex; };
  sz.List();
  EXPECT_EQ(sz.GetIndexByFilename("B.GBA"), index["b.gba"]);
  EXPECT_EQ(sz.GetIndexByFilename("ROMS/A.nds"), index["roms/a.nds"]);
  EXPECT_EQ(sz.GetIndexByFilename("a.nds"), -1);
  EXPECT_EQ(sz.GetIndexByBaseName("a.nds"), index["roms/a.nds"]);
  EXPECT_EQ(sz.GetIndexByBaseName("A.NDS"), index["roms/a.nds"]);
  // The exact spelling wins over an earlier one that differs in letter case.
  const int first = std::min(index["x/Game.nds"], index["y/game.nds"]);
  const int second = std::max(index["x/Game.nds"], index["y/game.nds"]);
  const std::string firstName = first == index["x/Game.nds"] ? "Game.nds" : "game.nds";
  const std::string secondName = firstName == "Game.nds" ? "game.nds" : "Game.nds";
  EXPECT_EQ(sz.GetIndexByBaseName(secondName), second);
  EXPECT_EQ(sz.GetIndexByBaseName("GAME.NDS"), first);
  EXPECT_EQ(sz.GetIndexByBaseName("roms"), -1);
}

TEST_F(SevenZipTest, ExtractsReplacingAnExistingFileAndReportsProgress) {
  const Bytes big = test::NoiseBytes(5 << 20);
  const Bytes other = test::NoiseBytes(1 << 20, 99);
  sz.SZFileName = Make("e.7z", {{"sub/big.nds", big}, {"other.nds", other}});
  test::WriteBytes(out + "/big.nds", Bytes(3, 3));
  std::int64_t maximum = 0;
  std::vector<std::int64_t> positions;
  sz.OnPreProgress = [&](std::int64_t m) { maximum = m; };
  sz.OnProgress = [&](std::int64_t p) { positions.push_back(p); };
  ASSERT_EQ(sz.Extract(sz.GetIndexByBaseName("big.nds"), out + "/big.nds"), 0);
  EXPECT_EQ(test::ReadBytes(out + "/big.nds"), big);
  EXPECT_EQ(maximum, static_cast<std::int64_t>(big.size()));
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.back(), static_cast<std::int64_t>(big.size()));
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  // One item follows the other in a solid block, and both are multiples of 64 KiB long, which
  // libarchive 3.6 stumbles over when it skips such an item.
  ASSERT_EQ(sz.Extract(sz.GetIndexByBaseName("other.nds"), out + "/other.nds"), 0);
  EXPECT_EQ(test::ReadBytes(out + "/other.nds"), other);
  EXPECT_THAT(OutContents(), UnorderedElementsAre("big.nds", "other.nds"));
}

// In a solid block the items before the wanted one are unpacked to get to it, which can take long;
// a stop asked for meanwhile ends the extraction there, before any of the wanted item is written,
// and a file already at the target stays as it was.
TEST_F(SevenZipTest, StopIsSeenWhileTheItemsBeforeTheWantedOneArePassedOver) {
  Bytes first;
  for (int i = 0; i < 256; ++i) {  // 8 MiB that packs well: little to read, much to unpack
    const Bytes word = test::NoiseBytes(32 * 1024, i % 7);
    first.insert(first.end(), word.begin(), word.end());
  }
  sz.SZFileName = Make("solid.7z", {{"first.nds", first}, {"wanted.nds", Bytes(1000, 5)}});
  const int index = sz.GetIndexByBaseName("wanted.nds");
  test::WriteBytes(out + "/wanted.nds", Bytes(3, 3));
  bool reached = false;  // the wanted item's data is about to be read
  int asked = 0;
  int progress = 0;
  sz.OnPreProgress = [&](std::int64_t) { reached = true; };
  sz.OnProgress = [&](std::int64_t) { ++progress; };
  sz.KeepGoing = [&] {
    ++asked;
    return !reached;
  };
  EXPECT_EQ(sz.Extract(index, out + "/wanted.nds"), TSevenZip::kStopped);
  EXPECT_GT(asked, 0);
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(test::ReadBytes(out + "/wanted.nds"), Bytes(3, 3));
  EXPECT_THAT(OutContents(), ElementsAre("wanted.nds"));

  sz.KeepGoing = [] { return true; };  // and with no stop it unpacks as before
  ASSERT_EQ(sz.Extract(index, out + "/wanted.nds"), 0);
  EXPECT_EQ(test::ReadBytes(out + "/wanted.nds"), Bytes(1000, 5));
}

TEST_F(SevenZipTest, EncryptedDamagedAndLinkItemsLeaveNoFile) {
  CW_SKIP_WITHOUT_FIXTURES();
  struct Case {
    std::string archive, name;
    int result;
  };
  std::vector<Case> cases = {
      {Make("l.7z", {test::ArchiveFile::Link("link.nds", "/etc")}), "link.nds",
       TSevenZip::kCannotExtract},
      {Fixture("encrypted_1.7z"), "test1.txt", TSevenZip::kEncrypted},
      {Fixture("crc_corrupted.7z"), "setup.py", TSevenZip::kDamaged},
      {Fixture("data_corrupted.7z"), "py7zr", TSevenZip::kDamaged},  // cannot be decoded
      {Fixture("zstd.7z"), "setup.cfg", TSevenZip::kFailed},         // a method libarchive lacks
  };
#ifndef _WIN32
  // libarchive writes no encrypted 7z archive: the 7z tool makes this one (Windows has none here).
  const std::string staging = dir / "staging-p";
  test::WriteBytes(staging + "/secret.nds", Bytes(100, 1));
  const std::string locked = dir / "p.7z";
  ASSERT_EQ(test::Run("cd " + test::Quote(staging) + " && 7z a -bd -psecret " +
                      test::Quote(locked) + " secret.nds"),
            0);
  cases.push_back({locked, "secret.nds", TSevenZip::kEncrypted});
#endif
  for (const auto& c : cases) {
    sz.SZFileName = c.archive;
    int index = sz.GetIndexByBaseName(c.name);
    if (c.result == TSevenZip::kCannotExtract) {
      EXPECT_EQ(index, -1) << c.name;
      index = 0;
    }
    EXPECT_EQ(sz.Extract(index, out + "/" + c.name), c.result) << c.archive << " " << c.name;
  }
  EXPECT_THAT(OutContents(), IsEmpty());
}

}  // namespace
}  // namespace cw
