/*
 * Decodes the header and banner of a DS image and lays them out as lines of text plus an RGBA
 * icon. ReadRomInfo drives it: the header is read first because its IconTitles word says where the
 * banner lies, then both are decoded from fixed-size buffers and formatted. The decoders work on
 * bytes alone and check nothing against the image, so odd values are shown as they stand. Lines
 * keep raw characters until ShownInfoLine prepares one for display.
 */
#include "core/image/nds_header.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "core/base/byte_order.h"
#include "core/base/text_decode.h"
#include "core/base/text_util.h"
#include "core/platform/file_io.h"

namespace cw {
namespace {

// Entry i is what eight single-bit steps make of the byte i, so CalcCRC16 can take a whole byte
// per lookup. Entry 1, for example, is 0xC0C1.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr auto kCrcTable = MakeCrcTable();

// These three widen to 32 bits to suit the fields of HeaderInfo and do no bounds check: callers
// must keep the offset inside the buffer.
std::uint32_t U8(const std::uint8_t* b, std::size_t off) {
  return b[off];
}
std::uint32_t U16(const std::uint8_t* b, std::size_t off) {
  return LoadLe16(b + off);
}
std::uint32_t U32(const std::uint8_t* b, std::size_t off) {
  return LoadLe32(b + off);
}

}  // namespace

// The low byte of the running value, mixed with the data byte, picks the table entry; the high
// byte moves down. No data gives 0xFFFF.
std::uint16_t CalcCRC16(const std::uint8_t* data, std::size_t length) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF]);
  }
  return crc;
}

// Taking the array by reference fixes its length at compile time; the last field read, at 0x15E,
// ends exactly at kNdsHeaderBytes.
HeaderInfo DecodeNDSHeader(const std::uint8_t (&b)[kNdsHeaderBytes]) {
  HeaderInfo h;
  h.GameTittle = BytesToStr(b, 0x000, 12);
  h.GameCode = BytesToStr(b, 0x00C, 4);
  h.HeadMakerCode = BytesToStr(b, 0x010, 2);
  h.UnitCode = U8(b, 0x012);
  h.DeviceCode = U8(b, 0x013);
  h.CardSize = U8(b, 0x014);
  h.RomVersion = U8(b, 0x01E);
  h.AutoStart = U8(b, 0x01F);
  h.ARM9Source = U32(b, 0x020);
  h.ARM9Exec = U32(b, 0x024);
  h.ARM9Copy = U32(b, 0x028);
  h.ARM9Size = U32(b, 0x02C);
  h.ARM7Source = U32(b, 0x030);
  h.ARM7Exec = U32(b, 0x034);
  h.ARM7Copy = U32(b, 0x038);
  h.ARM7Size = U32(b, 0x03C);
  h.FilenameOffset = U32(b, 0x040);
  h.FilenameSize = U32(b, 0x044);
  h.FATOffset = U32(b, 0x048);
  h.FatSize = U32(b, 0x04C);
  h.ARM9OverlaySource = U32(b, 0x050);
  h.ARM9OverlaySize = U32(b, 0x054);
  h.ARM7OverlaySource = U32(b, 0x058);
  h.ARM7OverlaySize = U32(b, 0x05C);
  h.ControlFlagsRead = U32(b, 0x060);
  h.ControlFlagsInit = U32(b, 0x064);
  h.IconTitles = U32(b, 0x068);
  h.SecureCRC16 = U16(b, 0x06C);
  h.RomTimeout = U16(b, 0x06E);
  h.ARM9Unk = U32(b, 0x070);
  h.ARM7Unk = U32(b, 0x074);
  h.RomSize = U32(b, 0x080);
  h.HeaderSize = U32(b, 0x084);
  h.LogoCRC16 = U16(b, 0x15C);
  h.HeaderCRC16 = U16(b, 0x15E);
  // Covers the bytes before 0x15E, leaving out the stored checksum itself, so the value can be
  // compared with HeaderCRC16.
  h.MyHeaderCRC16 = CalcCRC16(b, 0x15E);
  return h;
}

BannerInfo DecodeNDSBanner(const std::uint8_t (&b)[kNdsBannerBytes]) {
  BannerInfo info;
  info.Version = U16(b, 0x000);
  info.CRC16 = U16(b, 0x002);
  info.TitleJP = BytesToStr(b, 0x240, 256);
  info.TitleEN = BytesToStr(b, 0x340, 256);
  info.TitleFR = BytesToStr(b, 0x440, 256);
  info.TitleGR = BytesToStr(b, 0x540, 256);
  info.TitleIT = BytesToStr(b, 0x640, 256);
  info.TitleSP = BytesToStr(b, 0x740, 256);
  // Titles lie 0x100 bytes apart: index 0 is at 0x240 and index 5 at 0x740, ending at the banner's
  // last byte. This order must match kTitleLabels in ReadRomInfo.
  for (std::size_t i = 0; i < info.TitleLines.size(); ++i) {
    info.TitleLines[i] = BannerTitleLines(b + 0x240 + 0x100 * i, 0x100);
  }
  info.IconRgba = DecodeBannerIcon(b);
  return info;
}

