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

}  // namespace
}  // namespace cw
