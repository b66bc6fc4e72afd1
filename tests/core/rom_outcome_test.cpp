#include "core/entries/rom_outcome.h"

#include <gmock/gmock.h>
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

using ::testing::Contains;

TEST(RomOutcome, ColumnTexts) {
  RomFile e;
  EXPECT_EQ(OutcomeTexts(e), (std::array<std::string, 3>{"", "", ""}));
  e.Title = "Moonlit Garden";
  e.Outcome.Kind = OutcomeKind::Trimmed;
  e.Outcome.NewSize = 1024;
  e.Outcome.Saving = 3072;
  EXPECT_EQ(OutcomeTexts(e),
            (std::array<std::string, 3>{"Moonlit Garden", FormatSize(1024), FormatSize(3072)}));
}

// Every outcome the run tells is kept on its entry as a type, and the line in the log is the
// line made from that type.
void ExpectToldAsKept(const test::FakeHost& host, const RomFile& e) {
  ASSERT_NE(e.Outcome.Kind, OutcomeKind::None) << e.FileName;
  EXPECT_THAT(host.log, Contains(OutcomeLogLine(e.Outcome))) << e.FileName;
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
  EXPECT_EQ(would.Kind, OutcomeKind::WouldTrim);
  EXPECT_GE(would.NewSize, 1000);  // the data stays
  EXPECT_LT(would.NewSize, 8192);
  EXPECT_EQ(would.Saving, 8192 - would.NewSize);
  EXPECT_EQ(session.RomList()[1].Outcome.Kind, OutcomeKind::AlreadyTrimmed);
  const RomOutcome& gone = session.RomList()[2].Outcome;
  EXPECT_EQ(gone.Kind, OutcomeKind::Error);
  EXPECT_EQ(gone.Reason, OutcomeReason::FileMissing);
  EXPECT_EQ(OutcomeLogLine(gone), "ERROR(2): File doesn't exist: " + (dir / "gone.gba"));
  for (const RomFile& e : session.RomList()) ExpectToldAsKept(host, e);
  EXPECT_EQ(session.RomList()[0].RomSize, 8192);  // nothing changed on disk

  session.SetDryRun(false);
  session.SetFilterText("cut");
  session.TrimRun();
  ASSERT_EQ(session.RomList().size(), 1u);
  EXPECT_EQ(session.RomList()[0].Outcome.Kind, OutcomeKind::Trimmed);
  EXPECT_EQ(session.RomList()[0].Outcome.Saving, 8192 - would.NewSize);
  ExpectToldAsKept(host, session.RomList()[0]);
  // The size on disk after the cut.
  EXPECT_EQ(session.RomList()[0].RomSize, would.NewSize);
  EXPECT_EQ(std::filesystem::file_size(dir / "cut.gba"), std::uintmax_t(would.NewSize));
  session.SetFilterText("");
  EXPECT_EQ(session.RomList()[0].Outcome.Kind, OutcomeKind::Trimmed);
  EXPECT_EQ(session.RomList()[0].RomSize, would.NewSize);
  EXPECT_EQ(session.RomList()[1].Outcome.Kind, OutcomeKind::AlreadyTrimmed);  // untouched
}

// A skip carries its reason; the lines after an error explain it and do not replace it.
TEST(RomOutcome, SkipsAndErrorsCarryTheirReason) {
  test::TempDir dir;
  // A DSi-enhanced image (unit code bit 1), and a DS image whose used size lies past its end.
  test::WriteNds(dir / "dsi.nds", 0x400000, 0x100000, {}, {{0x012, {0x02}}});
  test::WriteNds(dir / "bad.nds", 0x100000, 0x200000);
  test::FakeHost host;
  RomSession session(host);
  session.AddRom(dir / "dsi.nds", 0x400000);
  session.AddRom(dir / "bad.nds", 0x100000);
  session.AppSettings().SkipDSi = true;
  session.TrimRun();

  const RomOutcome& dsi = session.RomList()[0].Outcome;
  EXPECT_EQ(dsi.Kind, OutcomeKind::Skipped);
  EXPECT_EQ(dsi.Reason, OutcomeReason::DsiRom);
  const RomOutcome& bad = session.RomList()[1].Outcome;
  EXPECT_EQ(bad.Kind, OutcomeKind::Error);
  EXPECT_EQ(bad.Reason, OutcomeReason::SizeMismatch);
  EXPECT_EQ(host.RunBody(),
            (std::vector<std::string>{
                "SKIP: DSi rom, skipping trimming: " + (dir / "dsi.nds"),
                "ERROR: File size mismatch or previously overtrimmed: " + (dir / "bad.nds"),
                "Stream Size: 1048576", "TrimOffset: 2097152"}));
  EXPECT_EQ(session.counters().SkippedCount, 1u);
  EXPECT_EQ(session.counters().ErrorsCount, 1u);
}

}  // namespace
}  // namespace cw
