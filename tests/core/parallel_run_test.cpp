// Runs that work on several entries at once tell the window what one entry after another tells:
// the same log, message boxes, counters and outcomes kept on the rows; a Stop leaves nothing half
// written and counts only what the log told.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

#include "core/catalogue/rom_catalogue.h"
#include "core/run/rom_session.h"
#include "dump_builder.h"
#include "fake_host.h"
#include "image_builder.h"
#include "temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kKiB = 1024;

// What a run showed, its paths spelled as in the run of one job.
struct Shown {
  std::vector<std::string> log;
  std::vector<std::string> messages;
  std::array<std::string, 5> captions;
  std::vector<std::string> rows;  // each row's kept outcome line and title

  bool operator==(const Shown&) const = default;
};

std::string Respelled(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

Shown ShownBy(const test::FakeHost& host, const RomSession& session, const std::string& from,
              const std::string& to) {
  Shown s;
  for (const std::string& line : host.log) {
    // The time a run took differs from run to run.
    if (line.starts_with("Trimming took ") || line.starts_with("Restored: ")) continue;
    s.log.push_back(Respelled(line, from, to));
  }
  for (const std::string& m : host.messages) s.messages.push_back(Respelled(m, from, to));
  s.captions = host.captions;
  for (const RomFile& e : session.RomList()) {
    s.rows.push_back(Respelled(OutcomeLogLine(e.Outcome), from, to) + " | " + e.Title);
  }
  return s;
}

class ParallelRunTest : public ::testing::Test {
 protected:
  ParallelRunTest() : ds(test::DsDump("ABCE", 3, 300 * kKiB, 0xFF)) {
    catalogue.AddBuiltInList({test::ListedRelease(42, "Known", ds, "NTR-ABCE-USA")});
    const std::string src = dir / "src";
    for (int i = 0; i < 10; ++i) {
      test::WriteGba(src + "/gba/" + std::to_string(i) + ".gba", 65536 + 4096 * i, 9000 + 777 * i);
    }
    test::WriteBytes(src + "/nds/known.nds", ds);
    test::WriteNds(src + "/nds/short.nds", 4096, 300000);
    test::WriteBytes(src + "/3ds/game.3ds", test::CtrDump(1 << 20, 400000));
    test::WriteImage(src + "/3ds/bad.3ds", 4096, {{0x100, {'n', 'c', 's', 'd'}}});
    test::WriteBytes(src + "/gba/empty.gba", std::vector<std::uint8_t>(64, 0xFF));
    test::WriteGba(src + "/a/dup.gba", 32768, 1000);
    test::WriteGba(src + "/b/dup.gba", 32768, 2000);
  }

  // Trim into the output folder, restore the results in place, verify the sources: what each
  // showed with `jobs` jobs.
  std::vector<Shown> RunAll(unsigned jobs) {
    const std::string out = dir / ("out" + std::to_string(jobs));
    fs::create_directory(out);
    std::vector<Shown> shown;
    {
      test::FakeHost host;
      RomSession session(host);
      session.SetJobs(jobs);
      session.AppSettings().FolderMode = FolderMode::OutputFolder;
      session.AppSettings().WriteFolder = out + "/";
      session.AddCommandLinePaths({dir / "src"});
      session.TrimRun();
      shown.push_back(ShownBy(host, session, out, "OUT"));
    }
    {
      test::FakeHost host;
      RomSession session(host);
      session.SetJobs(jobs);
      session.AddCommandLinePaths({out});
      session.RestoreRun(catalogue, true);
      shown.push_back(ShownBy(host, session, out, "OUT"));
    }
    test::FakeHost host;
    RomSession session(host);
    session.SetJobs(jobs);
    session.AddCommandLinePaths({dir / "src"});
    session.VerifyRun(catalogue, [&](const VerifyResult& r) {
      host.log.push_back(VerifyLogLine(*r.Entry, r) + " @" + r.Entry->FileName);
    });
    shown.push_back(ShownBy(host, session, out, "OUT"));
    return shown;
  }

  test::Dump ds;
  RomCatalogue catalogue;
  test::TempDir dir;
};

TEST_F(ParallelRunTest, FourJobsShowWhatOneShows) {
  const std::vector<Shown> one = RunAll(1);
  const std::vector<Shown> four = RunAll(4);
  ASSERT_EQ(one.size(), four.size());
  for (std::size_t run = 0; run < one.size(); ++run) {
    EXPECT_EQ(four[run].log, one[run].log) << "run " << run;
    EXPECT_EQ(four[run].messages, one[run].messages) << "run " << run;
    EXPECT_EQ(four[run].captions, one[run].captions) << "run " << run;
    EXPECT_EQ(four[run].rows, one[run].rows) << "run " << run;
  }
  // The runs met what they are meant to: a box, a shared result name, a known dump.
  EXPECT_FALSE(one[0].messages.empty());
  EXPECT_THAT(one[0].log, testing::Contains(testing::StartsWith("SKIP: Same result name as ")));
  EXPECT_THAT(one[1].rows, testing::Contains(testing::EndsWith("| 0042 - Known")));
  EXPECT_THAT(one[2].rows, testing::Contains(testing::EndsWith("| 0042 - Known")));

  std::map<std::string, std::vector<std::uint8_t>> files[2];
  for (int k = 0; k < 2; ++k) {
    const fs::path out = dir / (k == 0 ? "out1" : "out4");
    for (const auto& e : fs::directory_iterator(out)) {
      files[k][e.path().filename().string()] = test::ReadBytes(e.path().string());
    }
  }
  EXPECT_EQ(files[1], files[0]);
}

// With one job per core, entries too small to be worth handing to workers are worked on by the
// run's own thread, one after another; big ones go to the workers.
TEST_F(ParallelRunTest, OnePerCoreHandsOnlyBigEntriesToWorkers) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor core";
  for (const bool big : {false, true}) {
    const std::string in = dir / (big ? "big" : "small");
    for (int i = 0; i < 4; ++i) {
      const std::uint64_t size = big ? (64u << 20) : 65536u;
      test::WriteImage(in + "/" + std::to_string(i) + ".gba", size, {{0, {0x01, 0x02}}});
    }
    test::FakeHost host;
    RomSession session(host);
    session.SetJobs(0);
    session.AddCommandLinePaths({in});
    bool workers = false;
    host.onPump = [&](int) { workers = workers || session.ProgressInBytes(); };
    session.TrimRun();
    EXPECT_EQ(workers, big) << in;
    EXPECT_EQ(session.counters().ErrorsCount, 0u) << in;
    EXPECT_GT(session.counters().TotalSavings, 0) << in;
  }
}

