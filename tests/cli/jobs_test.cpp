// Runs that work on several images at once: their log, JSON, counters and files are those of a run
// that works on one image after another, and a stopped one leaves nothing half written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "archive_builders.h"
#include "dump_builder.h"
#include "image_builder.h"
#include "run_process.h"
#include "temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

test::ProcessResult Cli(const std::vector<std::string>& args,
                        const test::OutputCallback& onOutput = {}) {
  return test::RunProcess(CW_CLI_PATH, args, {"LC_ALL=C"}, onOutput);
}

// Every occurrence of `from` in `text` replaced, and the times a run took left out.
std::string Normalised(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  std::string kept;
  for (const std::string& line : test::ProcessResult::SplitLines(text)) {
    if (line.starts_with("Trimming took ")) continue;
    kept += line.substr(0, line.find(", took ")) + "\n";
  }
  return kept;
}

// The files under `root` by their path inside it, with their bytes.
std::map<std::string, std::vector<std::uint8_t>> Tree(const fs::path& root) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) {
      files[fs::relative(e.path(), root).generic_string()] = test::ReadBytes(e.path().string());
    }
  }
  return files;
}

std::size_t TempFilesUnder(const fs::path& root) {
  std::size_t found = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().filename().string().find(".cwpart-") != std::string::npos) ++found;
  }
  return found;
}

std::vector<std::uint8_t> GbaBytes(std::size_t size, std::size_t dataEnd, std::uint8_t data) {
  std::vector<std::uint8_t> b(size, 0xFF);
  std::fill(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(dataEnd), data);
  return b;
}

// A folder of every kind: DS, GBA and 3DS images, a ZIP of several entries, two images whose
// results take one name, and images the run refuses (an unknown 3DS format, a GBA that is no
// image, a DS image whose header tells more than it holds).
void MakeMixedFolder(const std::string& src) {
  for (int i = 0; i < 12; ++i) {
    test::WriteGba(src + ("/gba/" + std::to_string(i) + ".gba"), 65536 + 4096 * i, 20000 + 999 * i);
  }
  test::WriteNds(src + "/nds/game.nds", 1 << 20, 300000);
  test::WriteNds(src + "/nds/short.nds", 4096, 300000);
  test::WriteBytes(src + "/3ds/game.3ds", test::CtrDump(1 << 20, 400000));
  test::WriteImage(src + "/3ds/bad.3ds", 4096, {{0x100, {'n', 'c', 's', 'd'}}});
  test::WriteBytes(src + "/gba/empty.gba", std::vector<std::uint8_t>(64, 0xFF));
  test::WriteGba(src + "/a/dup.gba", 32768, 1000);
  test::WriteGba(src + "/b/dup.gba", 32768, 2000);
  test::WriteBytes(src + "/zip/set.zip", test::BuildZip({{"z1.gba", GbaBytes(40000, 3000, 0x11)},
                                                         {"z2.gba", GbaBytes(50000, 7000, 0x22)},
                                                         {"dup.gba", GbaBytes(30000, 500, 0x33)},
                                                         {"z3.nds", test::CtrDump(8192, 4096)}}));
}

TEST(CliJobs, ManyJobsGiveWhatOneGivesLineForLine) {
  test::TempDir dir;
  MakeMixedFolder(dir / "src");
  std::map<std::string, test::ProcessResult> trim, restore;
  for (const std::string jobs : {"1", "4"}) {
    const std::string out = dir / ("out" + jobs);
    fs::create_directory(out);
    trim[jobs] = Cli({"trim", "--jobs", jobs, "--output", out, dir / "src"});
    restore[jobs] = Cli({"restore", "--jobs", jobs, "--unverified", out});
  }
  const std::string one = dir / "out1", four = dir / "out4";
  for (auto* runs : {&trim, &restore}) {
    EXPECT_EQ((*runs)["1"].exitCode, (*runs)["4"].exitCode);
    EXPECT_EQ(Normalised((*runs)["4"].out, four, one), Normalised((*runs)["1"].out, one, one));
    EXPECT_EQ(Normalised((*runs)["4"].err, four, one), (*runs)["1"].err);
  }
  // The run met every case it is meant to.
  const std::string& log = trim["1"].out;
  for (const char* seen : {"Trimmed ", "SKIP: Same result name as ", "ERROR: Incorrect File",
                           "Rom format unsupported", "Unpacked copies: "}) {
    EXPECT_THAT(log, HasSubstr(seen));
  }
  EXPECT_THAT(restore["1"].out, HasSubstr("Restored "));
  EXPECT_EQ(Tree(dir / "out4"), Tree(dir / "out1"));

  for (const bool json : {false, true}) {
    std::map<std::string, test::ProcessResult> verify;
    for (const std::string jobs : {"1", "4"}) {
      std::vector<std::string> args{"verify", "--jobs", jobs};
      if (json) args.emplace_back("--json");
      args.push_back(dir / "src");
      verify[jobs] = Cli(args);
    }
    EXPECT_EQ(verify["4"].out, verify["1"].out);
    EXPECT_EQ(verify["4"].err, verify["1"].err);
    EXPECT_EQ(verify["4"].exitCode, verify["1"].exitCode);
  }
}

