/*
 * Follows the release list from its source to the rows a user sees: finding and inflating it,
 * reading its nodes, then formatting and filtering the entries. The loading tests put an override
 * file in a temporary folder, or hand in compressed bytes in place of the built-in copy, and check
 * caption, label, error and entries together. For the list of the build, a second and much plainer
 * parser works out the expected entries. The same list is also compared with the release table
 * made at build time, so loader and build step must agree.
 */
#include "core/catalogue/rom_db.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/format_size.h"
#include "core/platform/tag_text.h"
#include "system_calls.h"
#include "temp_dir.h"
#include "zlib_compress.h"

namespace cw {
namespace {

// Binary mode keeps line ends as they are on disk, which the byte for byte comparison with the
// inflated list depends on.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::string& path, const std::string& text) {
  test::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The text between <tag> and </tag> in `block`, found with the exact spelling.
std::string Between(const std::string& block, const std::string& tag) {
  const std::string open = "<" + tag + ">";
  const std::size_t at = block.find(open);
  // A missing tag gives the same empty text as an empty element, so callers cannot tell the two
  // apart.
  if (at == std::string::npos) return {};
  const std::size_t from = at + open.size();
  return block.substr(from, block.find("</" + tag + ">", from) - from);
}

// The entries of the list file read the plain way, to check the loader against.
std::vector<NDSRomDBType> EntriesOf(const std::string& text) {
  std::vector<NDSRomDBType> out;
  for (std::size_t at = text.find("<game>"); at != std::string::npos;
       at = text.find("<game>", at + 1)) {
    const std::string block = text.substr(at, text.find("</game>", at) - at);
    NDSRomDBType e;
    // The cast keeps the low 16 bits of a larger number. std::stoul throws on empty text, so this
    // parser needs an image number, a ROM size and a release number in each entry.
    e.ImageNumber = static_cast<std::uint16_t>(std::stoul(Between(block, "imageNumber")));
    e.Title = Between(block, "title");
    e.RomSize = static_cast<std::uint32_t>(std::stoul(Between(block, "romSize")));
    e.Publisher = Between(block, "publisher");
    e.Genre = Between(block, "genre");
    e.Wifi = Between(block, "wifi");
    e.DumpDate = Between(block, "dumpdate");
    e.ReleaseNumber = static_cast<std::uint32_t>(std::stoul(Between(block, "releaseNumber")));
    e.Serial = Between(block, "serial");
    const std::string crcTag = "<romCRC extension=\".nds\">";
    const std::size_t crcAt = block.find(crcTag);
    if (crcAt != std::string::npos) {
      e.RomCRC = static_cast<std::uint32_t>(
          std::stoul(block.substr(crcAt + crcTag.size(), 8), nullptr, 16));
    }
    // These two stay without a value when the tag is missing or empty, which is not the same as 0:
    // region code 0 shows as EUR, no region as nothing.
    for (const auto& [tag, field] :
         {std::pair{"location", &e.Location}, std::pair{"language", &e.Languages}}) {
      const std::string value = Between(block, tag);
      if (!value.empty()) *field = static_cast<std::uint32_t>(std::stoul(value));
    }
    out.push_back(e);
  }
  return out;
}

// A folder without an override file.
class RomDbTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so an override written by one test is not there
  // for the next.
  test::TempDir dir_;
};

TEST_F(RomDbTest, BuiltInListIsTheListTheBuildUsed) {
  const RomDatabase db = LoadRomDatabase(dir_.path().string());
  EXPECT_EQ(db.error, "");
  EXPECT_FALSE(db.fromOverrideFile);
  // A build without an embedded list has nothing to compare, so only the empty state and the hint
  // on where to put a list are checked.
  if (!CW_ROMLIST_EMBEDDED) {
    EXPECT_TRUE(db.noListAvailable);
    EXPECT_TRUE(db.entries.empty());
    EXPECT_EQ(db.caption, "RomsDB: 0 roms.");
    EXPECT_EQ(db.label, "Rom list by ADVANsCEne ver. 1940");
    EXPECT_NE(RomListMissingText(dir_.str()).find(dir_.str() + "ADVANsCEne_NDScrc.xml"),
              std::string::npos);
    return;
  }
  const std::string text = ReadText(CW_ROMLIST_XML);
  const std::vector<NDSRomDBType> expected = EntriesOf(text);
  // Two empty lists would compare equal and prove nothing.
  ASSERT_FALSE(expected.empty());
  EXPECT_FALSE(db.noListAvailable);
  EXPECT_EQ(db.caption, "RomsDB: " + std::to_string(expected.size()) + " roms.");
  EXPECT_EQ(db.label, "Rom list by ADVANsCEne ver. " + Between(text, "datVersion"));
  ASSERT_EQ(db.entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Stops at the first entry that differs, as one misread tag could otherwise report a failure
    // for every release in the list.
    ASSERT_EQ(db.entries[i], expected[i]) << "entry " << i << ": " << expected[i].Title;
  }
  // The built-in copy is the file's bytes.
  EXPECT_EQ(InflateZlib(EmbeddedRomListZ()), text);
}

// The first entry has an image number above 16 bits and an entity in its title. The second holds
// just a number and a title, to show what missing tags turn into.
const char kSmallList[] =
    "<?xml version=\"1.0\"?>\n<dat>\n\t<configuration>\n"
    "\t\t<datName>Test</datName>\n\t\t<datVersion>9876</datVersion>\n\t</configuration>\n"
    "\t<games>\n"
    "\t\t<game>\n\t\t\t<imageNumber>65578</imageNumber>\n"
    "\t\t\t<releaseNumber>1234</releaseNumber>\n\t\t\t<serial>NTR-AYTE-USA</serial>\n"
    "\t\t\t<title>Yoshi Touch &amp; Go</title>\n\t\t\t<saveType>None</saveType>\n"
    "\t\t\t<romSize>16777216</romSize>\n\t\t\t<publisher>Nintendo</publisher>\n"
    "\t\t\t<location>1</location>\n\t\t\t<language>2</language>\n"
    "\t\t\t<files>\n\t\t\t\t<romCRC extension=\".nds\">C2FB5233</romCRC>\n\t\t\t</files>\n"
    "\t\t\t<genre>Puzzle</genre>\n\t\t\t<dumpdate>2005-03-08</dumpdate>\n"
    "\t\t\t<wifi>yes</wifi>\n\t\t</game>\n"
    "\t\t<game>\n\t\t\t<imageNumber>7</imageNumber>\n\t\t\t<title>TITLE</title>\n"
    "\t\t</game>\n"
    "\t</games>\n</dat>\n";

TEST_F(RomDbTest, OverrideFileReplacesTheBuiltInList) {
  WriteText(dir_ / "ADVANsCEne_NDScrc.xml", kSmallList);
  const RomDatabase db = LoadRomDatabase(dir_.path().string());
  EXPECT_EQ(db.error, "");
  EXPECT_TRUE(db.fromOverrideFile);
  EXPECT_EQ(db.caption, "RomsDB: 2 roms.");
  EXPECT_EQ(db.label, "Rom list by ADVANsCEne ver. 9876");
  ASSERT_EQ(db.entries.size(), 2u);
  // 65578 does not fit 16 bits and wraps to 65578 - 65536 = 42. The entity in the title is stored
  // as written; decoding happens when the row is shown.
  const NDSRomDBType first{
      42,   "Yoshi Touch &amp; Go", 16777216,   "Nintendo", "Puzzle", "yes", "2005-03-08",
      1234, "NTR-AYTE-USA",         0xC2FB5233, 1u,         2u};
  EXPECT_EQ(db.entries[0], first);
  // Missing texts become empty and missing sizes and release numbers 0, while CRC, region and
  // languages have no value at all.
  const NDSRomDBType second{7, "TITLE", 0, "", "", "", "", 0, "", std::nullopt, {}, {}};
  EXPECT_EQ(db.entries[1], second);
}

struct EncodingCase {
  const char* name;
  std::string bytes;  // the title as saved
  std::string title;  // as shown (UTF-8)
};

TEST_F(RomDbTest, OverrideFileEncodings) {
  const std::string utf16le("\xFF\xFEP\0\xE9\0", 6);
  // Without a mark each byte counts as one ANSI character. The pair C3 A9 thus becomes two
  // letters, which take the bytes C3 83 and C2 A9 in UTF-8.
  const EncodingCase cases[] = {
      {"UTF-8 with BOM", "\xEF\xBB\xBFPok\xC3\xA9mon", "Pok\xC3\xA9mon"},
      {"UTF-8 without BOM shows its bytes as ANSI", "Pok\xC3\xA9mon", "Pok\xC3\x83\xC2\xA9mon"},
      {"ANSI", "Pok\xE9mon", "Pok\xC3\xA9mon"},
  };
  for (const EncodingCase& c : cases) {
    // The mark has to open the file, so it is taken off the title and written again before the
    // first tag.
    const bool bom = c.bytes.rfind("\xEF\xBB\xBF", 0) == 0;
    const std::string body = bom ? c.bytes.substr(3) : c.bytes;
    WriteText(dir_ / "ADVANsCEne_NDScrc.xml", std::string(bom ? "\xEF\xBB\xBF" : "") +
                                                  "<game><title>" + body + "</title></game>\r\n");
    const RomDatabase db = LoadRomDatabase(dir_.path().string());
    ASSERT_EQ(db.entries.size(), 1u) << c.name;
    EXPECT_EQ(db.entries[0].Title, c.title) << c.name;
  }
  // UTF-16 with its byte-order mark.
  std::string wide("\xFF\xFE", 2);
  // A zero after each byte makes UTF-16 with the low byte first. This works for characters up to
  // U+00FF, so E9 becomes E9 00.
  for (char ch : std::string("<game><title>P\xE9</title></game>")) {
    wide += ch;
    wide += '\0';
  }
  WriteText(dir_ / "ADVANsCEne_NDScrc.xml", wide);
  const RomDatabase db = LoadRomDatabase(dir_.path().string());
  ASSERT_EQ(db.entries.size(), 1u);
  EXPECT_EQ(db.entries[0].Title, "P\xC3\xA9");
}

TEST_F(RomDbTest, OverrideWithoutNodes) {
  WriteText(dir_ / "ADVANsCEne_NDScrc.xml", "<dat><configuration></configuration></dat>");
  RomDatabase db = LoadRomDatabase(dir_.path().string());
  EXPECT_EQ(db.caption, "RomsDB: 0 roms.");
  // A configuration without a version leaves the version blank. With no configuration node at all,
  // as in the second list below, the label keeps its default of 1940.
  EXPECT_EQ(db.label, "Rom list by ADVANsCEne ver. ");
  EXPECT_TRUE(db.entries.empty());

  WriteText(dir_ / "ADVANsCEne_NDScrc.xml", "<game><title>A</title></game>");
  db = LoadRomDatabase(dir_.path().string());
  EXPECT_EQ(db.caption, "RomsDB: 1 roms.");
  EXPECT_EQ(db.label, "Rom list by ADVANsCEne ver. 1940");
}

TEST_F(RomDbTest, UnreadableOverrideOrDamagedDataOpensEmpty) {
#ifdef _WIN32
  // A list another program holds open with no sharing.
  const test::HeldExclusively held(dir_ / "ADVANsCEne_NDScrc.xml");
  ASSERT_TRUE(held.ok());
#else
  // This entry of /proc can be written but not read, so the link leads to a file that exists and
  // still fails to load.
  std::filesystem::create_symlink("/proc/self/clear_refs", dir_ / "ADVANsCEne_NDScrc.xml");
#endif
  RomDatabase db = LoadRomDatabase(dir_.path().string());
  EXPECT_NE(db.error, "");
  // After an error the caption has no count, unlike the "0 roms." of a list that loaded and was
  // empty.
  EXPECT_EQ(db.caption, "RomsDB");
  EXPECT_EQ(db.label, "Rom list by ADVANsCEne ver. 1940");
  EXPECT_TRUE(db.entries.empty());

  // The first folder still holds the unreadable override, which would be tried before the bytes
  // passed in.
  test::TempDir empty;
  const std::string z = test::ZlibCompress(kSmallList);
  // Three kinds of damage: no zlib header, a stream that ends half way, and whole data whose last
  // four bytes, the Adler-32 checksum, do not match.
  for (const std::string& bad : {std::string("not zlib data"), z.substr(0, z.size() / 2),
                                 z.substr(0, z.size() - 4) + "\1\2\3\4"}) {
    db = LoadRomDatabase(empty.path().string(), bad);
    EXPECT_NE(db.error, "");
    EXPECT_EQ(db.caption, "RomsDB");
    EXPECT_TRUE(db.entries.empty());
  }
  // The undamaged bytes load, so the failures above come from the damage and not from the way the
  // data is passed.
  EXPECT_EQ(LoadRomDatabase(empty.path().string(), z).entries.size(), 2u);
}

TEST_F(RomDbTest, OverrideThatIsAFolderIsIgnored) {
  std::filesystem::create_directory(dir_ / "ADVANsCEne_NDScrc.xml");
  const RomDatabase db = LoadRomDatabase(dir_.path().string(), test::ZlibCompress(kSmallList));
  EXPECT_FALSE(db.fromOverrideFile);
  EXPECT_EQ(db.entries.size(), 2u);
}

// Having no list is a normal state with its own flag and a count of 0; damaged data sets an error
// instead.
TEST_F(RomDbTest, BuildWithoutAListSaysSo) {
  const RomDatabase db = LoadRomDatabase(dir_.path().string(), {});
  EXPECT_EQ(db.error, "");
  EXPECT_TRUE(db.noListAvailable);
  EXPECT_EQ(db.caption, "RomsDB: 0 roms.");
  EXPECT_EQ(db.label, "Rom list by ADVANsCEne ver. 1940");
}

}  // namespace

