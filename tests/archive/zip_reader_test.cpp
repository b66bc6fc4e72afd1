#include "archive/zip_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>

#include "archive_builders.h"
#include "core/base/text_util.h"
#include "fixtures.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::BuildZip;
using test::Bytes;
using test::ZipItem;
using ::testing::ElementsAre;

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

class ZipReaderTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir / name;
    test::WriteBytes(path, bytes);
    return path;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : zip.Entries()) names.push_back(zip.GetUnicodeFilename(e));
    return names;
  }

  test::TempDir dir;
  TKAZip zip;
};

TEST_F(ZipReaderTest, ListsEntriesInCentralDirectoryOrderWithFoldersAndSizes) {
  const std::string path = Write(
      "a.zip", BuildZip({{"game.NDS", Bytes(1000, 0xFF)},
                         {"sub/b.gba", test::NoiseBytes(300), 0},
                         {"sub/", {}, 0, 0, 0x10},
                         {"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 \xC3\xA9.nds", Bytes(5, 1)}}));
  zip.Open(path);
  EXPECT_THAT(Names(), ElementsAre("game.NDS", "sub/b.gba", "sub/",
                                   "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 \xC3\xA9.nds"));
  EXPECT_EQ(zip.Entries()[0].SizeUncompressed(), 1000u);
  EXPECT_EQ(zip.Entries()[1].SizeUncompressed(), 300u);
  EXPECT_TRUE(zip.Entries()[2].FIsFolder);
  zip.Close();
  EXPECT_TRUE(zip.Entries().empty());
}

TEST(Utf8NamesTest, IllFormedBytesBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string stored, shown;
  } cases[] = {
      {"caf\xC3\xA9.nds", "caf\xC3\xA9.nds"},
      {"caf\xE9.nds", "caf" + r + ".nds"},               // Latin-1 byte
      {"\xFF\xFE.nds", r + r + ".nds"},                  // never valid
      {"\xE3\x81.nds", r + ".nds"},                      // cut-off sequence: one replacement
      {"\xC0\xAF.nds", r + r + ".nds"},                  // overlong
      {"\xED\xA0\x80.nds", r + r + r + ".nds"},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},               // above U+10FFFF
      {"\xF0\x9F\x8E\xAE.gba", "\xF0\x9F\x8E\xAE.gba"},  // four-byte character
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(SanitizeUtf8(c.stored), c.shown) << c.stored;
}

// The end record is searched in windows behind the end of the file; a record further back is not
// found and the local headers are scanned instead.
TEST_F(ZipReaderTest, EndRecordIsSearchedOnlyWithinItsWindows) {
  const struct {
    std::size_t fileSize, commentLength;
    bool found;
  } cases[] = {
      {200, 80, true},       // small files are searched whole
      {600, 256, true},      // record at size - 278
      {600, 257, false},     // one byte further back, beyond the 256-byte window
      {2000, 1280, true},    // record at size - 1302
      {2000, 1281, false},   // beyond the 1 KiB window
      {70000, 65535, true},  // the longest comment, in an archive of 64 KiB and more
  };
  for (const auto& c : cases) {
    const std::size_t dataSize = c.fileSize - 108 - c.commentLength;
    const Bytes bytes =
        BuildZip({{"a.nds", Bytes(dataSize, 0x41), 0}}, std::string(c.commentLength, 'c'));
    ASSERT_EQ(bytes.size(), c.fileSize);
    zip.Open(Write("w.zip", bytes));
    EXPECT_EQ(zip.HasCentralDirectory(), c.found) << c.fileSize << " " << c.commentLength;
    EXPECT_THAT(Names(), ElementsAre("a.nds"));
  }
}

TEST_F(ZipReaderTest, SignatureInsideTheCommentIsTakenForTheEndRecord) {
  const std::string fake = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  zip.Open(Write("c.zip", BuildZip({{"a.nds", Bytes(10, 1)}}, fake)));
  EXPECT_TRUE(zip.Entries().empty());
}

TEST_F(ZipReaderTest, CutOffArchiveListsEntriesWhoseLocalHeaderIsComplete) {
  const Bytes full = BuildZip({{"one.nds", test::NoiseBytes(4000)},
                               {"two.gba", Bytes(3000, 0xFF), 0, 0, 0x20, true},
                               {"three.3ds", Bytes(100, 7), 0, 0, 0x20, true},
                               {"four.nds", Bytes(100, 8)}});
  // Cut inside the fourth local header: the first three stay listed.
  std::size_t fourth = 0;
  for (std::size_t i = full.size() - 4; i > 0; --i) {
    if (full[i] == 'P' && full[i + 1] == 'K' && full[i + 2] == 3 && full[i + 3] == 4) {
      fourth = i;
      break;
    }
  }
  ASSERT_GT(fourth, 0u);
  const std::string path = Write("cut.zip", Bytes(full.begin(), full.begin() + fourth + 20));
  zip.Open(path);
  EXPECT_THAT(Names(), ElementsAre("one.nds", "two.gba", "three.3ds"));
  EXPECT_EQ(zip.Entries()[1].SizeUncompressed(), 3000u);  // from its data descriptor

  ASSERT_TRUE(zip.SaveToFile(zip.Entries()[1], dir / "two.gba"));
  EXPECT_EQ(test::ReadBytes(dir / "two.gba"), Bytes(3000, 0xFF));

  // Cut inside the first entry's data: it is listed, but its data cannot be read whole.
  zip.Open(Write("cut.zip", Bytes(full.begin(), full.begin() + 30 + 7 + 1000)));
  ASSERT_THAT(Names(), ElementsAre("one.nds"));
  EXPECT_THROW(zip.SaveToFile(zip.Entries()[0], dir / "one.nds"), ZipError);
  EXPECT_FALSE(std::filesystem::exists(dir / "one.nds"));
}

