// cartwhittler-cli romdb: parsing, and the program's output over the built-in list and over a
// list placed beside a copy of the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "core/catalogue/rom_db.h"
#include "run_process.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw::cli {
namespace {

// Calls the parser directly, without starting the program; the other two tests run the real
// executable and read its streams.
TEST(RomDbCommand, Parsing) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* filter;  // nullptr: none
  };
  // An empty argument counts as a filter that is present, not as no filter, and after "--" even
  // "-x" is taken as one. A second filter, or an option such as --output, makes the whole command
  // line fail.
  const Case cases[] = {
      {{"romdb"}, true, nullptr},
      {{"romdb", "Mario Kart"}, true, "Mario Kart"},
      {{"romdb", ""}, true, ""},
      {{"romdb", "--", "-x"}, true, "-x"},
      {{"romdb", "a", "b"}, false, nullptr},
      {{"romdb", "--output", "x"}, false, nullptr},
  };
  for (const Case& c : cases) {
    const ParseResult r = ParseCommandLine(c.args);
    ASSERT_EQ(r.options.has_value(), c.ok) << r.error;
    // A refused command line holds no options, so the checks below would read an empty optional.
    if (!c.ok) continue;
    EXPECT_EQ(r.options->command, Command::RomDb);
    EXPECT_EQ(r.options->filter.has_value(), c.filter != nullptr);
    if (c.filter) {
      EXPECT_EQ(*r.options->filter, c.filter);
    }
  }
  EXPECT_EQ(ParseCommandLine({"romdb", "--help"}).options->command, Command::Help);
  EXPECT_NE(UsageText().find("romdb [FILTER]"), std::string::npos);
}

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the program in the C locale (a full stop in sizes).
Output RunCli(const std::string& program, const std::vector<std::string>& args,
              const test::TempDir& scratch) {
  // Data folders of the scratch folder's own, so that no list of this machine's takes part.
  const test::ProcessResult r = test::RunProcess(
      program, args,
      {"LC_ALL=C", test::DataHomeEntry(scratch / "user"), "XDG_DATA_DIRS=" + (scratch / "system")});
  return {r.exitCode, r.out, r.err};
}

// A final line break adds no empty line: "a\nb\n" gives two lines and an empty text gives none, so
// the size can be compared with a number of rows.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Starts with one empty cell and adds another at each tab, so n tabs give n + 1 cells. Empty cells
// are kept, also at the end: "7\t\t" gives "7", "" and "", and a column keeps its index when its
// neighbours are empty.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '\t') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// Changes A-Z only and leaves the bytes of UTF-8 letters alone, which is enough for comparing with
// the plain word "mario".
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

TEST(RomDbCommand, BuiltInList) {
  test::TempDir scratch;
  const Output all = RunCli(CW_CLI_PATH, {"romdb"}, scratch);
  ASSERT_EQ(all.status, 0) << all.err;
  // Standard output holds the rows only; the caption and the list version go to standard error.
  std::vector<std::string> lines = Lines(all.err);
  // A build without the embedded list prints no rows and still succeeds. Its standard error has
  // one line more, ahead of the usual two, and the name of the list file must appear there.
  if (!CW_ROMLIST_EMBEDDED) {
    EXPECT_EQ(all.out, "");
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"RomsDB: 0 roms.", "Rom list by ADVANsCEne ver. 1940"}));
    EXPECT_NE(all.err.find("ADVANsCEne_NDScrc.xml"), std::string::npos);
    return;
  }
  ASSERT_EQ(lines.size(), 2u) << all.err;
  // The rows go behind the two caption lines, so game i of the XML, counted from 0, is at lines[i
  // + 2].
  for (const std::string& row : Lines(all.out)) lines.push_back(row);
  const std::string list = ReadText(CW_ROMLIST_XML);
  const std::size_t games = CountOf(list, "<game>");
  // 12 is the length of "<datVersion>", so v is where the version text begins; it runs up to the
  // next '<'.
  const std::size_t v = list.find("<datVersion>") + 12;
  EXPECT_EQ(lines[0], "RomsDB: " + std::to_string(games) + " roms.");
  EXPECT_EQ(lines[1], "Rom list by ADVANsCEne ver. " + list.substr(v, list.find('<', v) - v));
  ASSERT_EQ(lines.size(), games + 2);
  std::vector<std::string> titles;
  for (std::size_t at = list.find("<title>"); at != std::string::npos;
       at = list.find("<title>", at + 1)) {
    // Shown with the list's entities decoded, as the window shows them.
    titles.push_back(DecodeXmlEntities(list.substr(at + 7, list.find("</title>", at) - at - 7)));
  }
  ASSERT_EQ(titles.size(), games);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const auto cells = Cells(lines[i]);
    ASSERT_EQ(cells.size(), 9u) << lines[i];
    // Numbers are padded with zeros to at least four digits, and longer ones are allowed.
    EXPECT_GE(cells[0].size(), 4u);
    EXPECT_EQ(cells[1], titles[i - 2]);
  }

  // A filter keeps exactly the rows whose title, publisher or genre holds it, in any case.
  const Output filtered = RunCli(CW_CLI_PATH, {"romdb", "MaRiO"}, scratch);
  ASSERT_EQ(filtered.status, 0);
  // The caption still gives the size of the whole list, not the number of rows that passed the
  // filter.
  EXPECT_EQ(Lines(filtered.err), (std::vector<std::string>{lines[0], lines[1]}));
  std::vector<std::string> expected;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const auto c = Cells(lines[i]);
    // The line breaks between title, publisher and genre keep a match from running across two
    // cells, since no cell can hold one.
    if (Lower(c[1] + "\n" + c[3] + "\n" + c[4]).find("mario") != std::string::npos) {
      expected.push_back(lines[i]);
    }
  }
  // Without a single expected row, the comparison below would pass on two empty lists.
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(Lines(filtered.out), expected);

  const Output none = RunCli(CW_CLI_PATH, {"romdb", "no such release anywhere"}, scratch);
  EXPECT_EQ(none.out, "");
}