namespace test {
// Made by the ROM list's build step from the samples in data/.
std::optional<std::span<const BuiltInRelease>> IndexedSample();
// Both functions are declared outside the unnamed namespace, because inside it they would be
// different functions, local to this source, and would not link to the generated ones.
std::optional<std::span<const BuiltInRelease>> IndexedAccents();
}  // namespace test

namespace {

// What the build step worked out of a list is what the loader reads of each release.
void ExpectSameReleases(std::span<const BuiltInRelease> built, const RomDatabase& read) {
  // A failed ASSERT leaves just this helper, not the calling test, but it keeps the loop from
  // indexing past the shorter list.
  ASSERT_EQ(built.size(), read.entries.size());
  for (std::size_t i = 0; i < built.size(); ++i) {
    const BuiltInRelease& b = built[i];
    const NDSRomDBType& r = read.entries[i];
    SCOPED_TRACE("release " + std::to_string(i) + ": " + r.Title);
    EXPECT_EQ(b.releaseNumber, r.ReleaseNumber);
    EXPECT_EQ(b.romSize, r.RomSize);
    EXPECT_EQ(b.title, r.Title);
    EXPECT_EQ(b.serial, r.Serial);
    // The crc field counts only when hasCrc is set, so a CRC of 0 stays distinct from none.
    EXPECT_EQ(b.hasCrc ? std::optional<std::uint32_t>(b.crc) : std::nullopt, r.RomCRC);
  }
}

TEST(RomListIndex, BuildStepReadsTheListAsTheLoaderDoes) {
  // Item names in any letter case, CDATA, hexadecimal and out-of-range numbers, a value running
  // into a nested tag, CRCs of the wrong length or digits, a node inside a title, a node cut off.
  TagText xml;
  xml.LoadFromStream(ReadText(CW_INDEX_SAMPLE), TextEncoding::Ansi);
  const RomDatabase read = ReadRomDatabase(xml);
  ASSERT_EQ(read.entries.size(), 8u);
  const auto built = test::IndexedSample();
  ASSERT_TRUE(built.has_value());
  ExpectSameReleases(*built, read);
  EXPECT_STREQ((*built)[0].title, "Plain &amp; \"Quoted\" \\Back\\ ?\?=");
  EXPECT_EQ((*built)[1].releaseNumber, 0x1Fu);

  // Text the loader would convert is left to it.
  EXPECT_FALSE(test::IndexedAccents().has_value());
}

TEST_F(RomDbTest, BuiltInReleasesAreWhatTheListReads) {
  const auto built = BuiltInReleases();
  ASSERT_TRUE(built.has_value());
  // Without an embedded list both sides are empty and the comparison still holds.
  ExpectSameReleases(*built, LoadRomDatabase(dir_.path().string()));
  if (CW_ROMLIST_EMBEDDED) {
    EXPECT_GT(built->size(), 1000u);
  }
}

TEST(InflateZlib, ManyBlocks) {
  std::string raw;
  // The numbers repeat after 10007 steps, or 48932 bytes, which is beyond the 32768 bytes deflate
  // can look back. The text therefore stays large when compressed. The largest product, 49999 *
  // 7919, still fits an int.
  for (int i = 0; i < 50000; ++i) raw += std::to_string(i * 7919 % 10007) + ",";
  ASSERT_GT(raw.size(), 4u * 32768);
  EXPECT_EQ(InflateZlib(test::ZlibCompress(raw)), raw);
  EXPECT_EQ(InflateZlib(test::ZlibCompress("")), "");
  // No input at all is an error, whereas the compressed form of an empty text is valid and
  // inflates to nothing.
  EXPECT_THROW(InflateZlib(""), std::runtime_error);
  try {
    // 78 9C is a valid zlib header, but the low bits of FF then ask for block type 3, which
    // deflate reserves, so the failure comes from the data itself.
    InflateZlib("\x78\x9C\xFF\xFF");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STRNE(e.what(), "");
  }
}

TEST(RomDbRows, NumberPaddingAndCells) {
  // Four digits is the least width, not a limit: 42 is padded to 0042 and 12345 stays whole.
  const std::pair<std::uint16_t, const char*> numbers[] = {
      {0, "0000"}, {1, "0001"}, {42, "0042"}, {7589, "7589"}, {12345, "12345"}, {65535, "65535"}};
  for (const auto& [n, text] : numbers) EXPECT_EQ(RomNumberText(n), text);

  const NDSRomDBType e{42,           "T", 16777216, "P",          "G", "No",
                       "2005-03-08", 0,   "",       std::nullopt, 1u,  2u};
  // 16777216 / 1048576 gives 16.00 MB. The decimal separator is asked for at run time, so the
  // expected text does not assume a point.
  const std::array<std::string, 9> cells{
      "0042", "T", "16" + DecimalSeparator() + "00 MB", "P", "G", "No", "2005-03-08", "USA", "en"};
  EXPECT_EQ(RomDbRowTexts(e), cells);
  EXPECT_EQ(RomDbRowTexts(NDSRomDBType{})[2], "0 Bytes");
  EXPECT_EQ(RomsDbCaption(7256), "RomsDB: 7256 roms.");
}

// The list's region codes and language bits; what this program does not know shows as a number.
TEST(RomDbRows, RegionAndLanguages) {
  const std::pair<std::optional<std::uint32_t>, const char*> regions[] = {
      {std::nullopt, ""}, {0u, "EUR"}, {1u, "USA"}, {7u, "JPN"}, {22u, "KOR"}, {99u, "#99"}};
  for (const auto& [code, text] : regions) EXPECT_EQ(RegionText(code), text);
  // Each bit stands for one language. An unknown bit shows as its own decimal value, so 0x80000000
  // becomes #2147483648, and no bits look the same as no value.
  const std::pair<std::optional<std::uint32_t>, const char*> languages[] = {
      {std::nullopt, ""},
      {0u, ""},
      {256u, "ja"},
      {1u | 2u | 64u | 128u | 4096u, "fr, en, de, it, es"},
      {65536u | 131072u, "ko, ru"},
      {16384u | 0x80000000u, "#16384, #2147483648"},
  };
  for (const auto& [bits, text] : languages) EXPECT_EQ(LanguagesText(bits), text);
}

// Returns titles as stored, with entities undecoded, for the rows that pass the current filter.
std::vector<std::string> ShownTitles(const RomDbList& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.RowCount(); ++i) out.push_back(list.Row(i).Title);
  return out;
}

