// The build step that embeds a file as zlib data: a file comes back whole, no file gives no bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/catalogue/rom_db.h"

namespace cw::test {
std::string_view EmbeddedSample();
std::string_view EmbeddedNothing();

namespace {

TEST(EmbedZlib, FileComesBackWhole) {
  std::ifstream in(CW_EMBED_SAMPLE, std::ios::binary);
  const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(raw.empty());
  EXPECT_LT(EmbeddedSample().size(), raw.size());
  EXPECT_EQ(InflateZlib(EmbeddedSample()), raw);
}

TEST(EmbedZlib, NoFileGivesNoBytes) {
  EXPECT_TRUE(EmbeddedNothing().empty());
}

}  // namespace
}  // namespace cw::test
