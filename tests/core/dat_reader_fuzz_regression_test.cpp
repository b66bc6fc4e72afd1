// Replays the kept inputs of the DAT reader's fuzz target (its own invariant check runs on each).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "dat_reader_case.h"

namespace cw {
namespace {

TEST(DatReaderFuzz, KeptInputsStillPass) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CW_DAT_READER_REGRESSIONS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    SCOPED_TRACE(entry.path().filename().string());
    fuzz::RunDatReaderCase(bytes.data(), bytes.size());
    ++count;
  }
  EXPECT_GT(count, 0u);
}

}  // namespace
}  // namespace cw
