/*
 * Checks what is read out of a DS image: the header and its checksum, the banner's titles and
 * icon, and the text lines made from them, plus the string helpers for names and titles. Tests
 * either read a fixture image, and skip when it is absent, or write a small image from
 * offset-and-bytes patches and read it back. The header has to be read before the banner, because
 * ReadNDSBanner takes the banner's offset from the header's IconTitles. Titles and icon are also
 * decoded straight from byte arrays, without a file.
 */
#include "core/image/nds_header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/base/text_util.h"
#include "core/platform/file_io.h"
#include "fixtures.h"
#include "image_builder.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::Patch;

TEST(CalcCRC16, KnownValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(CalcCRC16(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()), 0x4B37);
  // 350 is 0x15E, the length the header checksum covers in the short-file test below. A CRC that
  // started at zero without a final XOR would give 0 for these bytes, so this pins the start value
  // as well as the polynomial.
  const std::uint8_t zeros[350] = {};
  EXPECT_EQ(CalcCRC16(zeros, sizeof zeros), 0x1BCC);
}

TEST(NdsHeader, DecodesTheFixtureAndItsChecksum) {
  CW_SKIP_WITHOUT_FIXTURES();
  const File f = File::OpenRead(std::string(CW_FIXTURES_DIR) + "/nds/GodMode9i.nds");
  const HeaderInfo h = ReadNDSHeader(f);
  EXPECT_EQ(h.UnitCode, 2u);
  EXPECT_EQ(h.RomSize, 0x34A40u);
  EXPECT_EQ(h.MyHeaderCRC16, h.HeaderCRC16);  // an intact header
  EXPECT_EQ(h.GameTittle.size(), 12u);
}

TEST(NdsHeader, ShortFilesAndRawStrings) {
  test::TempDir dir;
  std::vector<std::uint8_t> title = {'A', 'B', 'C'};
  // Banner at 0x200 with an ASCII English title stored as UTF-16 and a two-line French one.
  std::vector<std::uint8_t> en, fr;
  // Each ASCII character becomes its byte followed by 0, the little-endian UTF-16 form, so "Game"
  // takes 8 bytes.
  for (char c : std::string("Game")) en.insert(en.end(), {static_cast<std::uint8_t>(c), 0});
  for (char c : std::string("A\nB")) fr.insert(fr.end(), {static_cast<std::uint8_t>(c), 0});
  // The word at 0x68 points to the banner, which fills the file's last 0x840 bytes. Titles lie
  // 0x100 bytes apart from banner offset 0x240, so 0x340 is index 1 (English) and 0x440 index 2
  // (French), while index 0 stays all zeros.
  test::WriteImage(
      dir / "t.nds", 0x200 + 0x840,
      {{0, title}, {0x68, test::Le32(0x200)}, {0x200 + 0x340, en}, {0x200 + 0x440, fr}});
  const File f = File::OpenRead(dir / "t.nds");
  const HeaderInfo h = ReadNDSHeader(f);
  // The field keeps its full 12 bytes, padding included. The explicit length is needed because a
  // plain literal would end at the first NUL.
  EXPECT_EQ(h.GameTittle, std::string("ABC\0\0\0\0\0\0\0\0\0", 12));
  const BannerInfo b = ReadNDSBanner(f, h.IconTitles);
  EXPECT_EQ(b.TitleEN.size(), 256u);
  EXPECT_EQ(b.TitleEN.substr(0, 8), std::string("G\0a\0m\0e\0", 8));
  // Stripping removes the line feed along with the NULs, so the two French lines run together as
  // "AB"; only TitleLines keeps the break.
  EXPECT_EQ(StripControlChars(b.TitleEN), "Game");
  EXPECT_EQ(StripControlChars(b.TitleFR), "AB");
  // Decoded, a title keeps its lines apart.
  EXPECT_EQ(b.TitleLines[1], std::vector<std::string>{"Game"});
  EXPECT_EQ(b.TitleLines[2], (std::vector<std::string>{"A", "B"}));
  // A title of zeros gives one empty line, not an empty list.
  EXPECT_EQ(b.TitleLines[0], std::vector<std::string>{""});

  // A file shorter than the header decodes with zeros for the missing bytes.
  test::WriteImage(dir / "short.nds", 0x20, {{0x12, {7}}});
  const HeaderInfo s = ReadNDSHeader(File::OpenRead(dir / "short.nds"));
  EXPECT_EQ(s.UnitCode, 7u);
  EXPECT_EQ(s.RomSize, 0u);
  // The checksum runs over the whole 0x15E-byte range with zeros for what the file lacks, not over
  // just the 0x20 bytes present.
  std::uint8_t expected[0x15E] = {};
  expected[0x12] = 7;
  EXPECT_EQ(s.MyHeaderCRC16, CalcCRC16(expected, sizeof expected));
}

