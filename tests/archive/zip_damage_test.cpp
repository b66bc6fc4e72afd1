// The ZIP reader against damaged and hostile archives, and against ZIP64 archives: data that fails
// its CRC-32, entries whose sizes were lost, entries that share their data, 64-bit sizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/zip_reader.h"
#include "archive_builders.h"
#include "core/base/byte_order.h"
#include "image_builder.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::BuildZip;
using test::Bytes;
using test::ZipItem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::uint32_t Le32At(const Bytes& b, std::size_t at) {
  return LoadLe32(b.data() + at);
}

class ZipDamageTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(out); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir / name;
    test::WriteBytes(path, bytes);
    return path;
  }

  test::TempDir dir;
  const std::string out = dir / "out";
  TKAZip zip;
};

// Data that no longer matches its CRC-32 is never unpacked, stored or deflated, whether the CRC
// comes from the central directory or (without one) from a data descriptor.
TEST_F(ZipDamageTest, DataThatFailsItsCrcIsRefusedAndLeavesNoFile) {
  const Bytes good = test::NoiseBytes(300000, 3);
  Bytes bad = good;
  bad[150000] ^= 0x10;
  const struct {
    const char* what;
    std::uint16_t method;
    bool descriptor;
    bool cutCentralDirectory;
  } cases[] = {
      {"stored", 0, false, false},
      {"deflated", 8, false, false},
      {"stored, sizes after the data", 0, true, false},
      {"deflated, sizes after the data", 8, true, false},
      {"deflated, no central directory", 8, true, true},
      {"stored, no central directory", 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZipItem item{"a.nds", good, c.method, 0, 0x20, c.descriptor};
    item.packed = c.method == 8 ? test::RawDeflate(bad) : bad;  // the CRC stays that of `good`
    Bytes bytes = BuildZip({item});
    if (c.cutCentralDirectory) bytes.resize(Le32At(bytes, bytes.size() - 22 + 16));
    zip.Open(Write("crc.zip", bytes));
    ASSERT_EQ(zip.Entries().size(), 1u);
    EXPECT_THROW(zip.SaveToFile(zip.Entries()[0], out + "/a.nds"), ZipDamagedEntry);
    EXPECT_THAT(test::FolderNames(out), IsEmpty());
  }
  // The same entries undamaged unpack (the check is no false alarm).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = BuildZip({{"a.nds", good, c.method, 0, 0x20, c.descriptor}});
    if (c.cutCentralDirectory) bytes.resize(Le32At(bytes, bytes.size() - 22 + 16));
    zip.Open(Write("good.zip", bytes));
    ASSERT_EQ(zip.Entries().size(), 1u);
    ASSERT_TRUE(zip.SaveToFile(zip.Entries()[0], out + "/a.nds"));
    EXPECT_EQ(test::ReadBytes(out + "/a.nds"), good);
    std::filesystem::remove(out + "/a.nds");
  }
}

// Without a central directory the sizes of a streamed entry come from its data descriptor; when
// that is missing or says otherwise, the entry is listed but never unpacked as an empty file.
TEST_F(ZipDamageTest, EntriesWhoseSizesAreLostAreNeverUnpacked) {
  const Bytes data = test::NoiseBytes(5000, 4);
  const auto without_central = [&](std::uint16_t method, std::size_t descriptorField,
                                   std::uint32_t value) {
    Bytes bytes = BuildZip({{"a.gba", data, method, 0, 0x20, true}});
    const std::size_t central = Le32At(bytes, bytes.size() - 22 + 16);
    bytes.resize(central);
    // The descriptor is the last 16 bytes: signature, CRC, compressed size, size.
    if (descriptorField < 4) test::PutWord(bytes, central - 16 + descriptorField * 4, value);
    return bytes;
  };
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"stored, descriptor's compressed size wrong", without_central(0, 2, 4999)},
      {"stored, descriptor gone",
       [&] {
         Bytes b = without_central(0, 9, 0);
         b.resize(b.size() - 16);
         return b;
       }()},
      {"deflated, descriptor's size wrong", without_central(8, 3, 4000)},
      {"deflated, descriptor gone",
       [&] {
         Bytes b = without_central(8, 9, 0);
         b.resize(b.size() - 16);
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zip.Open(Write("lost.zip", c.bytes));
    ASSERT_EQ(zip.Entries().size(), 1u);
    EXPECT_TRUE(zip.Entries()[0].FDamaged);
    EXPECT_THROW(zip.SaveToFile(zip.Entries()[0], out + "/a.gba"), ZipDamagedEntry);
    EXPECT_THAT(test::FolderNames(out), IsEmpty());
  }
}

