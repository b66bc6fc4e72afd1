// Replays the kept inputs of the trim-point fuzz target (its own invariant check runs on each).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "trim_point_case.h"

namespace cw {
namespace {

std::size_t ReplayAll(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    SCOPED_TRACE(entry.path().filename().string());
    fuzz::RunTrimPointCase(bytes.data(), bytes.size());
    ++count;
  }
  return count;
}

TEST(TrimPointFuzz, KeptInputsStillPass) {
  EXPECT_GT(ReplayAll(CW_TRIM_POINT_REGRESSIONS), 0u);
}

// Headers whose used size ends inside the header itself (a DS used-size word below 512, a 3DS
// filled size below 4 KiB): the calculators still cut there. Not run by default until they refuse
// such a header; run with --gtest_also_run_disabled_tests. The input folder then joins the one
// above.
TEST(TrimPointFuzz, DISABLED_CutsInsideTheHeaderAreRefused) {
  EXPECT_GT(ReplayAll(CW_TRIM_POINT_REGRESSIONS "_open"), 0u);
}

}  // namespace
}  // namespace cw
