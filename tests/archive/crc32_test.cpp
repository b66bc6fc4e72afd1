#include "archive/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "archive_builders.h"

namespace cw {
namespace {

// The fast path must give zlib's result for every length, alignment and starting value.
TEST(Crc32Test, MatchesZlib) {
  const test::Bytes data = test::NoiseBytes(70000);
  for (const std::size_t offset : {0, 1, 7, 15}) {
    for (const std::size_t size :
         {0, 1, 15, 16, 63, 64, 255, 256, 257, 300, 319, 320, 4096, 65535, 69000}) {
      for (const std::uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
        EXPECT_EQ(Crc32Update(start, data.data() + offset, size),
                  crc32_z(start, data.data() + offset, size))
            << offset << " " << size << " " << start;
      }
    }
  }
  // Fed in pieces, as blocks arrive.
  std::uint32_t crc = 0;
  for (std::size_t at = 0; at < data.size(); at += 1000) {
    crc = Crc32Update(crc, data.data() + at, std::min<std::size_t>(1000, data.size() - at));
  }
  EXPECT_EQ(crc, crc32_z(0, data.data(), data.size()));
}

}  // namespace
}  // namespace cw