TEST(RomDbCommand, ListBesideTheProgram) {
  test::TempDir dir;
  const std::string program = dir / std::filesystem::path(CW_CLI_PATH).filename().string();
  std::filesystem::copy_file(CW_CLI_PATH, program);
  // Covers a byte order mark, CRLF line ends, a UTF-8 letter and an entity. The second game has
  // only a number and a title, to show what absent elements print.
  const std::string list =
      "\xEF\xBB\xBF<dat><configuration><datVersion>9876</datVersion></configuration>\r\n"
      "<game><imageNumber>42</imageNumber><title>Pok\xC3\xA9mon &amp; Co</title>"
      "<romSize>16777216</romSize><publisher>Nintendo</publisher><genre>RPG</genre>"
      "<wifi>Yes</wifi><dumpdate>2006-09-28</dumpdate><location>5</location>"
      "<language>3</language></game>\r\n"
      "<game><imageNumber>7</imageNumber><title>Other</title></game>\r\n</dat>\r\n";
  test::WriteBytes(dir / "ADVANsCEne_NDScrc.xml", {list.begin(), list.end()});

  Output o = RunCli(program, {"romdb"}, dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "RomsDB: 2 roms.\nRom list by ADVANsCEne ver. 9876\n");
  // 16777216 is 16 * 1024 * 1024, hence 16.00 MB. The game without a size shows 0 Bytes, and its
  // other absent elements become empty cells, so both rows have nine.
  EXPECT_EQ(o.out,
            "0042\tPok\xC3\xA9mon & Co\t16.00 MB\tNintendo\tRPG\tYes\t2006-09-28\tFRA\tfr, en\n"
            "0007\tOther\t0 Bytes\t\t\t\t\t\t\n");
  // Only the first game has a genre, so one row is left.
  o = RunCli(program, {"romdb", "rpg"}, dir);
  EXPECT_EQ(Lines(o.out).size(), 1u);
  // The filter ignores letter case beyond A-Z too.
  o = RunCli(program, {"romdb", "POK\xC3\x89MON"}, dir);
  // The filter holds a capital É (C3 89) where the title has é (C3 A9), so lowering A-Z alone
  // would find nothing.
  EXPECT_EQ(Lines(o.out).size(), 1u);

#ifndef _WIN32  // no /proc on Windows
  // A list that cannot be read: reported, and the window's empty state is printed.
  std::filesystem::remove(dir / "ADVANsCEne_NDScrc.xml");
  // On Linux this file can be written but not read, so the list exists and yet reading it fails.
  // The old list has to be removed first, as a symlink cannot be created over an existing file.
  std::filesystem::create_symlink("/proc/self/clear_refs", dir / "ADVANsCEne_NDScrc.xml");
  o = RunCli(program, {"romdb"}, dir);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  // Only the end is compared, because the error message comes first. The caption then has no
  // count, unlike the "0 roms." of an empty list.
  EXPECT_TRUE(o.err.ends_with("\nRomsDB\nRom list by ADVANsCEne ver. 1940\n")) << o.err;
#endif
}

}  // namespace
}  // namespace cw::cli
