#include "core/base/crc32.h"

#include <zlib.h>

#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace cw {
namespace {

std::uint32_t ZlibCrc(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  return static_cast<std::uint32_t>(crc32_z(crc, p, n));
}

#if defined(__x86_64__)

// x^n mod P for the CRC-32 polynomial P, bit k holding the coefficient of x^k.
std::uint32_t XPowModP(unsigned n) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    const bool carry = (r & 0x80000000u) != 0;
    r <<= 1;
    if (carry) r ^= 0x04C11DB7u;
  }
  return r;
}

// The multiplier that moves a 64-bit half of a bit-reflected 128-bit block by x^e: the CRC works
// on bit-reflected data, and a carry-less product of reflected operands comes out one bit short.
std::int64_t FoldConstant(unsigned e) {
  const std::uint32_t v = XPowModP(e - 32);
  std::uint32_t reflected = 0;
  for (int i = 0; i < 32; ++i) {
    if ((v >> i) & 1u) reflected |= 1u << (31 - i);
  }
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(reflected) << 1);
}

__attribute__((target("sse2,pclmul"))) __m128i Fold(__m128i x, __m128i k, __m128i data) {
  // The block's first eight bytes hold its high-order coefficients.
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), data);
}

__attribute__((target("sse2,pclmul"))) std::uint32_t ClmulCrc(std::uint32_t crc,
                                                              const unsigned char* p,
                                                              std::size_t n) {
  // Blocks are folded forward by 512 bits (four at a time), then by 128 bits, onto the last block,
  // whose CRC (followed by the leftover bytes) is the CRC of the whole.
  static const __m128i kBy512 = _mm_set_epi64x(FoldConstant(512), FoldConstant(576));
  static const __m128i kBy128 = _mm_set_epi64x(FoldConstant(128), FoldConstant(192));
  const auto load = [](const unsigned char* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  };
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(~crc)));
  __m128i x1 = load(p + 16);
  __m128i x2 = load(p + 32);
  __m128i x3 = load(p + 48);
  p += 64;
  n -= 64;
  while (n >= 64) {
    x0 = Fold(x0, kBy512, load(p));
    x1 = Fold(x1, kBy512, load(p + 16));
    x2 = Fold(x2, kBy512, load(p + 32));
    x3 = Fold(x3, kBy512, load(p + 48));
    p += 64;
    n -= 64;
  }
  x1 = Fold(x0, kBy128, x1);
  x2 = Fold(x1, kBy128, x2);
  x3 = Fold(x2, kBy128, x3);
  while (n >= 16) {
    x3 = Fold(x3, kBy128, load(p));
    p += 16;
    n -= 16;
  }
  unsigned char last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x3);
  // The initial value is already in the data; continue from a zero state.
  return ZlibCrc(ZlibCrc(0xFFFFFFFFu, last, sizeof last), p, n);
}

bool HasClmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return has;
}

#endif

// Products in GF(2)[x] modulo the CRC polynomial, in the CRC's bit-reflected form: bit 31 holds
// the coefficient of x^0.
constexpr std::uint32_t kReflectedPoly = 0xEDB88320u;
constexpr std::uint32_t kOne = 0x80000000u;

constexpr std::uint32_t MulModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = kOne; bit != 0 && a != 0; bit >>= 1) {
    if ((a & bit) != 0) {
      product ^= b;
      a ^= bit;
    }
    b = (b & 1u) != 0 ? (b >> 1) ^ kReflectedPoly : b >> 1;
  }
  return product;
}

#if defined(__x86_64__)
// The same product with one carry-less multiplication: the 63-bit product, moved up one bit,
// holds x^0..x^31 in its high half; its low half, the part of degree 32 and more, is reduced by
// running it through four zero bytes of the table-driven CRC.
__attribute__((target("sse2,pclmul"))) std::uint32_t ClmulMulModP(std::uint32_t a,
                                                                  std::uint32_t b) {
  const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(a)),
                                               _mm_cvtsi32_si128(static_cast<int>(b)), 0x00);
  const auto v = static_cast<std::uint64_t>(_mm_cvtsi128_si64(product)) << 1;
  static const z_crc_t* const table = get_crc_table();
  auto low = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) low = (low >> 8) ^ static_cast<std::uint32_t>(table[low & 0xFF]);
  return low ^ static_cast<std::uint32_t>(v >> 32);
}
#endif

// Appending n bytes to data with CRC c gives Shift(n) * c ^ crc(appended bytes), where Shift(n) is
// x^(8n) mod P. Both parts are kept for every run of v * 256^k bytes (v < 256), so any run is one
// product per non-zero byte of its length: two or three for the gap between two sizes of a list.
struct RunTable {
  std::uint32_t shift[8][256];  // x^(8 * v * 256^k) mod P
  std::uint32_t crc[8][256];    // the CRC of v * 256^k bytes of the fill

  constexpr explicit RunTable(std::uint8_t fill) : shift{}, crc{} {
    std::uint32_t s = kOne >> 8;  // x^8: one byte
    // The CRC of the one byte, bit by bit.
    std::uint32_t c = 0xFFFFFFFFu ^ fill;
    for (int i = 0; i < 8; ++i) c = (c & 1u) != 0 ? (c >> 1) ^ kReflectedPoly : c >> 1;
    c ^= 0xFFFFFFFFu;
    for (int k = 0; k < 8; ++k) {
      shift[k][0] = kOne;
      crc[k][0] = 0;
      for (int v = 1; v < 256; ++v) {
        shift[k][v] = MulModP(shift[k][v - 1], s);
        crc[k][v] = MulModP(s, crc[k][v - 1]) ^ c;  // one more run of 256^k bytes
      }
      c = MulModP(s, crc[k][255]) ^ c;
      s = MulModP(shift[k][255], s);
    }
  }
};

// The two fills of real images, worked out when the program is built.
constexpr RunTable kZeroRuns(0x00);
constexpr RunTable kFFRuns(0xFF);

}  // namespace

std::uint32_t Crc32AppendRun(std::uint32_t crc, std::uint64_t count, std::uint8_t fill) {
  // Any fill but the two of real images is worked out on the spot.
  std::unique_ptr<RunTable> other;
  const RunTable* table = &kZeroRuns;
  if (fill == 0xFF) {
    table = &kFFRuns;
  } else if (fill != 0x00) {
    other = std::make_unique<RunTable>(fill);
    table = other.get();
  }
  // Runs of one fill commute, so the pieces of the count can go in any order.
#if defined(__x86_64__)
  if (HasClmul()) {
    for (int k = 0; count != 0; ++k, count >>= 8) {
      const auto v = static_cast<std::uint8_t>(count);
      if (v != 0) crc = ClmulMulModP(table->shift[k][v], crc) ^ table->crc[k][v];
    }
    return crc;
  }
#endif
  for (int k = 0; count != 0; ++k, count >>= 8) {
    const auto v = static_cast<std::uint8_t>(count);
    if (v != 0) crc = MulModP(table->shift[k][v], crc) ^ table->crc[k][v];
  }
  return crc;
}

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
  if (size >= 256 && HasClmul()) return ClmulCrc(crc, p, size);
#endif
  return ZlibCrc(crc, p, size);
}

}  // namespace cw
