/*
 * Decides whether the selected row can show its image information, and builds the text lines that
 * describe a GBA or 3DS image. The row functions share one decision and return a request instead
 * of showing anything. The line builders each read a fixed-size header from the start of the file
 * and pick fields at fixed offsets; the 3DS one reads a second header where the first partition
 * begins.
 */
#include "core/entries/rom_info.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/base/byte_order.h"
#include "core/base/text_util.h"
#include "core/platform/file_io.h"

namespace cw {

namespace {

RomInfoRequest RomInfoOf(const RomFile& rom) {
  using Action = RomInfoRequest::Action;
  // Kind is tested before presence, so an archive entry is refused without a look for its file.
  if (rom.IsPacked || rom.RomType != RomTypes::romNDS) return {Action::kRefuse, {}};
  // A missing file gives the same default request as having no row selected.
  if (!IsPresent(rom.FileFullPath)) return {};
  return {Action::kShow, rom.FileFullPath};
}

}  // namespace

RomInfoRequest RomInfoFor(const std::vector<RomFile>& romList,
                          std::optional<std::size_t> selectedRow) {
  // The selection is tested for a value before it is read, and a row past the end of the list
  // counts as none.
  if (!selectedRow || *selectedRow >= romList.size()) return {};
  return RomInfoOf(romList[*selectedRow]);
}

RomInfoRequest RomInfoFor(const EntryRows& romList, std::optional<std::size_t> selectedRow) {
  if (!selectedRow || *selectedRow >= romList.size()) return {};
  return RomInfoOf(romList[*selectedRow]);
}

namespace {

constexpr char kNoBanner[] = "No banner: only DS images carry titles and an icon.";

std::string Hex(std::uint64_t v, int digits) {
  // `digits` is a minimum width, filled with zeros: 0x200 with 4 digits gives "0x0200", and larger
  // values simply run longer. A full 64-bit value needs 2 + 16 characters and the NUL, which fits.
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(v));
  return text;
}

std::string DecHex(std::uint64_t v, int digits) {
  return std::to_string(v) + " (" + Hex(v, digits) + ")";
}

// Header characters as text: up to the first NUL, control characters left out.
std::string HeaderText(const std::uint8_t* bytes, std::size_t start, std::size_t count) {
  return StripControlChars(CutAtNul(BytesToStr(bytes, start, count)));
}

std::vector<std::string> InfoHead(const std::string& path, const std::string& type) {
  return {ExtractFileName(path), std::string(33, '-'), "", "Type: " + type};
}

}  // namespace

std::vector<std::string> GbaInfoLines(const std::string& path) {
  std::uint8_t h[0xC0];
  File::OpenRead(path).ReadZeroFilled(0, h, sizeof h);
  // The complement check covers the bytes from the title to the software version.
  unsigned sum = 0;
  for (std::size_t i = 0xA0; i <= 0xBC; ++i) sum += h[i];
  // The check byte brings the sum, 0x19 and itself to 0 modulo 256. For a sum of 0x1234, the low
  // byte of 0 - 0x1234 - 0x19 is 0xB3, and 0x34 + 0x19 + 0xB3 = 0x100. Unsigned wrap-around makes
  // the subtraction well defined.
  const auto check = static_cast<std::uint8_t>(0u - sum - 0x19u);
  std::vector<std::string> lines = InfoHead(path, "Game Boy Advance image");
  lines.insert(lines.end(), {
                                "Game Title: " + HeaderText(h, 0xA0, 12),
                                "Game Code: " + HeaderText(h, 0xAC, 4),
                                "Maker Code: " + HeaderText(h, 0xB0, 2),
                                "Fixed Value: " + DecHex(h[0xB2], 2) + " (0x96 in a valid header)",
                                "Unit Code: " + std::to_string(h[0xB3]),
                                "Device Type: " + std::to_string(h[0xB4]),
                                "Software Version: " + std::to_string(h[0xBC]),
                                "Header Checksum: " + DecHex(h[0xBD], 2),
                                "Real Header Checksum: " + DecHex(check, 2),
                                "",
                                kNoBanner,
                            });
  return lines;
}

std::vector<std::string> CtrInfoLines(const std::string& path) {
  const File file = File::OpenRead(path);
  // The last field read is the four-byte one at 0x300, hence the size.
  std::uint8_t h[0x304];
  file.ReadZeroFilled(0, h, sizeof h);
  if (std::memcmp(h + 0x100, "NCSD", 4) != 0) {
    std::vector<std::string> lines =
        InfoHead(path, "unknown: no NCSD header (a 3DS card image has \"NCSD\" at 0x100)");
    lines.push_back("Found at 0x100: " + HeaderText(h, 0x100, 4));
    return lines;
  }
  // Sizes and offsets count media units of 0x200 bytes shifted by the exponent at 0x18E.
  const unsigned shift = h[0x18E] > 22 ? 0 : h[0x18E];
  // An exponent above 22 is taken as 0. At 22 the unit is 2^31, so its product with a 32-bit count
  // still fits 64 bits. With exponent 0, a count of 0x40000 gives 0x8000000 bytes.
  const std::uint64_t unit = std::uint64_t{0x200} << shift;
  static constexpr const char* kMediaTypes[] = {"inner device", "Card1", "Card2",
                                                "extended device"};
  const std::uint8_t media = h[0x18D];
  std::vector<std::string> lines = InfoHead(path, "Nintendo 3DS card image (NCSD)");
  // The card size is multiplied by the unit, while the used size is shown as stored. The media ID
  // is put together from two little-endian words, the high one first, each without its "0x".
  lines.insert(lines.end(),
               {
                   "Card Size: " + DecHex(LoadLe32(h + 0x104) * unit, 8),
                   "Used Size: " + DecHex(LoadLe32(h + 0x300), 8),
                   "Media ID: " + Hex(LoadLe32(h + 0x10C), 8).substr(2) +
                       Hex(LoadLe32(h + 0x108), 8).substr(2),
                   "Media Type: " + (media < 4 ? std::string(kMediaTypes[media])
                                               : "unknown (" + std::to_string(media) + ")"),
                   "Media Unit: " + DecHex(unit, 4),
                   "Card Writable Address: " + Hex(LoadLe32(h + 0x200), 8),
               });
  std::uint64_t first = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    // Each slot takes eight bytes, offset then length, so partition 1 is read from 0x128 and
    // 0x12C.
    const std::uint64_t offset = LoadLe32(h + 0x120 + 8 * i) * unit;
    const std::uint64_t length = LoadLe32(h + 0x124 + 8 * i) * unit;
    if (length == 0) continue;  // an unused slot
    // `first` stays 0 when slot 0 is unused, and the codes below are then left out.
    if (i == 0) first = offset;
    lines.push_back("Partition " + std::to_string(i) + ": offset " + DecHex(offset, 8) + ", size " +
                    DecHex(length, 8));
  }
  // The first partition's own header names the game.
  std::uint8_t ncch[0x160];
  if (first != 0 && first <= static_cast<std::uint64_t>(file.Size())) {
    file.ReadZeroFilled(static_cast<std::int64_t>(first), ncch, sizeof ncch);
    // The mark is checked before the codes are read, so that bytes of some other content are not
    // listed as codes.
    if (std::memcmp(ncch + 0x100, "NCCH", 4) == 0) {
      lines.push_back("Product Code: " + HeaderText(ncch, 0x150, 16));
      lines.push_back("Maker Code: " + HeaderText(ncch, 0x110, 2));
    }
  }
  lines.insert(lines.end(), {"", kNoBanner});
  return lines;
}

}  // namespace cw
