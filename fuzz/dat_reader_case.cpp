/*
 * Splits one fuzz input into an image size, a CRC-32 and DAT text, loads the text into a fresh
 * catalogue and checks the decision made for that image. Text rejected with a CatalogueError is a
 * normal end, provided the error has a message. Otherwise the switch tests what must hold for the
 * state returned, with PaddedCrc as an independent check of the padding arithmetic. A broken rule
 * goes to Fail, whose abort the fuzzer reports as a crash.
 */
#include "dat_reader_case.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/catalogue/rom_catalogue.h"

namespace cw::fuzz {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "DAT decision invariant broken: %s\n", what);
  std::abort();
}

// The CRC-32 of `crc`'s data followed by `count` bytes of `fill`, the slow way.
std::uint32_t PaddedCrc(std::uint32_t crc, std::uint64_t count, std::uint8_t fill) {
  const std::vector<unsigned char> block(65536, fill);
  uLong c = crc;
  while (count > 0) {
    // The last block may be shorter: 70000 bytes go in as 65536 and then 4464.
    const auto n = static_cast<uInt>(count < block.size() ? count : block.size());
    c = crc32(c, block.data(), n);
    count -= n;
  }
  return static_cast<std::uint32_t>(c);
}

}  // namespace

void RunDatReaderCase(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return;
  std::uint64_t rawSize = 0;
  // Byte 7 is shifted in first and ends up highest, so a 1 in byte 0 followed by seven zeros gives
  // 1.
  for (int i = 7; i >= 0; --i) rawSize = (rawSize << 8) | data[i];
  const std::uint32_t crc = static_cast<std::uint32_t>(data[8]) | (std::uint32_t{data[9]} << 8) |
                            (std::uint32_t{data[10]} << 16) | (std::uint32_t{data[11]} << 24);
  const auto imageSize = static_cast<std::int64_t>(rawSize);
  const std::string_view text(reinterpret_cast<const char*>(data + 12), size - 12);

  RomCatalogue catalogue;
  try {
    catalogue.AddDatText(text, "fuzz input");
  } catch (const CatalogueError& e) {
    if (std::string_view(e.what()).empty()) Fail("an error without a message");
    return;
  }
  if (imageSize < 0) return;
  const VerifyOutcome out = catalogue.Decide(imageSize, crc, "");
  switch (out.State) {
    case VerifyState::Verified:
      if (out.FullSize != imageSize || out.Crc != crc) Fail("verified as another dump");
      break;
    case VerifyState::VerifiedTrimmed: {
      if (out.FullSize <= imageSize) Fail("padded to a size no larger than the image");
      if (out.Fill != 0x00 && out.Fill != 0xFF) Fail("padded with a byte other than 00 or FF");
      // The padding arithmetic against the slow way, where that is affordable.
      const auto gap = static_cast<std::uint64_t>(out.FullSize - imageSize);
      // Gaps above 16 MiB skip the recomputation, which would slow each run.
      if (gap <= (16u << 20) && PaddedCrc(crc, gap, out.Fill) != out.Crc) {
        Fail("the padded CRC-32 is not the image's padded with the fill");
      }
      break;
    }
    case VerifyState::Mismatch:
      // Decide was given an empty game code above. Fail does not return, so control cannot fall
      // into the next case.
      Fail("a mismatch without a game code");
    case VerifyState::Unknown:
      if (!out.Title.empty()) Fail("unknown with a title");
      break;
  }
}

}  // namespace cw::fuzz
