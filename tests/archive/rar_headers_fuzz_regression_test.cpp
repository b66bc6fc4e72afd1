// Replays the kept inputs of the RAR header fuzz target (hostile sizes in main and file headers)
// and its seeds through the same walks. Under the sanitizer build an overflow fails the test.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz_replay.h"
#include "rar_headers_case.h"

namespace cw {
namespace {

TEST(RarHeadersFuzz, KeptInputsAndSeedsAreWalkedWithoutFault) {
  test::ReplayKeptFiles(
      {CW_RAR_HEADERS_REGRESSIONS, CW_RAR_HEADERS_SEEDS},
      [](const std::filesystem::path& input) { fuzz::WalkRarHeaders(input.string()); });
}

// A header whose sizes lead beyond any file position (or beyond the header itself) is damaged: the
// walk does not follow it, and an entry behind it is not taken for readable.
TEST(RarHeadersFuzz, HeadersWithSizesBeyondAnyFileAreDamaged) {
  const struct {
    const char* file;
    bool mainReadable;
  } cases[] = {
      {"rar5-main-header-huge-data-size.bin", false}, {"rar5-file-header-huge-data-size.bin", true},
      {"rar5-file-header-max-data-size.bin", true},   {"rar5-extra-size-beyond-header.bin", true},
      {"rar4-large-file-huge-size.bin", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string(CW_RAR_HEADERS_REGRESSIONS) + "/" + c.file;
    EXPECT_EQ(ReadRarMainHeader(path).readable, c.mainReadable);
    RarEntryCheck check;
    EXPECT_FALSE(Rar5EntryCheck(path, 8, check));
    EXPECT_FALSE(RarVolumeSetEntryCheck({path}, 0, 64, check));
  }
  // The seeds' own entries are read as they are.
  RarEntryCheck check;
  const std::string seeds = CW_RAR_HEADERS_SEEDS;
  EXPECT_TRUE(Rar5EntryCheck(seeds + "/rar5-stored-crc.rar", 8, check));
  EXPECT_TRUE(check.hasCrc);
  EXPECT_FALSE(check.hasBlake2);
  ASSERT_TRUE(RarVolumeSetEntryCheck({seeds + "/rar5-blake2.rar"}, 0, 64, check));
  EXPECT_FALSE(check.hasCrc);
  EXPECT_TRUE(check.hasBlake2);
  EXPECT_EQ(check.blake2[31], 31);
  EXPECT_TRUE(RarVolumeSetEntryCheck({seeds + "/rar4-stored.rar"}, 0, 64, check));
  EXPECT_TRUE(check.hasCrc);
}

}  // namespace
}  // namespace cw
