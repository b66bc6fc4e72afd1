/*
 * Checks how byte counts become size texts and which decimal separator they get, passing the
 * separator in so the machine's locale plays no part.
 */
#include "core/base/format_size.h"

#include <gtest/gtest.h>

#include "core/base/text_util.h"

namespace cw {
namespace {

struct SizeCase {
  std::int64_t size;
  const char* text;
};

// Decimals are cut, not rounded: 10239 / 1024 is 9.999 and gives 9.99 KB. GB is the largest unit,
// the sign is dropped, and INT64_MIN's magnitude, 2^63, does not fit int64_t.
TEST(FormatSize, UnitsAndTruncation) {
  const SizeCase cases[] = {
      {0, "0 Bytes"},          {1, "1 Bytes"},          {1023, "1023 Bytes"},
      {1024, "1.00 KB"},       {1536, "1.50 KB"},       {10239, "9.99 KB"},
      {1048575, "1023.99 KB"}, {1048576, "1.00 MB"},    {134217727, "127.99 MB"},
      {1073741824, "1.00 GB"}, {4831838208, "4.50 GB"}, {5LL << 40, "5120.00 GB"},
      {-1536, "1.50 KB"},      {-1023, "1023 Bytes"},   {INT64_MIN, "8589934592.00 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSizeWith(c.size, "."), c.text) << c.size;
}

// Null, empty or more than one character falls back to a comma.
TEST(FormatSize, SeparatorComesFromTheLocale) {
  EXPECT_EQ(FormatSizeWith(1536, ","), "1,50 KB");
  EXPECT_EQ(DecimalSeparatorFrom("."), ".");
  EXPECT_EQ(DecimalSeparatorFrom(","), ",");
  EXPECT_EQ(DecimalSeparatorFrom("\xD9\xAB"), "\xD9\xAB");  // one two-byte character
  EXPECT_EQ(DecimalSeparatorFrom(""), ",");
  EXPECT_EQ(DecimalSeparatorFrom(nullptr), ",");
  EXPECT_EQ(DecimalSeparatorFrom(".."), ",");
}

}  // namespace
}  // namespace cw