TEST(RomDbList, Filter) {
  RomDbList list({
      {1, "Super Mario 64 DS", 0, "Nintendo", "Platform", "No", "", 0, "", std::nullopt, {}, {}},
      {2, "Puzzle League", 0, "Nintendo", "Puzzle", "No", "", 0, "", std::nullopt, {}, {}},
      {3,
       "\xC3\x89lite Beat Agents",
       0,
       "Nintendo",
       "Music",
       "No",
       "",
       0,
       "",
       std::nullopt,
       {},
       {}},
      {4,
       "Pok\xC3\xA9mon Dash",
       0,
       "The Pokemon Company",
       "Racing",
       "Yes",
       "",
       0,
       "",
       std::nullopt,
       {},
       {}},
      {5, "Zoo Keeper", 0, "Success", "Puzzle", "No", "", 0, "", std::nullopt, {}, {}},
  });
  const std::vector<std::string> all = ShownTitles(list);
  ASSERT_EQ(all.size(), 5u);

  // A filter is looked for anywhere in a shown text. "dash " finds nothing since the title ends
  // there, so a match does not run on into the next column over a blank.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"mario", {"Super Mario 64 DS"}},
      {"PUZZLE", {"Puzzle League", "Zoo Keeper"}},  // title, and genre only
      {"pokemon", {"Pok\xC3\xA9mon Dash"}},         // through the publisher
      {"succ", {"Zoo Keeper"}},
      {"\xC3\xA9lite", {"\xC3\x89lite Beat Agents"}},  // letter case folds beyond A-Z
      {"\xC3\x89LITE", {"\xC3\x89lite Beat Agents"}},
      {"elite", {}},                       // accents are kept
      {" dash", {"Pok\xC3\xA9mon Dash"}},  // blanks take part
      {"dash ", {}},
      {"zzz", {}},
      {"", all},
  };
  // The filters follow each other without a reset, so each must search all entries: "PUZZLE" would
  // find nothing among the rows "mario" left.
  for (const auto& [filter, titles] : cases) {
    list.SetFilter(filter);
    EXPECT_EQ(ShownTitles(list), titles) << '"' << filter << '"';
  }
  list.SetFilter("zzz");
  list.SetFilter("");
  EXPECT_EQ(ShownTitles(list), all);
  EXPECT_EQ(list.RowTexts(4)[0], "0005");
}

