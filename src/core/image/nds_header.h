#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cw {

class File;

// The decoded DS cartridge header. Strings hold the raw bytes as characters, NULs included.
struct HeaderInfo {
  std::string GameTittle;
  std::string GameCode;
  std::string HeadMakerCode;
  std::uint32_t UnitCode = 0;
  std::uint32_t DeviceCode = 0;
  std::uint32_t CardSize = 0;
  std::uint32_t RomVersion = 0;
  std::uint32_t AutoStart = 0;
  std::uint32_t ARM9Source = 0;
  std::uint32_t ARM9Exec = 0;
  std::uint32_t ARM9Copy = 0;
  std::uint32_t ARM9Size = 0;
  std::uint32_t ARM7Source = 0;
  std::uint32_t ARM7Exec = 0;
  std::uint32_t ARM7Copy = 0;
  std::uint32_t ARM7Size = 0;
  std::uint32_t FilenameOffset = 0;
  std::uint32_t FilenameSize = 0;
  std::uint32_t FATOffset = 0;
  std::uint32_t FatSize = 0;
  std::uint32_t ARM9OverlaySource = 0;
  std::uint32_t ARM9OverlaySize = 0;
  std::uint32_t ARM7OverlaySource = 0;
  std::uint32_t ARM7OverlaySize = 0;
  std::uint32_t ControlFlagsRead = 0;
  std::uint32_t ControlFlagsInit = 0;
  std::uint32_t IconTitles = 0;
  std::uint32_t SecureCRC16 = 0;
  std::uint32_t RomTimeout = 0;
  std::uint32_t ARM9Unk = 0;
  std::uint32_t ARM7Unk = 0;
  std::uint32_t RomSize = 0;
  std::uint32_t HeaderSize = 0;
  std::uint32_t LogoCRC16 = 0;
  std::uint32_t HeaderCRC16 = 0;
  std::uint32_t MyHeaderCRC16 = 0;
};

// The decoded banner (icon and titles). Titles are the raw UTF-16 bytes taken one byte per
// character, as the header strings are.
struct BannerInfo {
  std::uint32_t Version = 0;
  std::uint32_t CRC16 = 0;
  std::uint32_t MyCRC16 = 0;
  std::string TitleJP;
  std::string TitleEN;
  std::string TitleFR;
  std::string TitleGR;
  std::string TitleIT;
  std::string TitleSP;
  // The six titles (Japanese, English, French, German, Italian, Spanish) decoded as UTF-16, one
  // entry per line of the title.
  std::array<std::vector<std::string>, 6> TitleLines;
  // The 32×32 icon as RGBA bytes, row by row (see DecodeBannerIcon).
  std::vector<std::uint8_t> IconRgba;
};

inline constexpr std::size_t kNdsHeaderBytes = 0x160;
inline constexpr std::size_t kNdsBannerBytes = 0x840;
inline constexpr int kBannerIconSide = 32;

// CRC-16/MODBUS (reflected 0xA001, initial 0xFFFF, no final XOR).
std::uint16_t CalcCRC16(const std::uint8_t* data, std::size_t length);

HeaderInfo DecodeNDSHeader(const std::uint8_t (&bytes)[kNdsHeaderBytes]);
BannerInfo DecodeNDSBanner(const std::uint8_t (&bytes)[kNdsBannerBytes]);

// The banner's icon: 4×4 tiles of 8×8 pixels at 4 bits a pixel (low nibble first), coloured by the
// 16-entry BGR555 palette behind them, whose entry 0 is transparent. Returns 32×32 pixels of
// red, green, blue and alpha bytes, row by row.
std::vector<std::uint8_t> DecodeBannerIcon(const std::uint8_t (&bytes)[kNdsBannerBytes]);

// A banner title of `size` bytes of UTF-16LE, up to its first NUL, as UTF-8 lines: split at its
// line feeds, other control characters dropped, no empty lines at its end.
std::vector<std::string> BannerTitleLines(const std::uint8_t* title, std::size_t size);

// Read from an open image; bytes past the end of the file read as zero.
HeaderInfo ReadNDSHeader(const File& file);
BannerInfo ReadNDSBanner(const File& file, std::uint32_t offset);

// The header info view of a DS image: its lines, in order, and the banner's icon (RGBA as
// DecodeBannerIcon gives it; empty when the header names no banner).
struct RomInfoView {
  std::vector<std::string> lines;
  std::vector<std::uint8_t> iconRgba;
};
RomInfoView ReadRomInfo(const std::string& path);

// The lines of the header info view for a DS image, in order. Strings keep their NULs; a view
// shows each line up to its first NUL. Line 40 is the two characters CR LF. Numbers that are
// addresses, sizes or checksums show in hexadecimal beside the decimal. Each banner title takes
// one line per line of its own, the further ones indented under the first.
std::vector<std::string> RomInfoLines(const std::string& path);

// A line of RomInfoLines as a text box shows it: up to its first NUL, control characters escaped
// as the log escapes them, and the CR LF line between header and banner as one blank line.
std::string ShownInfoLine(const std::string& line);

}  // namespace cw
