#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "archive_builders.h"
#include "fixtures.h"
#include "image_builder.h"
#include "run_process.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using test::Filled;
using test::WriteGba;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

test::ProcessResult Cli(const std::vector<std::string>& args,
                        const test::OutputCallback& onOutput = {}) {
  return test::RunProcess(CW_CLI_PATH, args, {"LC_ALL=C"}, onOutput);
}

const std::regex kDuration(R"(Trimming took \d+\.00 mseconds\.)");

TEST(Cli, HelpAndVersion) {
  const auto help = Cli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--output DIR", "--backup", "--overwrite", "--remove-scene-numbers",
                             "--skip-dsi", "--skip-3ds-card12", "--no-archives", "--no-recursive",
                             "--filter TEXT", "--dry-run", "--json"}) {
    EXPECT_THAT(help.out, HasSubstr(option));
  }
  EXPECT_EQ(Cli({"--version"}).out, "cartwhittler-cli 3.11\n");
}

TEST(Cli, TrimInPlacePrintsTheLogAndTheCounters) {
  test::TempDir dir;
  WriteGba(dir / "roms/a.gba", 4096, 100);
  const auto r = Cli({"trim", dir / "roms"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  auto lines = r.OutLines();
  ASSERT_EQ(lines.size(), 15u) << r.out;
  EXPECT_TRUE(std::regex_match(lines[9], kDuration)) << lines[9];
  lines[9] = "duration";
  EXPECT_THAT(lines,
              ElementsAre("File Scan Started.", "Files dragged Scan Finished.", "1 roms found",
                          "Log", "", "", "Trimmed 3.90 KB: a.gba", "Processing Finished.", "",
                          "duration", "Wifi games: 0", "Errors: 0", "Files skipped: 0",
                          "Files Processed: 1/1", "Total Savings: 3.90 KB"));
  EXPECT_EQ(fs::file_size(dir / "roms/a.gba"), 100u);
  EXPECT_THAT(r.err, IsEmpty());  // no progress display when standard error is no terminal
}

TEST(Cli, OutputFolderBackupsRenamesAndOverwrite) {
  test::TempDir dir;
  fs::create_directories(dir / "out");
  WriteGba(dir / "in/0042 - Game.gba", 8192, 1000);
  WriteGba(dir / "in/sub/b.gba", 8192, 2000);

  auto r = Cli(
      {"trim", "--output", dir / "out", "--remove-scene-numbers", "--no-recursive", dir / "in"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_THAT(r.OutLines(), Contains("Rename succesful: 0042 - Game.gba -> Game.gba"));
  // A copy saves what was cut off its source, and is told apart as a new file.
  auto lines = r.OutLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_THAT(std::vector<std::string>(lines.end() - 2, lines.end()),
              ElementsAre("Total Savings: 7.02 KB",
                          "Trimmed copies: 1, 1000 Bytes written, 7.02 KB smaller than their "
                          "sources"));
  EXPECT_EQ(fs::file_size(dir / "out/Game.gba"), 1000u);
  EXPECT_EQ(fs::file_size(dir / "in/0042 - Game.gba"), 8192u);
  EXPECT_FALSE(fs::exists(dir / "out/b.gba"));

  // The renamed result is not found under the entry's name, so a second run writes it again;
  // the skip applies to b.gba, which keeps its name.
  r = Cli({"trim", "--output", dir / "out", dir / "in/sub/b.gba"});
  r = Cli({"trim", "--output", dir / "out", dir / "in/sub/b.gba"});
  EXPECT_THAT(r.OutLines(), Contains("SKIP: skipping file: " + (dir / "out/b.gba")));
  EXPECT_THAT(r.OutLines(), Contains("Files skipped: 1"));
  EXPECT_EQ(r.exitCode, 0);
  r = Cli({"trim", "--output", dir / "out", "--overwrite", dir / "in/sub/b.gba"});
  EXPECT_THAT(r.OutLines(), Contains("Trimmed 6.04 KB: b.gba"));

  r = Cli({"trim", "--backup", dir / "in/sub/b.gba"});
  EXPECT_EQ(fs::file_size(dir / "in/sub/b.gba"), 2000u);
  EXPECT_EQ(fs::file_size(dir / "in/sub/b.gba.bak"), 8192u);
}

// An output folder that is the source folder, however it is spelled, is in place: the user's
// image is never unpacked over, whatever the options say, by trim or by restore.
TEST(Cli, OutputFolderThatIsTheSourceFolderNeverUnpacksOverAnImage) {
  test::TempDir dir;
  const std::vector<std::uint8_t> own(8192, 0x66);
  test::WriteBytes(dir / "src/game.gba", own);
  WriteGba(dir / "packed.gba", 8192, 100);
  test::WriteBytes(dir / "src/game.zip",
                   test::BuildZip({{"game.gba", test::ReadBytes(dir / "packed.gba")}}));
  fs::create_directory(dir / "src/sub");
  CW_MAKE_LINK_OR_SKIP(fs::create_directory_symlink(dir / "src", dir / "link"));
  for (const std::string& out : {dir / "src", dir / "link", dir / "src/./sub/.."}) {
    for (const char* command : {"trim", "restore"}) {
      SCOPED_TRACE(std::string(command) + " --output " + out);
      const auto r =
          Cli({command, "--output", out, "--overwrite", "--backup", dir / "src/game.zip"});
      EXPECT_THAT(r.OutLines(),
                  Contains("SKIP: File exists, not unpacked: " + test::JoinPath(out, "game.gba")));
      EXPECT_THAT(r.OutLines(), Contains("Files skipped: 1"));
      EXPECT_EQ(test::ReadBytes(dir / "src/game.gba"), own);
      EXPECT_FALSE(fs::exists(dir / "src/game.gba.bak"));
    }
  }
}

TEST(Cli, DryRunFilterAndList) {
  test::TempDir dir;
  WriteGba(dir / "a.gba", 4096, 100);
  WriteGba(dir / "b.gba", 8192, 100);
  test::WriteNds(dir / "c.nds", 1048576, 5000, Filled(136, 0));

  // Rows name the image by its path and give the size in bytes; --human as the window shows it.
  auto r = Cli({"list", dir.str()});
  EXPECT_EQ(r.exitCode, 0);
  std::vector<std::string> rows = r.OutLines();
  std::sort(rows.begin(), rows.end());
  EXPECT_THAT(
      rows, ElementsAre("GBA\t" + (dir / "a.gba") + "\t4096", "GBA\t" + (dir / "b.gba") + "\t8192",
                        "NDS\t" + (dir / "c.nds") + "\t1048576"));
  r = Cli({"list", "--human", dir / "c.nds"});
  EXPECT_THAT(r.OutLines(), ElementsAre("NDS\t" + (dir / "c.nds") + "\t1.00 MB"));

  r = Cli({"list", "--filter", "B.G", dir.str()});
  EXPECT_THAT(r.OutLines(), ElementsAre("GBA\t" + (dir / "b.gba") + "\t8192"));

#ifndef _WIN32  // Windows refuses control characters in names
  // A tab or line break in a name cannot split a row.
  test::TempDir odd;
  WriteGba(odd / "t\tx\ny.gba", 4096, 100);
  r = Cli({"list", odd.str()});
  EXPECT_THAT(r.OutLines(), ElementsAre("GBA\t" + odd.str() + "t\\tx\\ny.gba\t4096"));
#endif

  r = Cli({"trim", "--dry-run", "--filter", ".gba", dir.str()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_THAT(r.OutLines(),
              AllOf(Contains("Would trim 3.90 KB: a.gba"), Contains("Would trim 7.90 KB: b.gba"),
                    Contains("Total Savings: 11.80 KB"), Contains("Files Processed: 2/2")));
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 4096u);
  EXPECT_EQ(fs::file_size(dir / "b.gba"), 8192u);
}

// list's rows are written in large blocks, yet where they meet the log (one terminal, one file)
// each row stands where it was found: before the lines that follow it, an error line included.
TEST(Cli, ListRowsAndLogLinesKeepTheirOrderInOneStream) {
  test::TempDir dir;
  WriteGba(dir / "a/x.gba", 4096, 100);
  WriteGba(dir / "b/y.gba", 8192, 100);
  const std::string missing = dir / "missing";
#ifdef _WIN32  // no shell here: both streams go into one file
  const std::string output = dir / "output.txt";
  test::ProcessResult r;
  r.exitCode = test::WaitProcess(test::StartProcess(
      CW_CLI_PATH, {"list", dir / "a", missing, dir / "b"}, {"LC_ALL=C"}, output));
  const std::vector<std::uint8_t> written = test::ReadBytes(output);
  r.out.assign(written.begin(), written.end());
#else
  const auto r = test::RunProcess("/bin/sh",
                                  {"-c", "exec \"$0\" list \"$1\" \"$2\" \"$3\" 2>&1", CW_CLI_PATH,
                                   dir / "a", missing, dir / "b"},
                                  {"LC_ALL=C"});
#endif
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(
      r.OutLines(),
      ElementsAre("File Scan Started.", "GBA\t" + (dir / "a/x.gba") + "\t4096",
                  "Files dragged Scan Finished.", "1 roms found",
                  "ERROR: No such file or folder: " + missing, "Files dragged Scan Finished.",
                  "1 roms found", "File Scan Started.", "GBA\t" + (dir / "b/y.gba") + "\t8192",
                  "Files dragged Scan Finished.", "2 roms found"));
}

TEST(Cli, ErrorsAndMessageBoxes) {
  test::TempDir dir;
  test::WriteNds(dir / "bricker.nds", 151361, 5000, Filled(136, 0));
  test::WriteImage(dir / "bad.3ds", 4096, {{0x100, {'n', 'c', 's', 'd'}}});
  const auto r = Cli({"trim", dir / "bricker.nds", dir / "bad.3ds"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(
      r.ErrLines(),
      ElementsAre("WARNING: POSSIBLE BRICKER DETECTED!!! CHECK LOG! (bricker.nds)", "ncsd"));
  EXPECT_THAT(r.OutLines(),
              AllOf(Contains("WARNING: POSSIBLE BRICKER: bricker.nds"),
                    Contains("ERROR: Rom format unsupported or corrupted: " + (dir / "bad.3ds")),
                    Contains("Errors: 1")));
}

TEST(Cli, DecimalSeparatorFollowsTheLocale) {
  test::TempDir dir;
#ifdef _WIN32
  GTEST_SKIP() << "Windows takes the decimal separator from the user's region, not from LC_ALL";
#endif
  const auto made =
      test::RunProcess("/usr/bin/localedef", {"-i", "de_DE", "-f", "UTF-8", dir / "de_DE.UTF-8"});
  if (made.exitCode != 0) GTEST_SKIP() << "cannot build a German locale here: " << made.err;
  WriteGba(dir / "roms/a.gba", 4096, 100);
  const auto r = test::RunProcess(CW_CLI_PATH, {"trim", dir / "roms"},
                                  {"LOCPATH=" + dir.path().string(), "LC_ALL=de_DE.UTF-8"});
  EXPECT_THAT(r.OutLines(),
              AllOf(Contains("Trimmed 3,90 KB: a.gba"), Contains("Total Savings: 3,90 KB")));
  EXPECT_TRUE(
      std::regex_match(r.OutLines().at(9), std::regex(R"(Trimming took \d+,00 mseconds\.)")));
}

TEST(Cli, RelativePathsAreTakenFromTheCurrentFolder) {
  test::TempDir dir;
  WriteGba(dir / "a.gba", 4096, 100);
  const auto r = test::RunProcessIn(dir.str(), CW_CLI_PATH, {"list", "a.gba"}, {"LC_ALL=C"});
  // The row names the image by the path it was found at, folder included.
  EXPECT_THAT(r.OutLines(), ElementsAre("GBA\t" + (dir / "a.gba") + "\t4096"));
}

TEST(Cli, InfoShowsTheHeaderOfEachKindOfImage) {
  CW_SKIP_WITHOUT_FIXTURES();
  const std::string fixtures = CW_FIXTURES_DIR;
  auto r = Cli({"info", fixtures + "/nds/GodMode9i.nds"});
  EXPECT_EQ(r.exitCode, 0);
  const auto lines = r.OutLines();
  ASSERT_EQ(lines.size(), 56u);
  EXPECT_EQ(lines[0], "GodMode9i.nds");
  EXPECT_EQ(lines[39], "");
  EXPECT_EQ(lines[40], "Banner Info");
  EXPECT_EQ(lines[46], "English Title: GodMode9i");
  EXPECT_EQ(lines[47], "               Rocket Robz");
  EXPECT_THAT(r.out, Not(HasSubstr(std::string(1, '\0'))));

  // A GBA image: what its header gives.
  r = Cli({"info", fixtures + "/gba/arm.gba"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.OutLines(),
              AllOf(Contains("Type: Game Boy Advance image"), Contains("Game Title: GBA Tests"),
                    Contains("Game Code: 1337"), Contains("Maker Code: JS"),
                    Contains("No banner: only DS images carry titles and an icon.")));
  // Its stored checksum matches the one worked out from the header.
  const auto gba = r.OutLines();
  const auto stored = std::find_if(gba.begin(), gba.end(), [](const std::string& l) {
    return l.rfind("Header Checksum: ", 0) == 0;
  });
  ASSERT_NE(stored, gba.end());
  EXPECT_THAT(gba, Contains("Real " + *stored));

  // A 3DS card image: what its NCSD header and first partition give.
  r = Cli({"info", fixtures + "/3ds/homebrew.3ds"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_THAT(r.OutLines(),
              AllOf(Contains("Type: Nintendo 3DS card image (NCSD)"),
                    Contains("Card Size: 134217728 (0x08000000)"),
                    Contains("Used Size: 523264 (0x0007FC00)"), Contains("Media Type: Card1"),
                    Contains("Partition 0: offset 16384 (0x00004000), size 506880 (0x0007BC00)"),
                    Contains("Product Code: CTR-P-PWDR"), Contains("Maker Code: 00")));
  test::TempDir dir;
  test::WriteImage(dir / "fake.3ds", 0x400, {});
  r = Cli({"info", dir / "fake.3ds"});
  EXPECT_THAT(r.OutLines(), Contains(HasSubstr("Type: unknown: no NCSD header")));

  r = Cli({"info", fixtures + "/zip/src.zip"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Only uncompressed NDS roms supported\n");

  r = Cli({"info", "/nonexistent/x.nds"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("No such file or directory"));
}

// Header texts, banner titles and the name come from the image: shown as the log shows them, so
// none can forge a line ("Rom Size: 9") or reach the terminal as a control sequence.
TEST(Cli, InfoEscapesTextsFromTheImage) {
  test::TempDir dir;
#ifdef _WIN32  // Windows refuses control characters in names
  const std::string path = dir / "a.nds";
  const std::string shownName = "a.nds";
#else
  const std::string path = dir / "a\x1B[31m.nds";
  const std::string shownName = "a\\x1B[31m.nds";
#endif
  const std::string title = "\nRom Size: 9";
  // English title: 'E', then 0x9D, which the code page leaves as the C1 control U+009D.
  test::WriteImage(path, 0x4000,
                   {{0x000, std::vector<std::uint8_t>(title.begin(), title.end())},
                    {0x00C, {'A', 'B', 0x1B, 'C'}},
                    {0x068, test::Le32(0x1000)},
                    {0x1340, {'E', 0, 0x9D, 0}}});
  const auto r = Cli({"info", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto lines = r.OutLines();
  ASSERT_EQ(lines.size(), 50u) << r.out;
  EXPECT_EQ(lines[0], shownName);
  EXPECT_EQ(lines[3], "Game Tittle: \\nRom Size: 9");
  EXPECT_EQ(lines[4], "Game Code: AB\\x1BC");
  EXPECT_EQ(lines[45], "English Title: E\\u009D");
  EXPECT_THAT(r.out, Not(HasSubstr("\x1B")));
  EXPECT_THAT(r.out, Not(HasSubstr("\xC2\x9D")));
}

// Ctrl-C is the Stop command: the run ends at its next stop test, no partial copy stays behind.
TEST(Cli, InterruptStopsTheRun) {
  test::TempDir dir;
  fs::create_directory(dir / "out");
  constexpr int kImages = 300;
  for (int i = 0; i < kImages; ++i) {
    // Sparse 8 MiB images whose last data byte sits just before a three-byte filler.
    test::WriteImage(dir / ("in/" + std::to_string(i) + ".gba"), 8 << 20,
                     {{(8 << 20) - 4, {0x01}}});
  }
  bool sent = false;
  bool undeliverable = false;
  const auto r = Cli({"trim", "--output", dir / "out", dir / "in"},
                     [&](const std::string& out, const test::Child& child) {
                       if (!sent && out.find("\nLog\n") != std::string::npos) {
                         undeliverable = !test::Interrupt(child) && test::Kill(child);
                         sent = true;
                       }
                     });
  if (undeliverable) GTEST_SKIP() << test::kNoConsoleEvents;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.OutLines(),
              AllOf(Contains("Halt Requested. Stopping Operations..."),
                    Contains("Operations Halted"), Not(Contains("Processing Finished."))));
  // The summary ends the output: the counters, then the copies written before the stop.
  const auto lines = r.OutLines();
  const auto savings = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("Total Savings: ");
  });
  ASSERT_NE(savings, lines.end());
  for (auto line = savings + 1; line != lines.end(); ++line) {
    EXPECT_THAT(*line, testing::StartsWith("Trimmed copies: "));
  }
  int copies = 0;
  for (const auto& e : fs::directory_iterator(dir / "out")) {
    EXPECT_EQ(e.path().filename().string().find(".cwpart-"), std::string::npos);
    EXPECT_EQ(fs::file_size(e.path()), (8u << 20) - 3);
    ++copies;
  }
  EXPECT_LT(copies, kImages);
}

// Two runs over one folder at once: each image is cut by exactly one of them, and every backup
// holds the image as it was.
TEST(Cli, TwoRunsAtOnceCutEachImageOnceAndKeepGoodBackups) {
  test::TempDir dir;
  constexpr int kImages = 300;
  std::vector<std::vector<std::uint8_t>> originals;
  for (int i = 0; i < kImages; ++i) {
    std::vector<std::uint8_t> image(65536, 0xFF);
    for (int b = 0; b < 20000 + i; ++b) image[b] = static_cast<std::uint8_t>(i + b * 7);
    image[20000 + i - 1] = 0x01;  // never the filler
    test::WriteBytes(dir / ("roms/" + std::to_string(i) + ".gba"), image);
    originals.push_back(std::move(image));
  }
  test::ProcessResult runs[2];
  {
    std::thread first([&] { runs[0] = Cli({"trim", "--backup", dir / "roms"}); });
    runs[1] = Cli({"trim", "--backup", dir / "roms"});
    first.join();
  }
  std::map<std::string, int> cuts;
  for (const auto& r : runs) {
    EXPECT_THAT(r.OutLines(), Contains("Processing Finished."));
    for (const std::string& line : r.OutLines()) {
      if (line.rfind("Trimmed ", 0) == 0) ++cuts[line.substr(line.find(": ") + 2)];
      EXPECT_THAT(line, Not(HasSubstr("ERROR"))) << line;
    }
  }
  for (int i = 0; i < kImages; ++i) {
    const std::string name = std::to_string(i) + ".gba";
    EXPECT_EQ(cuts[name], 1) << name;
    EXPECT_EQ(fs::file_size(dir / ("roms/" + name)), 20000u + i) << name;
    EXPECT_EQ(test::ReadBytes(dir / ("roms/" + name + ".bak")), originals[i]) << name;
  }
  for (const auto& e : fs::directory_iterator(dir / "roms")) {
    EXPECT_EQ(e.path().filename().string().find(".cwpart-"), std::string::npos) << e.path();
  }
}

// A stop during the last entry's long filler scan: the entry is not written and the run does not
// report itself finished.
TEST(Cli, InterruptDuringTheLastEntryIsNotReportedAsFinished) {
  test::TempDir dir;
  constexpr std::uint64_t kSize = 3ULL << 30;  // sparse zeros after two data bytes
  test::WriteImage(dir / "roms/big.gba", kSize, {{0, {0x01, 0x02}}});
  bool sent = false;
  bool undeliverable = false;
  const auto r = Cli({"trim", dir / "roms"}, [&](const std::string& out, const test::Child& child) {
    if (!sent && out.find("\nLog\n") != std::string::npos) {
      undeliverable = !test::Interrupt(child) && test::Kill(child);
      sent = true;
    }
  });
  if (undeliverable) GTEST_SKIP() << test::kNoConsoleEvents;
  EXPECT_EQ(r.exitCode, 1);
  for (const std::string& line : r.OutLines()) {
    EXPECT_THAT(line, Not(HasSubstr("Processing Finished.")));
    EXPECT_THAT(line, Not(HasSubstr("Trimming took")));
    EXPECT_THAT(line, Not(HasSubstr("Trimmed")));
  }
  EXPECT_EQ(fs::file_size(dir / "roms/big.gba"), kSize);
}

}  // namespace
}  // namespace cw