// Ctrl-C soon after the start: every worker ends, no temporary file stays, and what the counters
// say is what the log told and what is on disk.
TEST(CliJobs, AStoppedRunLeavesNothingHalfWrittenAndCountsWhatItTold) {
  for (const bool inPlace : {false, true}) {
    test::TempDir dir;
    constexpr int kImages = 200;
    constexpr std::uint64_t kSize = 64 << 20;
    for (int i = 0; i < kImages; ++i) {
      // Two data bytes, then sparse zeros the filler scan reads through.
      test::WriteImage(dir / ("in/" + std::to_string(i) + ".gba"), kSize, {{0, {0x01, 0x02}}});
    }
    fs::create_directory(dir / "out");
    std::vector<std::string> args{"trim", "--jobs", "4", dir / "in"};
    if (!inPlace) args.insert(args.begin() + 3, {"--output", dir / "out"});
    bool sent = false;
    bool undeliverable = false;
    const auto r = Cli(args, [&](const std::string& out, const test::Child& child) {
      if (!sent && out.find("Trimmed ") != std::string::npos) {
        undeliverable = !test::Interrupt(child) && test::Kill(child);
        sent = true;
      }
    });
    if (undeliverable) GTEST_SKIP() << test::kNoConsoleEvents;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.OutLines(), Not(Contains("Processing Finished.")));
    EXPECT_EQ(TempFilesUnder(dir.path()), 0u);
    std::size_t told = 0;
    for (const std::string& line : r.OutLines()) {
      told += line.starts_with("Trimmed ") && !line.starts_with("Trimmed copies: ");
    }
    std::size_t cut = 0;
    for (const auto& e : fs::directory_iterator(dir / (inPlace ? "in" : "out"))) {
      cut += fs::file_size(e.path()) < kSize;
    }
    EXPECT_GT(told, 0u);
    EXPECT_LT(told, static_cast<std::size_t>(kImages));
    EXPECT_EQ(cut, told);
    const std::string copies = "Trimmed copies: " + std::to_string(told) + ", ";
    EXPECT_EQ(r.out.find(copies) != std::string::npos, !inPlace) << r.out;
  }
}

TEST(CliJobs, ABadNumberIsAUsageError) {
  for (const auto& [args, error] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"trim", "--jobs", "0", "x"}, "option --jobs takes a number from 1 to 256: 0"},
           {{"verify", "--jobs=many", "x"}, "option --jobs takes a number from 1 to 256: many"},
           {{"restore", "--jobs", "257", "x"}, "option --jobs takes a number from 1 to 256: 257"},
           {{"trim", "--jobs", "-1", "x"}, "option --jobs takes a number from 1 to 256: -1"},
           {{"list", "--jobs", "2", "x"}, "option --jobs is for trim, verify and restore"},
           {{"trim", "x", "--jobs"}, "option --jobs needs a value"},
       }) {
    const auto r = Cli(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "cartwhittler-cli: " + error + "\nTry 'cartwhittler-cli --help'.\n");
  }
  EXPECT_THAT(Cli({"--help"}).out, HasSubstr("--jobs N"));
}

}  // namespace
}  // namespace cw
