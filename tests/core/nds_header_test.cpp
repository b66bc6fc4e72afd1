#include "core/nds_header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/file_io.h"
#include "core/text_util.h"
#include "image_builder.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::Patch;

TEST(CalcCRC16, KnownValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(CalcCRC16(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()), 0x4B37);
  const std::uint8_t zeros[350] = {};
  EXPECT_EQ(CalcCRC16(zeros, sizeof zeros), 0x1BCC);
}

TEST(NdsHeader, DecodesTheFixtureAndItsChecksum) {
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
  for (char c : std::string("Game")) en.insert(en.end(), {static_cast<std::uint8_t>(c), 0});
  for (char c : std::string("A\nB")) fr.insert(fr.end(), {static_cast<std::uint8_t>(c), 0});
  test::WriteImage(
      dir / "t.nds", 0x200 + 0x840,
      {{0, title}, {0x68, test::Le32(0x200)}, {0x200 + 0x340, en}, {0x200 + 0x440, fr}});
  const File f = File::OpenRead(dir / "t.nds");
  const HeaderInfo h = ReadNDSHeader(f);
  EXPECT_EQ(h.GameTittle, std::string("ABC\0\0\0\0\0\0\0\0\0", 12));
  const BannerInfo b = ReadNDSBanner(f, h.IconTitles);
  EXPECT_EQ(b.TitleEN.size(), 256u);
  EXPECT_EQ(b.TitleEN.substr(0, 8), std::string("G\0a\0m\0e\0", 8));
  EXPECT_EQ(StripControlChars(b.TitleEN), "Game");
  EXPECT_EQ(StripControlChars(b.TitleFR), "AB");

  // A file shorter than the header decodes with zeros for the missing bytes.
  test::WriteImage(dir / "short.nds", 0x20, {{0x12, {7}}});
  const HeaderInfo s = ReadNDSHeader(File::OpenRead(dir / "short.nds"));
  EXPECT_EQ(s.UnitCode, 7u);
  EXPECT_EQ(s.RomSize, 0u);
  std::uint8_t expected[0x15E] = {};
  expected[0x12] = 7;
  EXPECT_EQ(s.MyHeaderCRC16, CalcCRC16(expected, sizeof expected));
}

TEST(NdsHeader, InfoLinesForTheFixture) {
  const auto lines = RomInfoLines(std::string(CW_FIXTURES_DIR) + "/nds/GodMode9i.nds");
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines[0], "GodMode9i.nds");
  EXPECT_EQ(lines[1], std::string(33, '-'));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[6], "Unit Code: 2");
  EXPECT_EQ(lines[27].rfind("Control Flas Read: ", 0), 0u);
  EXPECT_EQ(lines[34], "Rom Size: " + std::to_string(0x34A40));
  EXPECT_EQ(lines[37].substr(lines[37].find(": ") + 2), lines[38].substr(lines[38].find(": ") + 2));
  EXPECT_EQ(lines[39], "\r\n");
  EXPECT_EQ(lines[40], "Banner Info");
  EXPECT_EQ(lines[41], std::string(11, '-'));
  EXPECT_EQ(lines[49].rfind("Spanish Title: ", 0), 0u);
  for (std::size_t i = 44; i < 50; ++i) {
    EXPECT_EQ(lines[i].find('\0'), std::string::npos) << i;  // titles are stripped
  }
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
  EXPECT_EQ(ExtractFileExt("/a/.nds"), ".nds");
  EXPECT_EQ(ExtractFileExt("x.tar.gz"), ".gz");
  EXPECT_EQ(ExtractFilePath("/a/b/c.nds"), "/a/b/");
  EXPECT_EQ(ExtractFilePath("c.nds"), "");
  EXPECT_EQ(ExtractFileName("/a/b/c.nds"), "c.nds");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/"), "/");
  EXPECT_TRUE(IsAllDigits("0123"));
  EXPECT_FALSE(IsAllDigits(""));
  EXPECT_FALSE(IsAllDigits("12a4"));
  EXPECT_EQ(AsciiLower("ÄBC"), "Äbc");
  EXPECT_EQ(CutAtNul(std::string("ab\0cd", 5)), "ab");
}

}  // namespace
}  // namespace cw