// Stop pressed once the first entries are told: the workers end, no temporary file stays, and the
// counters count exactly the entries the log told.
TEST_F(ParallelRunTest, AStopLeavesNothingHalfWrittenAndCountsWhatWasTold) {
  constexpr int kImages = 40;
  constexpr std::uint64_t kSize = 64 << 20;
  const std::string in = dir / "big";
  for (int i = 0; i < kImages; ++i) {
    // Two data bytes, then sparse zeros the filler scan reads through.
    test::WriteImage(in + "/" + std::to_string(i) + ".gba", kSize, {{0, {0x01, 0x02}}});
  }
  const std::string out = dir / "bigout";
  fs::create_directory(out);
  test::FakeHost host;
  RomSession session(host);
  session.SetJobs(4);
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = out + "/";
  session.AddCommandLinePaths({in});
  const auto told = [&] {
    return std::count_if(host.log.begin(), host.log.end(),
                         [](const std::string& line) { return line.starts_with("Trimmed "); });
  };
  host.onPump = [&](int) {
    if (told() > 0 && !session.HaltRequested()) session.Stop();
  };
  session.TrimRun();

  EXPECT_TRUE(session.HaltRequested());
  EXPECT_THAT(host.log, testing::Not(testing::Contains("Processing Finished.")));
  std::size_t written = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".cwpart-"), std::string::npos) << e.path();
    written += e.path().parent_path() == fs::path(out);
  }
  EXPECT_GT(told(), 0);
  EXPECT_LT(told(), kImages);
  EXPECT_EQ(session.counters().CopiesCount, static_cast<std::uint32_t>(told()));
  EXPECT_EQ(written, static_cast<std::size_t>(told()));
  std::size_t kept = 0;
  for (const RomFile& e : session.RomList()) kept += e.Outcome.Kind == OutcomeKind::Trimmed;
  EXPECT_EQ(kept, static_cast<std::size_t>(told()));
}

}  // namespace
}  // namespace cw