TEST_F(ZipReaderTest, FilesThatAreNoZipOpenWithoutEntries) {
  CW_SKIP_WITHOUT_FIXTURES();
  const std::string fixtures = CW_FIXTURES_DIR;
  for (const std::string& path :
       {fixtures + "/rar/rar5-crc.rar", fixtures + "/7z/copy.7z", Write("empty.zip", {}),
        Write("text.zip", Text("just some text, no archive at all\n"))}) {
    EXPECT_NO_THROW(zip.Open(path)) << path;
    EXPECT_TRUE(zip.Entries().empty()) << path;
  }
  try {
    zip.Open(dir / "missing.zip");
    FAIL() << "no error for a missing archive";
  } catch (const ZipError& e) {
    EXPECT_EQ(std::string(e.what()), "File \"" + (dir / "missing.zip") + "\" not found!");
  }
}

TEST_F(ZipReaderTest, RealArchiveListsAndUnpacks) {
  CW_SKIP_WITHOUT_FIXTURES();
  zip.Open(std::string(CW_FIXTURES_DIR) + "/zip/src.zip");
  ASSERT_FALSE(zip.Entries().empty());
  for (const auto& e : zip.Entries()) {
    if (e.FIsFolder) continue;
    const std::string target = dir / "out.bin";
    ASSERT_TRUE(zip.SaveToFile(e, target)) << zip.GetUnicodeFilename(e);
    EXPECT_EQ(std::filesystem::file_size(target), e.SizeUncompressed());
  }
}