// Central records that point at one local header: a small archive that would unpack to any size.
// Every entry that shares its data with another is refused, as unzip does.
TEST_F(ZipDamageTest, EntriesThatShareTheirDataAreRefused) {
  const Bytes one = BuildZip({{"bomb0.gba", Bytes(1 << 20, 0)}, {"fine.gba", Bytes(1000, 5)}});
  const std::size_t end = one.size() - 22;
  const std::size_t central = Le32At(one, end + 16);
  const std::size_t record = 46 + 9;  // the first central record: fixed part and name
  Bytes bytes(one.begin(), one.begin() + static_cast<std::ptrdiff_t>(central));
  for (char copy = '0'; copy < '8'; ++copy) {
    Bytes r(one.begin() + static_cast<std::ptrdiff_t>(central),
            one.begin() + static_cast<std::ptrdiff_t>(central + record));
    r[46 + 4] = static_cast<std::uint8_t>(copy);  // bomb0 .. bomb7, all at offset 0
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  bytes.insert(bytes.end(), one.begin() + static_cast<std::ptrdiff_t>(central + record),
               one.begin() + static_cast<std::ptrdiff_t>(end));
  Bytes eocd(one.begin() + static_cast<std::ptrdiff_t>(end), one.end());
  eocd[8] = eocd[10] = 9;
  test::PutWord(eocd, 12, static_cast<std::uint32_t>(bytes.size() - central));
  bytes.insert(bytes.end(), eocd.begin(), eocd.end());

  zip.Open(Write("bomb.zip", bytes));
  ASSERT_EQ(zip.Entries().size(), 9u);
  for (std::size_t i = 0; i < 8; ++i) {
    try {
      zip.SaveToFile(zip.Entries()[i], out + "/x.gba");
      ADD_FAILURE() << "entry " << i << " was unpacked";
    } catch (const ZipError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Entry overlaps another entry's data: bomb" + std::to_string(i) + ".gba");
    }
  }
  EXPECT_THAT(test::FolderNames(out), IsEmpty());
  // The entry that shares nothing unpacks.
  ASSERT_TRUE(zip.SaveToFile(zip.Entries()[8], out + "/fine.gba"));
  EXPECT_THAT(test::FolderNames(out), ElementsAre("fine.gba"));
}

// Archives written with ZIP64 records, as every current zipper does for images over 4 GiB.
TEST_F(ZipDamageTest, Zip64ArchivesListAndUnpack) {
  const Bytes data = test::NoiseBytes(200000, 6);
  for (const char* compression : {"store", "deflate"}) {
    SCOPED_TRACE(compression);
    const std::string path = dir / (std::string("z-") + compression + ".zip");
    test::WriteBytes(
        path, test::WriteArchive("zip", std::string("zip:zip64,zip:compression=") + compression,
                                 {{"game.3ds", data}}));
    zip.Open(path);
    ASSERT_EQ(zip.Entries().size(), 1u);
    EXPECT_EQ(zip.GetUnicodeFilename(zip.Entries()[0]), "game.3ds");
    EXPECT_EQ(zip.Entries()[0].SizeUncompressed(), data.size());
    ASSERT_TRUE(zip.SaveToFile(zip.Entries()[0], out + "/game.3ds"));
    EXPECT_EQ(test::ReadBytes(out + "/game.3ds"), data);
  }
}

// A stored entry of 5 GiB behind a local header (its data a hole in a sparse file): its size and
// the central directory beyond 4 GiB come from the ZIP64 records.
TEST_F(ZipDamageTest, Zip64SizesAndOffsetsBeyondFourGiBAreRead) {
  constexpr std::uint64_t kSize = 5ull << 30;
  const std::string name = "big.3ds";
  Bytes local;
  test::Put32(local, 0x04034B50);
  test::Put16(local, 45);
  test::Put16(local, 0);
  test::Put16(local, 0);
  test::Put32(local, 0);
  test::Put32(local, 0);           // CRC (never checked here: nothing is unpacked)
  test::Put32(local, 0xFFFFFFFF);  // sizes in the ZIP64 extra field
  test::Put32(local, 0xFFFFFFFF);
  test::Put16(local, static_cast<std::uint32_t>(name.size()));
  test::Put16(local, 20);
  test::PutText(local, name);
  const auto put64 = [](Bytes& b, std::uint64_t v) {
    test::Put32(b, static_cast<std::uint32_t>(v));
    test::Put32(b, static_cast<std::uint32_t>(v >> 32));
  };
  test::Put16(local, 1);
  test::Put16(local, 16);
  put64(local, kSize);
  put64(local, kSize);
  const std::uint64_t centralPos = local.size() + kSize;

  Bytes tail;
  test::Put32(tail, 0x02014B50);
  test::Put16(tail, 45);
  test::Put16(tail, 45);
  test::Put16(tail, 0);
  test::Put16(tail, 0);
  test::Put32(tail, 0);
  test::Put32(tail, 0);
  test::Put32(tail, 0xFFFFFFFF);
  test::Put32(tail, 0xFFFFFFFF);
  test::Put16(tail, static_cast<std::uint32_t>(name.size()));
  test::Put16(tail, 20);
  test::Put16(tail, 0);
  test::Put16(tail, 0);
  test::Put16(tail, 0);
  test::Put32(tail, 0x20);
  test::Put32(tail, 0);  // the local header's offset fits in 32 bits
  test::PutText(tail, name);
  test::Put16(tail, 1);
  test::Put16(tail, 16);
  put64(tail, kSize);
  put64(tail, kSize);
  const std::uint64_t centralSize = tail.size();
  const std::uint64_t zip64EndPos = centralPos + centralSize;
  test::Put32(tail, 0x06064B50);
  put64(tail, 44);
  test::Put16(tail, 45);
  test::Put16(tail, 45);
  test::Put32(tail, 0);
  test::Put32(tail, 0);
  put64(tail, 1);
  put64(tail, 1);
  put64(tail, centralSize);
  put64(tail, centralPos);
  test::Put32(tail, 0x07064B50);
  test::Put32(tail, 0);
  put64(tail, zip64EndPos);
  test::Put32(tail, 1);
  test::Put32(tail, 0x06054B50);
  test::Put16(tail, 0);
  test::Put16(tail, 0);
  test::Put16(tail, 0xFFFF);
  test::Put16(tail, 0xFFFF);
  test::Put32(tail, 0xFFFFFFFF);
  test::Put32(tail, 0xFFFFFFFF);
  test::Put16(tail, 0);

  const std::string path = dir / "big.zip";
  test::WriteImage(path, centralPos + tail.size(), {{0, local}, {centralPos, tail}});

  zip.Open(path);
  ASSERT_EQ(zip.Entries().size(), 1u);
  EXPECT_EQ(zip.GetUnicodeFilename(zip.Entries()[0]), name);
  EXPECT_EQ(zip.Entries()[0].SizeUncompressed(), kSize);
  // Found through the ZIP64 end record: the classic one points nowhere.
  EXPECT_TRUE(zip.HasCentralDirectory());
}

}  // namespace
}  // namespace cw
