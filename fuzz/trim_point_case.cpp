#include "trim_point_case.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/image/trim_point.h"

namespace cw::fuzz {
namespace {

enum class System { DS, CTR, GBA };

// The part of an image that a cut must leave whole, because the decision itself comes from it:
// - DS: the 512-byte cartridge header (the used-size word at 0x80, the header CRC at 0x15E over
//   everything before it); a DSi-enhanced image also keeps its 4 KiB extended header, which holds
//   the region words the DSi trim point is taken from (0x1E0-0x213).
// - 3DS: the NCSD header (0x000-0x1FF) and the card info header after it up to 0x1000, which holds
//   the Card1/2 word at 0x200 and the filled-size word at 0x300.
// - GBA: the header says nothing about the used size; the trim point follows the filler, and the
//   calculator's own floor is 2 bytes (a result of 0 or 1 is refused as a broken earlier trim).
//   The stronger GBA check is that every byte cut off is filler (see RunTrimPointCase).
std::int64_t HeaderRegion(System system, const std::vector<std::uint8_t>& head) {
  auto word = [&](std::size_t off) -> std::uint32_t {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      if (off + i < head.size()) v |= static_cast<std::uint32_t>(head[off + i]) << (8 * i);
    }
    return v;
  };
  auto byte = [&](std::size_t off) -> std::uint8_t { return off < head.size() ? head[off] : 0; };
  switch (system) {
    case System::DS: {
      const bool dsi = word(0x1E8) != 0 || (byte(0x012) & 0x02) != 0;
      return dsi ? 0x1000 : 0x200;
    }
    case System::CTR:
      return 0x1000;
    case System::GBA:
      return 2;
  }
  return 0;
}

// DS: the furthest end of the parts the header places (ARM9 and ARM7 binaries, file name table,
// FAT, overlay tables, the DSi binaries of a DSi-enhanced image, the banner by its version). A cut
// before it would take code or tables with the padding.
std::uint64_t DsDeclaredEnd(const std::vector<std::uint8_t>& image) {
  auto word = [&](std::uint64_t off) -> std::uint32_t {
    std::uint32_t v = 0;
    for (std::uint64_t i = 0; i < 4; ++i) {
      if (off + i < image.size()) v |= static_cast<std::uint32_t>(image[off + i]) << (8 * i);
    }
    return v;
  };
  const bool dsi = word(0x1E8) != 0 || (image.size() > 0x012 && (image[0x012] & 0x02) != 0);
  std::uint64_t end = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> parts = {{0x020, 0x02C}, {0x030, 0x03C},
                                                                {0x040, 0x044}, {0x048, 0x04C},
                                                                {0x050, 0x054}, {0x058, 0x05C}};
  if (dsi) parts.insert(parts.end(), {{0x1C0, 0x1CC}, {0x1D0, 0x1DC}});
  for (const auto& [offset, length] : parts) {
    if (word(length) != 0) end = std::max(end, std::uint64_t{word(offset)} + word(length));
  }
  if (const std::uint32_t banner = word(0x068); banner != 0) {
    const std::uint32_t version = word(banner) & 0xFFFF;
    const std::uint64_t length = version == 2       ? 0x940
                                 : version == 3     ? 0xA40
                                 : version == 0x103 ? 0x23C0
                                                    : 0x840;
    end = std::max(end, banner + length);
  }
  return end;
}

[[noreturn]] void Fail(const char* what, std::uint64_t trim, std::int64_t size) {
  std::fprintf(stderr, "trim point invariant broken: %s (trim point %llu, image size %lld)\n", what,
               static_cast<unsigned long long>(trim), static_cast<long long>(size));
  std::abort();
}

}  // namespace

void RunTrimPointCase(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return;
  const auto system = static_cast<System>(data[0] % 3);
  const std::uint8_t options = data[1];
  std::uint64_t extra = static_cast<std::uint64_t>(data[2]) | (std::uint64_t{data[3]} << 8) |
                        (std::uint64_t{data[4]} << 16) | (std::uint64_t{data[5]} << 24);
  // DS and 3DS read a few header words and the wifi block, so the image may be large (and the
  // scaled count reaches past 4 GiB); the GBA calculator reads the whole filler run, so it stays
  // small enough for many runs a second.
  if (system == System::GBA) {
    extra &= 0xFFFFF;
  } else {
    extra <<= 2;
  }
  const std::vector<std::uint8_t> image(data + 6, data + size);
  const auto fileSize = static_cast<std::int64_t>(image.size() + extra);

  // The appended zeros are not stored: the byte source reads them as zeros past the buffer.
  const MemoryBytes bytes(image, fileSize);
  TrimOptions trimOptions;
  trimOptions.SkipDSi = (options & 1) != 0;
  trimOptions.Skip3DSCard12 = (options & 2) != 0;
  const RomTypes type = system == System::DS    ? RomTypes::romNDS
                        : system == System::CTR ? RomTypes::rom3DS
                                                : RomTypes::romGBA;
  const TrimDecision d = DecideTrimPoint(type, bytes, trimOptions);

  const auto trim = static_cast<std::uint64_t>(d.NewSize);
  if (d.Kind != TrimKind::Cut) {
    if (trim != 0) Fail("a decision that cuts nothing names a length", trim, fileSize);
    return;  // nothing is written: always safe
  }
  if (trim == 0) Fail("a cut to nothing", trim, fileSize);
  if (trim > static_cast<std::uint64_t>(fileSize)) Fail("beyond the image's end", trim, fileSize);
  if (trim < static_cast<std::uint64_t>(HeaderRegion(system, image))) {
    Fail("inside the header", trim, fileSize);
  }
  if (system == System::DS && trim < DsDeclaredEnd(image)) {
    Fail("a part the header places is cut", trim, fileSize);
  }
  if (system == System::GBA) {
    // Every byte cut off equals the filler (the last byte); bytes past the written part are 0.
    const std::uint8_t filler = extra == 0 && !image.empty() ? image.back() : 0;
    for (std::uint64_t i = trim; i < static_cast<std::uint64_t>(fileSize); ++i) {
      const std::uint8_t b = i < image.size() ? image[i] : 0;
      if (b != filler) Fail("data cut off", trim, fileSize);
    }
    if (trim + 3 > static_cast<std::uint64_t>(fileSize))
      Fail("fewer than three filler bytes cut", trim, fileSize);
  }
}

}  // namespace cw::fuzz
