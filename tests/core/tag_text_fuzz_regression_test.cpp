// Replays the fuzz inputs kept for the tag-text reader (the fuzz target's own check runs on each).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tag_text_case.h"

namespace cw {
namespace {

TEST(TagTextFuzz, KeptInputsStillPass) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CW_TAG_TEXT_REGRESSIONS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    SCOPED_TRACE(entry.path().filename().string());
    fuzz::RunTagTextCase(bytes.data(), bytes.size());
    ++count;
  }
  EXPECT_GT(count, 0u);
}

}  // namespace
}  // namespace cw