std::vector<std::uint8_t> DecodeBannerIcon(const std::uint8_t (&b)[kNdsBannerBytes]) {
  // The pixels take 16 tiles of 32 bytes, 0x20 to 0x220, and the palette's 16 two-byte entries
  // follow directly.
  constexpr std::size_t kPixels = 0x20, kPalette = 0x220;
  std::array<std::array<std::uint8_t, 4>, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::uint32_t c = U16(b, kPalette + 2 * i);
    // Five bits a channel, widened so that 31 becomes 255.
    auto wide = [](std::uint32_t v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); };
    // Red is in the lowest five bits, so 0x001F becomes 255, 0, 0. Entry 0 keeps its colour but
    // gets alpha 0.
    palette[i] = {wide(c & 0x1F), wide((c >> 5) & 0x1F), wide((c >> 10) & 0x1F),
                  static_cast<std::uint8_t>(i == 0 ? 0 : 255)};
  }
  constexpr int kSide = kBannerIconSide;
  std::vector<std::uint8_t> rgba(std::size_t{kSide} * kSide * 4);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Pixels are stored tile by tile, so each output position is mapped back to its source. For
      // x 9, y 10 the tile is 5 and the byte is 0x20 + 160 + 8 + 0 = 0xC8; x is odd, so its high
      // nibble counts.
      const auto tile = static_cast<std::size_t>((y / 8) * (kSide / 8) + x / 8);
      const std::uint8_t pair = b[kPixels + tile * 32 + static_cast<std::size_t>(y % 8) * 4 +
                                  static_cast<std::size_t>(x % 8) / 2];
      const std::size_t colour = (x % 2 == 0) ? (pair & 0x0F) : (pair >> 4);
      const auto at = (static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4;
      for (std::size_t k = 0; k < 4; ++k) rgba[at + k] = palette[colour][k];
    }
  }
  return rgba;
}

std::vector<std::string> BannerTitleLines(const std::uint8_t* title, std::size_t size) {
  // Counts whole two-byte units, so an odd last byte is ignored. The end is a unit with both bytes
  // zero: one zero byte is normal, as in 41 00 for "A".
  const std::size_t total = size / 2;
  std::size_t units = 0;
  while (units < total && (title[2 * units] != 0 || title[2 * units + 1] != 0)) ++units;
  const std::string text =
      Utf16ToUtf8(std::string_view(reinterpret_cast<const char*>(title), 2 * units), false);
  // Starts with one empty line, and the trimming at the end stops at one, so the result is never
  // empty. AddTitle relies on this when it calls front().
  std::vector<std::string> lines(1);
  // Bytes of multi-byte UTF-8 characters are 0x80 or more and must be compared as unsigned, or
  // they would be dropped where char is signed. A CR is dropped, so "A\r\nB\n" gives "A" and "B".
  for (const char ch : text) {
    if (ch == '\n') {
      lines.emplace_back();
    } else if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) {
      lines.back() += ch;
    }
  }
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

HeaderInfo ReadNDSHeader(const File& file) {
  std::uint8_t bytes[kNdsHeaderBytes];
  file.ReadZeroFilled(0, bytes, sizeof bytes);
  return DecodeNDSHeader(bytes);
}

BannerInfo ReadNDSBanner(const File& file, std::uint32_t offset) {
  std::uint8_t bytes[kNdsBannerBytes];
  file.ReadZeroFilled(offset, bytes, sizeof bytes);
  return DecodeNDSBanner(bytes);
}

// The separator is compared before any escaping, which would otherwise turn its CR and LF into
// visible text.
std::string ShownInfoLine(const std::string& line) {
  // Header texts and names come from the image and its folder: none may break a line or reach a
  // terminal as a control sequence.
  return line == "\r\n" ? std::string() : EscapeControlChars(CutAtNul(line));
}

