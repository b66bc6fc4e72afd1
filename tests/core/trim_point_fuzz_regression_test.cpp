// Replays the kept inputs of the trim-point fuzz target (its own invariant check runs on each).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "trim_point_case.h"

namespace cw {
namespace {

TEST(TrimPointFuzz, KeptInputsStillPass) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CW_TRIM_POINT_REGRESSIONS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    SCOPED_TRACE(entry.path().filename().string());
    fuzz::RunTrimPointCase(bytes.data(), bytes.size());
    ++count;
  }
  EXPECT_GT(count, 0u);
}

}  // namespace
}  // namespace cw
