#include "archive/rar_access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "archive_builders.h"
#include "fixtures.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::BuildStoredRar;
using test::Bytes;
using test::RarItem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string Fixture(const std::string& name) {
  return std::string(CW_FIXTURES_DIR) + "/rar/" + name;
}

class RarAccessTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(out); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir / name;
    test::WriteBytes(path, bytes);
    return path;
  }
  std::vector<std::string> OutContents() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out)) {
      names.push_back(std::filesystem::relative(e.path(), out).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The message RarListFiles fails with ("" when it does not fail).
  std::string ListError(const std::string& path, std::vector<std::string>& names) {
    fSizesArray sizes;
    try {
      RarListFiles(path, names, sizes, false);
    } catch (const RarException& e) {
      EXPECT_EQ(names.size(), sizes.size());
      return std::string("raised: ") + e.what();
    }
    EXPECT_EQ(names.size(), sizes.size());
    return {};
  }
  std::string ExtractError(const std::string& path, const std::string& entry) {
    try {
      RarExtractFile(path, entry, out, "");
    } catch (const RarException& e) {
      return e.what();
    }
    return "(no error)";
  }

  test::TempDir dir;
  const std::string out = dir / "out";
};

// A fixture volume put into a set's folder: linked, or on Windows (where links need a privilege)
// copied.
void LinkOrCopy(const std::string& fixture, const std::string& to) {
#ifdef _WIN32
  std::filesystem::copy_file(fixture, to);
#else
  std::filesystem::create_symlink(fixture, to);
#endif
}

TEST_F(RarAccessTest, ListsNamesWithOrWithoutTheirFoldersAndSizes) {
  const std::string path = Write("a.rar", BuildStoredRar({{"roms/a.nds", Bytes(3000, 1)},
                                                          {"game.NDS", Bytes(10, 2)},
                                                          {"roms", {}, 3, 040755, false, true}}));
  std::vector<std::string> names;
  fSizesArray sizes;
  RarListFiles(path, names, sizes, false);
  EXPECT_THAT(names, ElementsAre("roms/a.nds", "game.NDS", "roms"));
  EXPECT_THAT(sizes, ElementsAre(3000, 10, 0));
  names.clear();
  sizes.clear();
  RarListFiles(path, names, sizes, true);
  EXPECT_THAT(names, ElementsAre("a.nds", "game.NDS", "roms"));
}

// Real archives: RAR 3 and 5, Unicode names (read whatever the process's locale), comments (which
// libarchive does not report, so they list normally), and what libarchive cannot read.
TEST_F(RarAccessTest, RealArchivesListAsFarAsTheLibraryReadsThem) {
  CW_SKIP_WITHOUT_FIXTURES();
  const std::string kSolidRefusal = "raised: solid RAR archives are not supported";
  const struct {
    std::string file;
    std::vector<std::string> first;  // the first names listed
    std::string error;
  } cases[] = {
      {"rar3-subdirs.rar",
       {"sub/dir2/file2.txt", "sub/with space/long fn.txt",
        "sub/\xC3\xBC\xC8\xB5\xC4\xA9\xC3\xB6\xE1\xB8\x8B\xC3\xA8/file.txt"},
       ""},
      {"rar5-subdirs.rar", {"sub/dir2/file2.txt"}, ""},
      {"rar5-dups.rar", {"stest1.txt", "stest2.txt"}, ""},
      {"rar3-readonly-win.rar", {"ro_dir/ro_file.txt", "ro_dir"}, ""},
      // Solid RAR 3 archives: this libarchive reads only their first entry; a refusal (none once
      // the library reads them) says why.
      {"rar3-comment-plain.rar", {"file1.txt"}, kSolidRefusal},
      {"unicode.rar",
       {"\xD1\x83\xD0\xB8\xD0\xB8\xD0\xBE\xD0\xBE\xD1\x82\xD0\xB8\xD0\xB2\xD0\xBB.txt"},
       kSolidRefusal},
      {"rar15-comment.rar",
       {},
       "raised: " + Fixture("rar15-comment.rar") + ": archive header broken"},
      // Encrypted headers: nothing can be listed without the password.
      {"rar5-hpsw.rar", {}, "raised: encrypted archive headers"},
      {"rar3-comment-hpsw.rar", {}, "raised: encrypted archive headers"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    const std::string error = ListError(Fixture(c.file), names);
    if (c.error == kSolidRefusal) {
      EXPECT_THAT(error, ::testing::AnyOf("", kSolidRefusal)) << c.file;
    } else {
      EXPECT_EQ(error, c.error) << c.file;
    }
    ASSERT_GE(names.size(), c.first.size()) << c.file;
    names.resize(c.first.size());
    EXPECT_EQ(names, c.first) << c.file;
  }
}

TEST_F(RarAccessTest, ArchivesThatCannotBeOpenedCarryTheirTexts) {
  CW_SKIP_WITHOUT_FIXTURES();
  const std::string missing = dir / "missing.rar";
  const std::string text = Write("text.rar", Bytes(100, 'x'));
  const std::string empty = Write("empty.rar", {});
  const std::string zip = std::string(CW_FIXTURES_DIR) + "/zip/src.zip";
  std::vector<std::string> names;
  EXPECT_EQ(ListError(missing, names), "raised: Cannot open " + missing);
  EXPECT_EQ(ListError(text, names), "raised: " + text + " is not RAR archive");
  EXPECT_EQ(ListError(empty, names), "raised: " + empty + " is not RAR archive");
  EXPECT_EQ(ListError(zip, names), "raised: " + zip + " is not RAR archive");
  EXPECT_EQ(ExtractError(missing, "a.nds"), "Cannot open " + missing);
  EXPECT_THAT(names, IsEmpty());
}

TEST_F(RarAccessTest, ExtractsTheFirstEntryWithTheNameWithoutFolders) {
  const Bytes a1 = test::NoiseBytes(3 << 20, 1);
  const std::string path = Write(
      "a.rar",
      BuildStoredRar({{"roms/a.nds", a1}, {"other/a.nds", Bytes(50, 2)}, {"b.gba", Bytes(70, 3)}}));
  test::WriteBytes(out + "/a.nds", Bytes(10, 9));
  std::int64_t reported = 0;
  EXPECT_TRUE(RarExtractFile(path, "a.nds", out, "", [&](std::int64_t n) { reported += n; }));
  EXPECT_EQ(test::ReadBytes(out + "/a.nds"), a1);  // replaced
  EXPECT_EQ(reported, static_cast<std::int64_t>(a1.size()));

  EXPECT_FALSE(RarExtractFile(path, "A.NDS", out, ""));
  EXPECT_FALSE(RarExtractFile(path, "roms/a.nds", out, ""));
  EXPECT_TRUE(RarExtractFile(path, "b.gba", out, "renamed.gba"));
  EXPECT_EQ(test::ReadBytes(out + "/renamed.gba"), Bytes(70, 3));
  EXPECT_THAT(OutContents(), ElementsAre("a.nds", "renamed.gba"));
}

// A name stored without its Unicode form is taken in the 8-bit code page, for listing and
// extracting alike.
TEST_F(RarAccessTest, EightBitNamesAreTakenInTheCodePage) {
  const std::string path = Write("n.rar", BuildStoredRar({{"caf\xE9.nds", Bytes(10, 1)}}));
  std::vector<std::string> names;
  fSizesArray sizes;
  RarListFiles(path, names, sizes, true);
  EXPECT_THAT(names, ElementsAre("caf\xC3\xA9.nds"));
  EXPECT_TRUE(RarExtractFile(path, "caf\xC3\xA9.nds", out, ""));
  EXPECT_THAT(OutContents(), ElementsAre("caf\xC3\xA9.nds"));
}

// A folder is listed like a file, and extracting it makes the folder.
TEST_F(RarAccessTest, FolderEntriesAreExtractedAsFolders) {
  const std::string path = Write(
      "d.rar",
      BuildStoredRar({{"sub/dir.nds", {}, 3, 040755, false, true}, {"dir.nds", Bytes(10, 1)}}));
  EXPECT_TRUE(RarExtractFile(path, "dir.nds", out, ""));
  EXPECT_TRUE(std::filesystem::is_directory(out + "/dir.nds"));
  EXPECT_THAT(OutContents(), ElementsAre("dir.nds"));
}

TEST_F(RarAccessTest, EncryptedEntriesAreNeverWritten) {
  CW_SKIP_WITHOUT_FIXTURES();
  const std::string built =
      Write("e.rar", BuildStoredRar({{"secret.nds", Bytes(100, 1), 3, 0100644, true}}));
  const struct {
    std::string path, entry;
  } cases[] = {
      {built, "secret.nds"},
      {Fixture("rar3-comment-psw.rar"), "file1.txt"},
      // RAR 5: libarchive does not flag these; the stored one would come out still encrypted.
      {Fixture("rar5-psw.rar"), "stest1.txt"},
      {Fixture("rar5-psw.rar"), "stest2.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractError(c.path, c.entry), "Encrypted file: " + c.entry) << c.path;
  }
  EXPECT_FALSE(Rar5EntryIsEncrypted(Fixture("rar5-crc.rar"), 0));
  EXPECT_THAT(OutContents(), IsEmpty());
}

TEST_F(RarAccessTest, LinksAndHostileNamesNeverWriteOutsideTheFolder) {
  CW_SKIP_WITHOUT_FIXTURES();
  const std::string built =
      Write("h.rar", BuildStoredRar({{"game.nds", test::Bytes{'/', 'e', 't', 'c'}, 3, 0120777},
                                     {"../../evil.nds", Bytes(20, 5)},
                                     {"..\\..\\win.nds", Bytes(30, 6), 2, 0x20}}));
  EXPECT_FALSE(RarExtractFile(built, "game.nds", out, ""));  // a link is not a file
  EXPECT_TRUE(RarExtractFile(built, "evil.nds", out, ""));
  EXPECT_TRUE(RarExtractFile(built, "win.nds", out, ""));
  // The fixture's entry "up" links to ".." and "up/pwned.txt" would follow it.
  const std::string evil = Fixture("rar5-evil-symlink-traversal.rar");
  EXPECT_FALSE(RarExtractFile(evil, "up", out, ""));
  EXPECT_TRUE(RarExtractFile(evil, "pwned.txt", out, ""));
  EXPECT_THAT(OutContents(), ElementsAre("evil.nds", "pwned.txt", "win.nds"));
  std::vector<std::string> beside;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    beside.push_back(e.path().filename().string());
  }
  std::sort(beside.begin(), beside.end());
  EXPECT_THAT(beside, ElementsAre("h.rar", "out"));
}

// A cut-off download ends the listing quietly at the entry whose data runs past the end; a header
// that is there but damaged is "File header broken", also when it is the first one.
TEST_F(RarAccessTest, CutOffAndDamagedArchivesEndAsTheirHeadersSay) {
  const Bytes full = BuildStoredRar({{"a.nds", test::NoiseBytes(5000, 1)},
                                     {"b.nds", test::NoiseBytes(3000, 2)},
                                     {"c.gba", Bytes(100, 3)}});
  // The signature (7 bytes), the main header (13), then each entry's header (32 + name) and data.
  const std::size_t mainEnd = 20, bStart = mainEnd + 37 + 5000;
  const auto cut = [&](std::size_t size) { return Bytes(full.begin(), full.begin() + size); };
  const auto flipped = [&](std::size_t at) {
    Bytes b = full;
    b[at] ^= 0x01;
    return b;
  };
  const struct {
    const char* what;
    Bytes bytes;
    std::vector<std::string> listed;
    std::string error;
  } cases[] = {
      {"cut inside the data of a", cut(mainEnd + 37 + 100), {"a.nds"}, ""},
      {"cut inside the data of b", cut(bStart + 37 + 10), {"a.nds", "b.nds"}, ""},
      {"cut right after the main header", cut(mainEnd), {}, ""},
      {"cut inside the first file header", cut(mainEnd + 20), {}, "raised: File header broken"},
      {"first file name damaged", flipped(mainEnd + 33), {}, "raised: File header broken"},
      {"second file name damaged", flipped(bStart + 33), {"a.nds"}, "raised: File header broken"},
  };
  for (const auto& c : cases) {
    const std::string path = Write("cut.rar", c.bytes);
    std::vector<std::string> names;
    EXPECT_EQ(ListError(path, names), c.error) << c.what;
    std::for_each(names.begin(), names.end(),
                  [](std::string& n) { n = n.substr(n.rfind('/') + 1); });
    EXPECT_EQ(names, c.listed) << c.what;
    // Looking for an entry beyond the cut finds nothing.
    const std::string extractError = c.error.empty() ? "(no error)" : c.error.substr(8);
    EXPECT_EQ(ExtractError(path, "c.gba"), extractError) << c.what;
  }
  const std::string path = Write("damaged-main.rar", flipped(12));
  std::vector<std::string> names;
  EXPECT_EQ(ListError(path, names), "raised: " + path + ": archive header broken");
  EXPECT_THAT(OutContents(), IsEmpty());
}

// Stored data passes libarchive unchecked in RAR 4 and RAR5 alike: its CRC-32 is checked here.
TEST_F(RarAccessTest, DamagedDataFailsWithoutLeavingAFile) {
  const Bytes data = test::NoiseBytes(70000, 21);
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"RAR 4", BuildStoredRar({{"a.nds", data}})},
      {"RAR5", test::BuildStoredRar5({{"a.nds", data}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string good = Write("good.rar", c.bytes);
    ASSERT_TRUE(RarExtractFile(good, "a.nds", out, ""));
    EXPECT_EQ(test::ReadBytes(out + "/a.nds"), data);
    std::filesystem::remove(out + "/a.nds");

    Bytes bytes = c.bytes;
    bytes[bytes.size() - 5000] ^= 0x55;  // inside the data
    EXPECT_THROW(RarExtractFile(Write("crc.rar", bytes), "a.nds", out, ""), RarDamagedEntry);
    EXPECT_EQ(ExtractError(Write("crc.rar", bytes), "a.nds"), "CRC error");
    EXPECT_THAT(OutContents(), IsEmpty());
  }
}

// A RAR5 entry may record a BLAKE2sp hash of its data (beside its CRC-32 or instead of it): the
// data must match it. The hash below was computed by an implementation of BLAKE2sp of its own.
TEST_F(RarAccessTest, Blake2spIsCheckedWhereTheHeaderRecordsIt) {
  Bytes data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const Bytes hash = {0xf9, 0x70, 0x12, 0x3b, 0xbb, 0xae, 0x32, 0x54, 0x34, 0xca, 0x91,
                      0x7f, 0x79, 0xd3, 0x72, 0x4c, 0xe9, 0x5d, 0x10, 0x74, 0xf8, 0xce,
                      0x94, 0xc9, 0x03, 0x8a, 0x70, 0xab, 0x68, 0xdd, 0x41, 0x9d};
  Bytes wrongHash = hash;
  wrongHash[31] ^= 0x01;
  Bytes altered = data;
  altered[500] ^= 0x01;
  const struct {
    const char* what;
    test::Rar5Item item;
    bool damaged;
  } cases[] = {
      {"BLAKE2sp only, matching", {"a.nds", data, false, {}, hash}, false},
      {"BLAKE2sp and CRC-32, matching", {"a.nds", data, true, {}, hash}, false},
      {"BLAKE2sp only, data changed", {"a.nds", altered, false, {}, hash}, true},
      {"CRC-32 matching, BLAKE2sp not", {"a.nds", data, true, {}, wrongHash}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("b.rar", test::BuildStoredRar5Items({c.item}));
    if (c.damaged) {
      EXPECT_THROW(RarExtractFile(path, "a.nds", out, ""), RarDamagedEntry);
      EXPECT_THAT(OutContents(), IsEmpty());
    } else {
      ASSERT_TRUE(RarExtractFile(path, "a.nds", out, ""));
      EXPECT_EQ(test::ReadBytes(out + "/a.nds"), data);
      std::filesystem::remove(out + "/a.nds");
    }
  }
}

// Data shorter than the header lists is damaged, whatever its CRC-32 says; so is an entry whose
// volume set lacks its last volume.
TEST_F(RarAccessTest, DataShorterThanListedIsDamaged) {
  CW_SKIP_WITHOUT_FIXTURES();
  const Bytes data = test::NoiseBytes(5000, 31);
  RarItem rar4{"a.nds", data};
  rar4.recordedSize = 6000;
  const std::string set = dir / "set";
  std::filesystem::create_directory(set);
  for (int part : {1, 2}) {
    LinkOrCopy(Fixture("rar5-vols.part" + std::to_string(part) + ".rar"),
               set + "/v.part" + std::to_string(part) + ".rar");
  }
  const struct {
    const char* what;
    std::string path, entry;
  } cases[] = {
      {"RAR 4 with the CRC-32 of the short data", Write("4.rar", BuildStoredRar({rar4})), "a.nds"},
      {"RAR5 with the CRC-32 of the short data",
       Write("5.rar", test::BuildStoredRar5Items({{"a.nds", data, true, 6000}})), "a.nds"},
      {"RAR5 without a CRC-32",
       Write("5n.rar", test::BuildStoredRar5Items({{"a.nds", data, false, 6000}})), "a.nds"},
      {"RAR5 set without its last volume", set + "/v.part1.rar", "bigfile.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(RarExtractFile(c.path, c.entry, out, ""), RarDamagedEntry) << c.what;
    EXPECT_THAT(OutContents(), IsEmpty()) << c.what;
  }
  // The whole set unpacks, checked against the CRC-32 its last part records.
  LinkOrCopy(Fixture("rar5-vols.part3.rar"), set + "/v.part3.rar");
  ASSERT_TRUE(RarExtractFile(set + "/v.part1.rar", "bigfile.txt", out, ""));
  EXPECT_EQ(std::filesystem::file_size(out + "/bigfile.txt"), 205000u);
}

}  // namespace
}  // namespace cw
