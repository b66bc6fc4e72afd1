/*
 * Decodes the fixed-offset fields of a DS cartridge header and its banner, and lays them out as
 * lines of text. The header has to be read first, because its word at 0x068 is the banner's offset
 * in the image. Decoding works on byte buffers alone, apart from the functions that read the file.
 * A checksum computed from the header bytes is listed beside the stored one, so a reader can
 * compare the two.
 */
#include "core/nds_header.h"

#include <array>

#include "core/byte_order.h"
#include "core/file_io.h"
#include "core/text_util.h"

namespace cw {
namespace {

// Entry i is what eight single-bit steps make of the byte i, lowest bit first, with the reflected
// polynomial 0xA001. Entry 1 starts as 0x0001, becomes 0xA001 after the first step, then 0xF001,
// and ends as 0xC0C1.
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

// Table-driven CRC-16 that starts at 0xFFFF and has no final inversion, so a length of 0 returns
// 0xFFFF. For the single byte 0x00 the index is 0xFF, whose entry is 0x4040, and the result is
// 0x00FF ^ 0x4040 = 0x40BF.
std::uint16_t CalcCRC16(const std::uint8_t* data, std::size_t length) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF]);
  }
  return crc;
}

// The parameter is a reference to an array of fixed size, so a caller cannot pass a shorter buffer
// by mistake. Values are copied as the image gives them; none is checked for plausibility here.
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
  // The sum covers 0x000 to 0x15D and stops right before the stored checksum at 0x15E, which
  // cannot be part of its own input. MyHeaderCRC16 equals HeaderCRC16 when the header is intact.
  h.MyHeaderCRC16 = CalcCRC16(b, 0x15E);
  return h;
}

// The six titles fill consecutive slots of 256 bytes from 0x240, so the last one ends at 0x840.
// Titles that later banner versions place after that are not decoded.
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
  return info;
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

// Makes one entry of RomInfoLines fit for display. The bare CR LF entry that separates header and
// banner is matched first and becomes an empty line, since escaping would otherwise treat it as
// control characters. Other lines are cut at their first NUL before escaping, which drops the zero
// padding of a short header text.
std::string ShownInfoLine(const std::string& line) {
  // Header texts and names come from the image and its folder: none may break a line or reach a
  // terminal as a control sequence.
  return line == "\r\n" ? std::string() : EscapeControlChars(CutAtNul(line));
}

std::vector<std::string> RomInfoLines(const std::string& path) {
  HeaderInfo h;
  BannerInfo b;
  {
    // The block limits the life of the File, so the image is closed again before the text is put
    // together.
    const File file = File::OpenRead(path);
    h = ReadNDSHeader(file);
    b = ReadNDSBanner(file, h.IconTitles);
  }
  auto num = [](std::uint32_t v) { return std::to_string(v); };
  // Numbers are printed in decimal, the checksums too. Control characters are stripped from the
  // titles here because a banner title may span several lines, while the header texts go in as
  // decoded and rely on ShownInfoLine for display.
  return {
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
      "ARM9 Source: " + num(h.ARM9Source),
      "ARM9 Exec: " + num(h.ARM9Exec),
      "ARM9 Copy: " + num(h.ARM9Copy),
      "ARM9 Size: " + num(h.ARM9Size),
      "ARM7 Source: " + num(h.ARM7Source),
      "ARM7 Exec: " + num(h.ARM7Exec),
      "ARM7 Copy: " + num(h.ARM7Copy),
      "ARM7 Size: " + num(h.ARM7Size),
      "Filename Offset: " + num(h.FilenameOffset),
      "Filename Size: " + num(h.FilenameSize),
      "Fat Offset: " + num(h.FATOffset),
      "Fat Size: " + num(h.FatSize),
      "ARM9 Overlay Source: " + num(h.ARM9OverlaySource),
      "ARM9 Overlay Size: " + num(h.ARM9OverlaySize),
      "ARM7 Overlay Source: " + num(h.ARM7OverlaySource),
      "ARM7 Overlay Size: " + num(h.ARM7OverlaySize),
      "Control Flas Read: " + num(h.ControlFlagsRead),
      "Control Flags Init: " + num(h.ControlFlagsInit),
      "Icon and Titles: " + num(h.IconTitles),
      "Secure CRC16: " + num(h.SecureCRC16),
      "Rom Timeout: " + num(h.RomTimeout),
      "ARM9 Unk: " + num(h.ARM9Unk),
      "ARM7 Unk: " + num(h.ARM7Unk),
      "Rom Size: " + num(h.RomSize),
      "Header Size: " + num(h.HeaderSize),
      "Logo CRC16: " + num(h.LogoCRC16),
      "Header CRC16: " + num(h.HeaderCRC16),
      "Real Header CRC16: " + num(h.MyHeaderCRC16),
      "\r\n",
      "Banner Info",
      "-----------",
      "Version: " + num(b.Version),
      "Banner CRC16: " + num(b.CRC16),
      "Japanese Title: " + StripControlChars(b.TitleJP),
      "English Title: " + StripControlChars(b.TitleEN),
      "French Title: " + StripControlChars(b.TitleFR),
      "German Title: " + StripControlChars(b.TitleGR),
      "Italian Title: " + StripControlChars(b.TitleIT),
      "Spanish Title: " + StripControlChars(b.TitleSP),
  };
}

}  // namespace cw