TEST(NdsHeader, InfoLinesForTheFixture) {
  CW_SKIP_WITHOUT_FIXTURES();
  const auto lines = RomInfoLines(std::string(CW_FIXTURES_DIR) + "/nds/GodMode9i.nds");
  // Each of the six two-line titles takes two lines.
  ASSERT_EQ(lines.size(), 56u);
  EXPECT_EQ(lines[0], "GodMode9i.nds");
  EXPECT_EQ(lines[1], std::string(33, '-'));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[6], "Unit Code: 2");
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(lines[27].rfind("Control Flas Read: ", 0), 0u);
  EXPECT_EQ(lines[11], "ARM9 Source: 16384 (0x00004000)");
  EXPECT_EQ(lines[34], "Rom Size: 215616 (0x00034A40)");
  EXPECT_EQ(lines[31], "Rom Timeout: 1310");
  EXPECT_EQ(lines[43], "Banner CRC16: 42406 (0xA5A6)");
  // Compares what follows ": " in both lines, so the values must agree whatever the labels say.
  EXPECT_EQ(lines[37].substr(lines[37].find(": ") + 2), lines[38].substr(lines[38].find(": ") + 2));
  EXPECT_EQ(lines[39], "\r\n");
  EXPECT_EQ(lines[40], "Banner Info");
  EXPECT_EQ(lines[41], std::string(11, '-'));
  EXPECT_EQ(lines[44], "Japanese Title: GodMode9i");
  // A title's second line is indented by the width of its label: 16 spaces for "Japanese Title: ",
  // but 15 for "Spanish Title: " below.
  EXPECT_EQ(lines[45], "                Rocket Robz");
  EXPECT_EQ(lines[46], "English Title: GodMode9i");
  EXPECT_EQ(lines[54], "Spanish Title: GodMode9i");
  EXPECT_EQ(lines[55], "               Rocket Robz");
  for (std::size_t i = 44; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].find('\0'), std::string::npos) << i;
  }
}