namespace {

// A number in decimal with its hexadecimal form of `digits` digits beside it.
std::string DecHex(std::uint32_t v, int digits) {
  // Eight digits need 14 characters with the brackets, prefix and final NUL, so 16 are enough for
  // the widths used here. DecHex(255, 4) gives "255 (0x00FF)".
  char hex[16];
  std::snprintf(hex, sizeof hex, " (0x%0*X)", digits, static_cast<unsigned>(v));
  return std::to_string(v) + hex;
}

// "Label: " and the title's first line, then its further lines indented under the first.
void AddTitle(std::vector<std::string>& lines, const std::string& label,
              const std::vector<std::string>& title) {
  // `title` must hold at least one line. Further lines are indented by the label's length, 15
  // spaces for "English Title: ".
  lines.push_back(label + title.front());
  for (std::size_t i = 1; i < title.size(); ++i) {
    lines.push_back(std::string(label.size(), ' ') + title[i]);
  }
}

}  // namespace

std::vector<std::string> RomInfoLines(const std::string& path) {
  return ReadRomInfo(path).lines;
}

RomInfoView ReadRomInfo(const std::string& path) {
  HeaderInfo h;
  BannerInfo b;
  {
    // The file object lives only in this inner scope, so it is gone before the formatting starts;
    // h and b are declared outside to outlast it.
    const File file = File::OpenRead(path);
    h = ReadNDSHeader(file);
    b = ReadNDSBanner(file, h.IconTitles);
  }
  auto num = [](std::uint32_t v) { return std::to_string(v); };
  auto word = [](std::uint32_t v) { return DecHex(v, 8); };
  auto half = [](std::uint32_t v) { return DecHex(v, 4); };
  RomInfoView view;
  // Each entry is one line whatever its text holds, so the CR LF separator stays the 40th. A field
  // added above it would move it, and changing its text would stop ShownInfoLine from recognising
  // it. Only the titles, added afterwards, vary in line count.
  view.lines = {
      ExtractFileName(path),
      "---------------------------------",
      "",
      "Game Tittle: " + h.GameTittle,
      "Game Code: " + h.GameCode,
      "Game Head Marker Code: " + h.HeadMakerCode,
      "Unit Code: " + num(h.UnitCode),
      "Device Code: " + num(h.DeviceCode),
      "Card Size: " + num(h.CardSize),
      "Rom Version: " + num(h.RomVersion),
      "Auto Start: " + num(h.AutoStart),
      "ARM9 Source: " + word(h.ARM9Source),
      "ARM9 Exec: " + word(h.ARM9Exec),
      "ARM9 Copy: " + word(h.ARM9Copy),
      "ARM9 Size: " + word(h.ARM9Size),
      "ARM7 Source: " + word(h.ARM7Source),
      "ARM7 Exec: " + word(h.ARM7Exec),
      "ARM7 Copy: " + word(h.ARM7Copy),
      "ARM7 Size: " + word(h.ARM7Size),
      "Filename Offset: " + word(h.FilenameOffset),
      "Filename Size: " + word(h.FilenameSize),
      "Fat Offset: " + word(h.FATOffset),
      "Fat Size: " + word(h.FatSize),
      "ARM9 Overlay Source: " + word(h.ARM9OverlaySource),
      "ARM9 Overlay Size: " + word(h.ARM9OverlaySize),
      "ARM7 Overlay Source: " + word(h.ARM7OverlaySource),
      "ARM7 Overlay Size: " + word(h.ARM7OverlaySize),
      "Control Flas Read: " + word(h.ControlFlagsRead),
      "Control Flags Init: " + word(h.ControlFlagsInit),
      "Icon and Titles: " + word(h.IconTitles),
      "Secure CRC16: " + half(h.SecureCRC16),
      "Rom Timeout: " + num(h.RomTimeout),
      "ARM9 Unk: " + word(h.ARM9Unk),
      "ARM7 Unk: " + word(h.ARM7Unk),
      "Rom Size: " + word(h.RomSize),
      "Header Size: " + word(h.HeaderSize),
      "Logo CRC16: " + half(h.LogoCRC16),
      "Header CRC16: " + half(h.HeaderCRC16),
      "Real Header CRC16: " + half(h.MyHeaderCRC16),
      "\r\n",
      "Banner Info",
      "-----------",
      "Version: " + num(b.Version),
      "Banner CRC16: " + half(b.CRC16),
  };
  static constexpr const char* kTitleLabels[] = {
      "Japanese Title: ", "English Title: ", "French Title: ",
      "German Title: ",   "Italian Title: ", "Spanish Title: "};
  // The index ties label to title, so both arrays need the same six languages in the same order.
  for (std::size_t i = 0; i < b.TitleLines.size(); ++i) {
    AddTitle(view.lines, kTitleLabels[i], b.TitleLines[i]);
  }
  // Offset 0 names no banner: the header's own bytes are no icon.
  if (h.IconTitles != 0) view.iconRgba = std::move(b.IconRgba);
  return view;
}

}  // namespace cw