TEST(RomDbList, EntitiesShowDecodedAndTheFilterMatchesWhatShows) {
  // References to NUL, to a surrogate (D800) or past the last code point (10FFFF) name no
  // character and stay as written, like unknown names and an unfinished entity.
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"Mario &amp; Luigi", "Mario & Luigi"},
      {"&lt;b&gt; &quot;x&quot; &apos;y&apos;", "<b> \"x\" 'y'"},
      {"Caf&#233; &#xE9;&#XC9;", "Caf\xC3\xA9 \xC3\xA9\xC3\x89"},
      {"&#x1F3AE;", "\xF0\x9F\x8E\xAE"},
      {"&amp;amp;", "&amp;"},  // decoded once
      {"AT&T", "AT&T"},        // no entity: kept
      {"&nbsp; &#0; &#xD800; &#x110000; &#; &amp", "&nbsp; &#0; &#xD800; &#x110000; &#; &amp"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeXmlEntities(c.stored), c.shown) << c.stored;

  // The first entry holds "amp" just in its stored spelling, the second in what it shows, so
  // filtering by "amp" must find the second alone.
  RomDbList list(
      {{1, "Mario &amp; Luigi", 0, "Nin &amp; Co", "R&amp;D", "No", "", 0, "", {}, {}, {}},
       {2, "Ampersand Quest", 0, "amp", "Puzzle", "No", "", 0, "", {}, {}, {}}});
  EXPECT_EQ(list.RowTexts(0)[1], "Mario & Luigi");
  EXPECT_EQ(list.RowTexts(0)[3], "Nin & Co");
  EXPECT_EQ(list.RowTexts(0)[4], "R&D");
  const std::pair<const char*, std::vector<std::string>> filters[] = {
      {"o & l", {"Mario &amp; Luigi"}},
      {"r&d", {"Mario &amp; Luigi"}},
      {"&amp;", {}},  // the stored spelling is not what shows
      {"amp", {"Ampersand Quest"}},
  };
  for (const auto& [filter, titles] : filters) {
    list.SetFilter(filter);
    EXPECT_EQ(ShownTitles(list), titles) << filter;
  }
}

}  // namespace
}  // namespace cw