TEST(NdsHeader, TitlesAreUtf16Lines) {
  // Lays text out as a banner stores it: 256 zero-filled bytes, low byte first, so U+30DD becomes
  // DD 30. The text must not exceed 128 UTF-16 units, or the writes would pass the end.
  auto utf16 = [](std::u16string_view text) {
    std::vector<std::uint8_t> bytes(256, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      bytes[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    return bytes;
  };
  const struct {
    std::u16string_view text;
    std::vector<std::string> lines;
  } cases[] = {
      {u"Pok\u00e9mon\nPearl\nNintendo", {"Pok\u00e9mon", "Pearl", "Nintendo"}},
      // Japanese: a byte-per-character reading would make nonsense of it.
      {u"\u30DD\u30B1\u30E2\u30F3", {"\u30DD\u30B1\u30E2\u30F3"}},
      // U+300A has 0x0A as its low byte: no line break.
      {u"a\u300Ab", {"a\u300Ab"}},
      {u"x\r\ny\n\n", {"x", "y"}},
      {u"\u0000after", {""}},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes = utf16(c.text);
    EXPECT_EQ(BannerTitleLines(bytes.data(), bytes.size()), c.lines);
  }
  // A title without a NUL ends with its bytes.
  const std::vector<std::uint8_t> full(256, 'A');
  // The bytes pair up as 128 units of U+4141, each three bytes long in UTF-8, giving one line of
  // 384 bytes.
  EXPECT_EQ(BannerTitleLines(full.data(), full.size()).front().size(), 128u * 3);
}

TEST(NdsHeader, BannerIconIsDecodedTileByTile) {
  std::uint8_t banner[kNdsBannerBytes] = {};
  // Palette: 0 (transparent), 1 pure red, 2 pure blue (BGR555).
  banner[0x222] = 0x1F;
  // Entries are two bytes each from 0x220, so this is the high byte of entry 2: 0x7C00 sets the
  // five blue bits.
  banner[0x225] = 0x7C;
  // Tile 0, row 0: pixels 0 and 1 are colours 1 and 2 (low nibble first).
  banner[0x20] = 0x21;
  // Tile 5 (second tile row, second column), row 3, pixel 7: colour 1 -> pixel (15, 11).
  banner[0x20 + 5 * 32 + 3 * 4 + 3] = 0x10;
  const std::vector<std::uint8_t> rgba = DecodeBannerIcon(banner);
  ASSERT_EQ(rgba.size(), 32u * 32u * 4u);
  auto pixel = [&](int x, int y) {
    const auto at = static_cast<std::size_t>((y * 32 + x) * 4);
    return std::vector<std::uint8_t>(rgba.begin() + at, rgba.begin() + at + 4);
  };
  // A full five-bit channel, 31, has to widen to 255 and not to 248.
  EXPECT_EQ(pixel(0, 0), (std::vector<std::uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(1, 0), (std::vector<std::uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(2, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // With four tiles to a row, tile 5 starts at (8, 8); adding pixel 7 and row 3 gives (15, 11).
  // Its left neighbour, the low nibble of the same byte, stays transparent.
  EXPECT_EQ(pixel(15, 11), (std::vector<std::uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(14, 11)[3], 0);

  // The fixture's icon has colour; an image whose header names no banner has none.
  CW_SKIP_WITHOUT_FIXTURES();
  const RomInfoView info = ReadRomInfo(std::string(CW_FIXTURES_DIR) + "/nds/GodMode9i.nds");
  ASSERT_EQ(info.iconRgba.size(), 32u * 32u * 4u);
  std::size_t opaque = 0;
  // Starts at the first alpha byte and steps by whole pixels, counting the opaque ones.
  for (std::size_t i = 3; i < info.iconRgba.size(); i += 4) opaque += info.iconRgba[i] == 255;
  EXPECT_GT(opaque, 100u);
  test::TempDir dir;
  test::WriteImage(dir / "nobanner.nds", 0x1000, {});
  EXPECT_TRUE(ReadRomInfo(dir / "nobanner.nds").iconRgba.empty());
}

struct TextCase {
  std::string in;
  std::string out;
};

TEST(TextUtil, AnsiBytesBecomeOneCharacterEach) {
  const TextCase cases[] = {
      {"abc", "abc"},           {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\x80", "\xE2\x82\xAC"},  // euro sign
      {"\x81", "\xC2\x81"},      // undefined in the code page: kept as the C1 control
      {"\xE9", "\xC3\xA9"},      // Latin-1 range
      {"\x9F", "\xC5\xB8"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(AnsiToUtf8(c.in), c.out);
}

TEST(TextUtil, NameParts) {
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ExtractFileExt("/a/c.NDS"), ".NDS");
  // A name that is only a dot and letters counts as all extension.
  EXPECT_EQ(ExtractFileExt("/a/.nds"), ".nds");
  EXPECT_EQ(ExtractFileExt("x.tar.gz"), ".gz");
  EXPECT_EQ(ExtractFilePath("/a/b/c.nds"), "/a/b/");
  EXPECT_EQ(ExtractFilePath("c.nds"), "");
  EXPECT_EQ(ExtractFileName("/a/b/c.nds"), "c.nds");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), std::string("/a") + kPathDelimiter);
  EXPECT_EQ(IncludeTrailingPathDelimiter("/"), "/");
  EXPECT_TRUE(IsAllDigits("0123"));
  EXPECT_FALSE(IsAllDigits(""));
  EXPECT_FALSE(IsAllDigits("12a4"));
  // Only A to Z change; the bytes of a non-ASCII letter pass through.
  EXPECT_EQ(AsciiLower("ÄBC"), "Äbc");
  EXPECT_EQ(CutAtNul(std::string("ab\0cd", 5)), "ab");
}

}  // namespace
}  // namespace cw
