// Putting the padding back: the plan from a known dump or the header, and the two ways of
// writing it (in place, into a copy), byte for byte, with every failure leaving the image as it
// was.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/platform/file_io.h"
#include "core/run/restore.h"
#include "dump_builder.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::Dump;
using Kind = RestorePlan::Kind;

constexpr std::size_t kKiB = 1024;

struct SystemDump {
  const char* what;
  RomTypes type;
  Dump full;
  std::size_t used;
  std::size_t headerFull;  // the full size the header tells for the cut image
};

std::vector<SystemDump> Dumps() {
  return {
      {"DS, 0xFF", RomTypes::romNDS, test::DsDump("ABCE", 3, 300 * kKiB, 0xFF), 300 * kKiB,
       1024 * kKiB},
      {"DS, 0x00", RomTypes::romNDS, test::DsDump("XYZJ", 2, 200 * kKiB, 0x00, 2), 200 * kKiB,
       512 * kKiB},
      // As cartridges are dumped: 136 zero bytes after the used size, then 0xFF; cut at the used
      // size, as the trim does, or inside the zero block.
      {"DS, zero block then 0xFF", RomTypes::romNDS,
       test::DsDumpWithZeroBlock("ZBLE", 3, 300 * kKiB), 300 * kKiB, 1024 * kKiB},
      {"DS, cut inside the zero block", RomTypes::romNDS,
       test::DsDumpWithZeroBlock("ZBLP", 3, 300 * kKiB, 9), 300 * kKiB + 50, 1024 * kKiB},
      {"GBA", RomTypes::romGBA, test::DataThenFill(512 * kKiB, 100 * kKiB, 0xFF, 5), 100 * kKiB,
       128 * kKiB},  // a GBA header tells no size: the next power of two
      {"3DS", RomTypes::rom3DS, test::CtrDump(2048 * kKiB, 700 * kKiB), 700 * kKiB, 2048 * kKiB},
  };
}

class RestoreTest : public ::testing::Test {
 protected:
  RestoreTest() {
    std::vector<test::DatGame> games;
    for (const SystemDump& d : dumps) games.push_back({d.what, "x", &d.full});
    catalogue.AddDatText(test::LogiqxDat(games), "all.dat");
  }
  const std::vector<SystemDump> dumps = Dumps();
  RomCatalogue catalogue;
  RomCatalogue empty;
  test::TempDir dir;
};

TEST_F(RestoreTest, KnownDumpsComeBackByteForByteInPlaceAndAsACopy) {
  for (const SystemDump& d : dumps) {
    SCOPED_TRACE(d.what);
    const Dump cut = test::Sliced(d.full, d.used);
    const RestorePlan plan = PlanRestore(d.type, test::DigestOf(cut), catalogue, false, 0x00);
    ASSERT_EQ(plan.kind, Kind::Verified);
    EXPECT_EQ(plan.title, d.what);
    EXPECT_EQ(plan.Added(), static_cast<std::int64_t>(d.full.size() - d.used));

    const std::string inPlace = dir / "in.img";
    test::WriteBytes(inPlace, cut);
    EXPECT_EQ(PadInPlace(inPlace, plan), PadResult::Done);
    EXPECT_EQ(test::ReadBytes(inPlace), d.full);

    const std::string source = dir / "src.img";
    const std::string dest = dir / "out/src.img";
    test::WriteBytes(source, cut);
    std::filesystem::create_directories(dir / "out");
    EXPECT_EQ(PadIntoCopy(source, dest, plan), PadResult::Done);
    EXPECT_EQ(test::ReadBytes(dest), d.full);
    EXPECT_EQ(test::ReadBytes(source), cut);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), 1);
  }
}

// The header's size is a guess: taken only when asked for, never for a known dump.
TEST_F(RestoreTest, WithoutAKnownDumpTheHeaderTellsTheSizeWhenAskedTo) {
  for (const SystemDump& d : dumps) {
    SCOPED_TRACE(d.what);
    const Dump cut = test::Sliced(d.full, d.used);
    EXPECT_EQ(PlanRestore(d.type, test::DigestOf(cut), empty, false, 0x00).kind, Kind::NotKnown);
    const RestorePlan plan = PlanRestore(d.type, test::DigestOf(cut), empty, true, std::nullopt);
    EXPECT_EQ(plan.kind, Kind::Unverified);
    EXPECT_EQ(plan.fullSize, static_cast<std::int64_t>(d.headerFull));
    EXPECT_EQ(plan.fill, 0xFF);
    EXPECT_FALSE(plan.expectedCrc);
    EXPECT_EQ(PlanRestore(d.type, test::DigestOf(cut), empty, true, 0x00).fill, 0x00);
    // Already at its full size: a known dump always, an unknown one when the header may say so.
    EXPECT_EQ(PlanRestore(d.type, test::DigestOf(d.full), empty, true, std::nullopt).kind,
              Kind::AlreadyFull);
    EXPECT_EQ(PlanRestore(d.type, test::DigestOf(d.full), catalogue, false, std::nullopt).kind,
              Kind::AlreadyFull);
  }
  Dump notNcsd = test::CtrDump(2048 * kKiB, 700 * kKiB);
  notNcsd[0x100] = 'X';
  EXPECT_EQ(PlanRestore(RomTypes::rom3DS, test::DigestOf(test::Sliced(notNcsd, 700 * kKiB)), empty,
                        true, std::nullopt)
                .kind,
            Kind::NoSize);
}

// Every way the write can go wrong leaves the image as it was: the right length, the same bytes,
// and for a copy nothing at the destination.
TEST_F(RestoreTest, FailuresLeaveTheImageAsItWas) {
  const SystemDump& d = dumps[0];
  const Dump cut = test::Sliced(d.full, d.used);
  const RestorePlan good = PlanRestore(d.type, test::DigestOf(cut), catalogue, false, std::nullopt);
  RestorePlan wrongCrc = good;
  *wrongCrc.expectedCrc ^= 1;
  const std::string image = dir / "img.nds";
  std::filesystem::create_directories(dir / "out");
  const std::string dest = dir / "out/img.nds";

  test::WriteBytes(image, cut);
  EXPECT_EQ(PadInPlace(image, wrongCrc), PadResult::CrcMismatch);
  EXPECT_EQ(test::ReadBytes(image), cut);
  EXPECT_EQ(PadIntoCopy(image, dest, wrongCrc), PadResult::CrcMismatch);

  const ReadProgress stop = [](std::int64_t, std::int64_t) { return false; };
  EXPECT_EQ(PadInPlace(image, good, stop), PadResult::Stopped);
  EXPECT_EQ(test::ReadBytes(image), cut);
  EXPECT_EQ(PadIntoCopy(image, dest, good, stop), PadResult::Stopped);

  RestorePlan stale = good;
  stale.fromSize -= 1;
  EXPECT_EQ(PadInPlace(image, stale), PadResult::Changed);
  EXPECT_EQ(test::ReadBytes(image), cut);

#ifndef _WIN32  // Windows has no file size limit for a process
  // A full disk: the file size limit stops the write half way through the padding.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limited = old;
  limited.rlim_cur = d.used + 100 * kKiB;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  EXPECT_THROW(PadInPlace(image, good), std::system_error);
  EXPECT_THROW(PadIntoCopy(image, dest, good), std::system_error);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_EQ(test::ReadBytes(image), cut);
#endif

  EXPECT_FALSE(std::filesystem::exists(dest));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), 0);
  // Nothing else is left beside the image either: no journal of the restore.
  for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_TRUE(item.is_directory() || item.path() == image) << item.path();
  }
}

}  // namespace
}  // namespace cw
