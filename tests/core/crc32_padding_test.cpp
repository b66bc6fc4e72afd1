#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "core/base/crc32.h"

namespace cw {
namespace {

std::vector<std::uint8_t> Noise(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = 0x2545F491u;
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return v;
}

#ifdef _WIN32
// MinGW's zlib has a 32-bit z_off64_t, so its combination cannot reach past 2 GiB. The same
// combination from the polynomial arithmetic: crc(A + B) = crc(A) * x^(8 |B|) + crc(B) modulo the
// CRC-32 polynomial, in zlib's reflected bit order (bit 31 holds x^0).
std::uint32_t TimesModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (int power = 0; power < 32; ++power) {
    if ((a >> (31 - power)) & 1u) product ^= b;
    b = (b & 1u) != 0 ? (b >> 1) ^ 0xEDB88320u : b >> 1;  // b times x
  }
  return product;
}

std::uint32_t Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
  std::uint32_t shift = 0x80000000u;   // x^0
  std::uint32_t square = 0x00800000u;  // x^8: one byte
  for (std::uint64_t n = secondLength; n != 0; n >>= 1) {
    if ((n & 1u) != 0) shift = TimesModP(shift, square);
    square = TimesModP(square, square);
  }
  return TimesModP(shift, first) ^ second;
}
#else
std::uint32_t Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
  return crc32_combine64(first, second, static_cast<z_off64_t>(secondLength));
}
#endif

// The padded CRC must be exactly zlib's CRC of the bytes written out, for every fill the images
// use (and one they do not), counts around the powers of two, and empty data or padding.
TEST(Crc32PaddingTest, EqualsTheCrcOfTheWrittenPadding) {
  for (const std::size_t dataSize : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
    const std::vector<std::uint8_t> data = Noise(dataSize);
    const std::uint32_t dataCrc = crc32_z(0, data.data(), data.size());
    for (const std::uint8_t fill : {0x00, 0xFF, 0x5A}) {
      for (const std::uint64_t count : {0u, 1u, 2u, 3u, 255u, 256u, 257u, 4095u, 65536u, 100003u}) {
        std::vector<std::uint8_t> whole = data;
        whole.resize(data.size() + count, fill);
        EXPECT_EQ(Crc32AppendRun(dataCrc, count, fill), crc32_z(0, whole.data(), whole.size()))
            << dataSize << " " << int{fill} << " " << count;
      }
    }
  }
}

// Large counts go past every table step a real image needs (up to 4 GiB and beyond); zlib's own
// combination of the two CRCs is the independent reference.
TEST(Crc32PaddingTest, LargeRunsAgreeWithZlibCombine) {
  const std::vector<std::uint8_t> data = Noise(4096);
  const std::uint32_t dataCrc = crc32_z(0, data.data(), data.size());
  const std::vector<std::uint8_t> block(1 << 20, 0xFF);
  std::uint32_t mib = crc32_z(0, block.data(), block.size());
  // zlib combination doubles a 1 MiB run up to 8 GiB.
  std::uint64_t run = 1 << 20;
  for (; run <= (std::uint64_t{8} << 30); run *= 2) {
    EXPECT_EQ(Crc32OfRun(run, 0xFF), mib) << run;
    EXPECT_EQ(Crc32AppendRun(dataCrc, run, 0xFF), Combine(dataCrc, mib, run)) << run;
    mib = Combine(mib, mib, run);
  }
  // A count that is no power of two: 3 MiB + 5 bytes after the data.
  const std::uint32_t three =
      Combine(Crc32OfRun(1 << 20, 0xFF), Crc32OfRun(2 << 20, 0xFF), 2 << 20);
  const std::uint32_t tail = crc32_z(0, block.data(), 5);
  EXPECT_EQ(Crc32AppendRun(dataCrc, (3 << 20) + 5, 0xFF),
            Combine(Combine(dataCrc, three, 3 << 20), tail, 5));
}

}  // namespace
}  // namespace cw
