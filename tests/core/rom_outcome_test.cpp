#include "core/entries/rom_outcome.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/format_size.h"
#include "core/entries/rom_file.h"
#include "core/run/rom_session.h"
#include "fake_host.h"
#include "image_builder.h"
#include "temp_dir.h"

namespace cw {
namespace {

TEST(RomOutcome, LogLinesTellTheOutcome) {
  const struct {
    const char* line;
    const char* status;  // nullptr: the line tells no outcome
    std::int64_t newSize;
  } cases[] = {
      {"Trimmed 1.50 KB: a.nds", "Trimmed", 1000},
      {"Would trim 1.50 KB: a.nds", "Would trim", 1000},
      {"SKIP: File already trimmed: /r/a.gba", "Already trimmed", -1},
      {"SKIP: File already trimmed (WIFI data found): /r/a.nds", "Already trimmed", -1},
      {"SKIP: DSi rom, skipping trimming: /r/a.nds", "Skipped: DSi rom, skipping trimming", -1},
      {"SKIP: skipping file: /out/a.nds", "Skipped: skipping file", -1},
      {"ERROR(2): File doesn't exist: /r/a.nds", "Error: File doesn't exist", -1},
      {"ERROR: Cannot trim file: /r/a.nds: Permission denied", "Error: Cannot trim file", -1},
      {"ERROR: File size mismatch or previously overtrimmed: /r/a.nds",
       "Error: File size mismatch or previously overtrimmed", -1},
      {"Unpack failed: /r/set.zip [a.nds]", "Error: Unpack failed", -1},
      {"WARNING: DSi rom: /r/a.nds", nullptr, -1},
      {"INFO: Wifi game: /r/a.nds", nullptr, -1},
      {"Stream Size: 123", nullptr, -1},
      {"Rename succesful: 0001 - a.nds -> a.nds", nullptr, -1},
      {"Restored 64.00 MB: /r/a.nds", "Restored", -1},
      {"SKIP: Already full size: /r/a.nds", "Skipped: Already full size", -1},
  };
  for (const auto& c : cases) {
    const std::optional<RomOutcome> o = OutcomeOfLogLine(c.line, 2500, 1000);
    ASSERT_EQ(o.has_value(), c.status != nullptr) << c.line;
    if (!o) continue;
    EXPECT_EQ(o->Status, c.status) << c.line;
    EXPECT_EQ(o->LogLine, c.line);
    EXPECT_EQ(o->NewSize, c.newSize) << c.line;
    EXPECT_EQ(o->Saving, c.newSize < 0 ? 0 : 1500) << c.line;
  }
}

TEST(RomOutcome, ColumnTexts) {
  RomFile e;
  EXPECT_EQ(OutcomeTexts(e), (std::array<std::string, 4>{"", "", "", ""}));
  e.Title = "Moonlit Garden";
  e.Outcome = *OutcomeOfLogLine("Trimmed x: a.nds", 4096, 1024);
  EXPECT_EQ(OutcomeTexts(e), (std::array<std::string, 4>{"Moonlit Garden", FormatSize(1024),
                                                         FormatSize(3072), "Trimmed"}));
}

// The session keeps each entry's outcome in both lists, so that a filter keeps showing it; a run
// starts each entry afresh.
TEST(RomOutcome, RunsKeepTheOutcomeOnEachEntry) {
  test::TempDir dir;
  test::WriteGba(dir / "cut.gba", 8192, 1000);
  test::WriteGba(dir / "done.gba", 1000, 1000);
  test::WriteGba(dir / "gone.gba", 4096, 1000);
  test::FakeHost host;
  RomSession session(host);
  for (const char* name : {"cut.gba", "done.gba", "gone.gba"}) {
    session.AddRom(dir / name, static_cast<std::int64_t>(std::filesystem::file_size(dir / name)));
  }
  std::filesystem::remove(dir / "gone.gba");

  session.SetDryRun(true);
  session.TrimRun();
  const RomOutcome would = session.RomList()[0].Outcome;
  EXPECT_EQ(would.Status, "Would trim");
  EXPECT_GE(would.NewSize, 1000);  // the data stays
  EXPECT_LT(would.NewSize, 8192);
  EXPECT_EQ(would.Saving, 8192 - would.NewSize);
  EXPECT_EQ(session.RomList()[1].Outcome.Status, "Already trimmed");
  EXPECT_EQ(session.RomList()[2].Outcome.Status, "Error: File doesn't exist");
  EXPECT_EQ(session.RomList()[2].Outcome.LogLine,
            "ERROR(2): File doesn't exist: " + (dir / "gone.gba"));
  EXPECT_EQ(session.RomList()[0].RomSize, 8192);  // nothing changed on disk

  session.SetDryRun(false);
  session.SetFilterText("cut");
  session.TrimRun();
  ASSERT_EQ(session.RomList().size(), 1u);
  EXPECT_EQ(session.RomList()[0].Outcome.Status, "Trimmed");
  EXPECT_EQ(session.RomList()[0].Outcome.Saving, 8192 - would.NewSize);
  // The size on disk after the cut.
  EXPECT_EQ(session.RomList()[0].RomSize, would.NewSize);
  EXPECT_EQ(std::filesystem::file_size(dir / "cut.gba"), std::uintmax_t(would.NewSize));
  session.SetFilterText("");
  EXPECT_EQ(session.RomList()[0].Outcome.Status, "Trimmed");
  EXPECT_EQ(session.RomList()[0].RomSize, would.NewSize);
  EXPECT_EQ(session.RomList()[1].Outcome.Status, "Already trimmed");  // untouched by the run
}

}  // namespace
}  // namespace cw