TEST_F(ZipReaderTest, UnpacksStoredDeflatedAndEmptyEntriesReplacingExistingFiles) {
  const Bytes big = test::NoiseBytes(3 << 20);
  const std::string path = Write("a.zip", BuildZip({{"big.nds", big},
                                                    {"stored.gba", Bytes(2500000, 0xFF), 0},
                                                    {"empty.nds", {}, 0},
                                                    {"ro.gba", Bytes(64, 3), 8, 0, 0x21}}));
  const std::string out = dir / "out";
  std::filesystem::create_directory(out);
  test::WriteBytes(out + "/big.nds", Text("old contents"));

  std::vector<std::int64_t> progress;
  zip.OnDecompressFile = [&](std::int64_t current, std::int64_t total) {
    if (total == static_cast<std::int64_t>(big.size())) progress.push_back(current);
  };
  zip.Open(path);
  for (const auto& e : zip.Entries()) {
    ASSERT_TRUE(zip.SaveToFile(e, out + "/" + zip.GetUnicodeFilename(e)));
  }
  EXPECT_EQ(test::ReadBytes(out + "/big.nds"), big);
  EXPECT_EQ(test::ReadBytes(out + "/stored.gba"), Bytes(2500000, 0xFF));
  EXPECT_EQ(std::filesystem::file_size(out + "/empty.nds"), 0u);
  // One report for each 64 KiB of deflated input, counting up.
  EXPECT_GE(progress.size(), 40u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // The image is cut right after: an entry's read-only attribute does not come along.
  namespace fs = std::filesystem;
  EXPECT_NE(fs::status(out + "/ro.gba").permissions() & fs::perms::owner_write, fs::perms::none)
      << "read-only entry";
  EXPECT_NE(fs::status(out + "/big.nds").permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_THAT(test::FolderNames(out), ElementsAre("big.nds", "empty.nds", "ro.gba", "stored.gba"));
}

// The progress reports of a deflated entry as the plain way of inflating it gives them: the raw
// data behind a two-byte zlib header, read in 64 KiB blocks, inflated into one buffer of the
// recorded size, with a report of the bytes inflated so far after each block read.
std::vector<std::int64_t> ReferenceProgress(const Bytes& raw, std::size_t size) {
  Bytes stream = {0x78, 0x9C};
  stream.insert(stream.end(), raw.begin(), raw.end());
  z_stream zs{};
  EXPECT_EQ(inflateInit(&zs), Z_OK);
  Bytes out(size);
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  std::vector<std::int64_t> reports;
  std::size_t at = 0;
  while (zs.avail_out > 0) {
    if (zs.avail_in == 0) {
      const std::size_t n = std::min<std::size_t>(65536, stream.size() - at);
      if (n == 0) break;
      zs.next_in = stream.data() + at;
      zs.avail_in = static_cast<uInt>(n);
      at += n;
      reports.push_back(static_cast<std::int64_t>(zs.total_out));
    }
    if (inflate(&zs, Z_NO_FLUSH) < 0) break;
  }
  inflateEnd(&zs);
  return reports;
}

TEST_F(ZipReaderTest, DeflatedEntriesReportProgressPerBlockOfTheirStream) {
  Bytes padded = test::NoiseBytes(1 << 20, 7);
  padded.resize(40 << 20, 0xFF);  // filler inflates many MiB out of one block
  const Bytes tail = test::NoiseBytes(1 << 20, 8);
  padded.insert(padded.end(), tail.begin(), tail.end());
  const Bytes noise = test::NoiseBytes(3 << 20, 9);
  zip.Open(Write("p.zip", BuildZip({{"noise.nds", noise}, {"padded.gba", padded}})));
  const Bytes* const entries[] = {&noise, &padded};
  for (std::size_t index = 0; index < 2; ++index) {
    const Bytes* data = entries[index];
    std::vector<std::int64_t> reports;
    zip.OnDecompressFile = [&](std::int64_t current, std::int64_t total) {
      EXPECT_EQ(total, static_cast<std::int64_t>(data->size()));
      reports.push_back(current);
    };
    ASSERT_TRUE(zip.SaveToFile(zip.Entries()[index], dir / "out.bin"));
    EXPECT_EQ(reports, ReferenceProgress(test::RawDeflate(*data), data->size())) << index;
  }
}

// Failures never leave a file under the target's name, nor a temporary file beside it.
TEST_F(ZipReaderTest, RefusedAndBrokenEntriesLeaveNoFile) {
  ZipItem corrupt{"corrupt.nds", test::NoiseBytes(5000)};
  corrupt.packed = test::RawDeflate(corrupt.data);
  (*corrupt.packed)[0] = 0xFF;  // an invalid block type
  const std::string path =
      Write("bad.zip", BuildZip({{"secret.nds", Bytes(100, 1), 8, 0x01},  // encrypted
                                 {"m9.nds", Bytes(100, 2), 9},            // Deflate64
                                 {"longer.nds", Bytes(5000, 3), 8, 0, 0x20, false, 4000},
                                 {"shorter.nds", Bytes(5000, 4), 8, 0, 0x20, false, 6000},
                                 {"stored.nds", Bytes(100, 5), 0, 0, 0x20, false, 200},
                                 corrupt}));
  const std::string out = dir / "out";
  std::filesystem::create_directory(out);
  zip.Open(path);
  const auto& e = zip.Entries();
  ASSERT_EQ(e.size(), 6u);
  const auto refused = [&](std::size_t i, const std::string& message) {
    try {
      zip.SaveToFile(e[i], out + "/x.nds");
      ADD_FAILURE() << "no error for entry " << i;
    } catch (const ZipError& err) {
      EXPECT_EQ(std::string(err.what()), message);
    }
  };
  refused(0, "Cannot process this file: secret.nds ");
  refused(1, "Cannot process this file: m9.nds ");
  // Data that is not as long as recorded is a damaged entry.
  EXPECT_THROW(zip.SaveToFile(e[2], out + "/x.nds"), ZipDamagedEntry);  // inflates to more
  EXPECT_THROW(zip.SaveToFile(e[3], out + "/x.nds"), ZipDamagedEntry);  // inflates to less
  EXPECT_THROW(zip.SaveToFile(e[4], out + "/x.nds"), ZipDamagedEntry);  // stored data too short
  EXPECT_THROW(zip.SaveToFile(e[5], out + "/x.nds"), ZipError);         // zlib reports an error
  EXPECT_TRUE(test::FolderNames(out).empty());

  // A failed unpack leaves a file already there as it was.
  test::WriteBytes(out + "/x.nds", Text("keep"));
  EXPECT_THROW(zip.SaveToFile(e[2], out + "/x.nds"), ZipDamagedEntry);
  EXPECT_EQ(test::ReadBytes(out + "/x.nds"), Text("keep"));
}

TEST_F(ZipReaderTest, MissingLocalHeaderWritesNothing) {
  Bytes bytes = BuildZip({{"a.nds", Bytes(100, 1)}});
  bytes[2] = 'X';  // the local header's signature
  zip.Open(Write("a.zip", bytes));
  ASSERT_EQ(zip.Entries().size(), 1u);
  EXPECT_FALSE(zip.SaveToFile(zip.Entries()[0], dir / "a.nds"));
  EXPECT_FALSE(std::filesystem::exists(dir / "a.nds"));
}

TEST_F(ZipReaderTest, UnreadableCentralDirectoryMeansNoArchive) {
  Bytes bytes = BuildZip({{"a.nds", Bytes(100, 1)}, {"b.nds", Bytes(100, 2)}});
  // The end record claims more entries than the directory holds.
  bytes[bytes.size() - 22 + 8] = 50;
  zip.Open(Write("a.zip", bytes));
  EXPECT_TRUE(zip.Entries().empty());
}

}  // namespace
}  // namespace cw
