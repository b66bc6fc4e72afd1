// Which rows a run works on, and what a verify run leaves on the entries: a command given on the
// list's selection takes the selected rows or, with none selected, every shown row, whatever the
// "Process only selected roms" option says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "core/base/text_util.h"
#include "core/catalogue/rom_catalogue.h"
#include "core/run/rom_session.h"
#include "dump_builder.h"
#include "fake_host.h"
#include "image_builder.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::Dump;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr std::size_t kKiB = 1024;

class RunRowsTest : public ::testing::Test {
 protected:
  RunRowsTest() : ds(test::DsDump("ABCE", 3, 300 * kKiB, 0xFF)) {
    catalogue.AddBuiltInList({test::ListedRelease(42, "Known", ds, "NTR-ABCE-USA")});
    session.AppSettings().FolderMode = FolderMode::InPlace;
    // Three trimmed copies of one known dump.
    for (const char* name : {"a.nds", "b.nds", "c.nds"}) {
      test::WriteBytes(dir / name, test::Sliced(ds, 300 * kKiB));
      session.AddRom(dir / name, 300 * kKiB);
    }
  }

  // The names of the rows a verify run reported.
  std::vector<std::string> Verified() {
    std::vector<std::string> names;
    session.VerifyRun(catalogue,
                      [&](const VerifyResult& r) { names.push_back(r.Entry->FileName); });
    return names;
  }

  Dump ds;
  RomCatalogue catalogue;
  test::TempDir dir;
  test::FakeHost host;
  RomSession session{host};
};

struct RowsCase {
  const char* what;
  RomSession::RowScope scope;
  bool onlySelectedOption;
  std::set<std::size_t> selected;
  std::vector<std::string> rows;  // the rows the run works on
  bool refused;                   // "No roms selected." and no run
};

TEST_F(RunRowsTest, VerifyAndRestoreTakeTheRowsTheirScopeNames) {
  using Scope = RomSession::RowScope;
  const RowsCase cases[] = {
      {"option off: every row", Scope::ByOption, false, {1}, {"a.nds", "b.nds", "c.nds"}, false},
      {"option on: the selected rows", Scope::ByOption, true, {0, 2}, {"a.nds", "c.nds"}, false},
      {"option on, none selected: refused", Scope::ByOption, true, {}, {}, true},
      {"selection: the selected rows", Scope::SelectionOrAll, false, {1}, {"b.nds"}, false},
      {"selection, option on", Scope::SelectionOrAll, true, {2}, {"c.nds"}, false},
      {"selection, none selected: every row",
       Scope::SelectionOrAll,
       true,
       {},
       {"a.nds", "b.nds", "c.nds"},
       false},
      {"all: every row", Scope::All, true, {1}, {"a.nds", "b.nds", "c.nds"}, false},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.what);
    host.messages.clear();
    host.selectedRows = c.selected;
    session.AppSettings().ProcessOnlySelected = c.onlySelectedOption;
    session.SetRowScope(c.scope);
    EXPECT_THAT(Verified(), ElementsAreArray(c.rows));
    EXPECT_EQ(host.messages, c.refused ? std::vector<std::string>{"No roms selected."}
                                       : std::vector<std::string>{});

    // A dry restore walks the same rows.
    host.messages.clear();
    host.log.clear();
    session.SetDryRun(true);
    session.RestoreRun(catalogue, false);
    session.SetDryRun(false);
    std::vector<std::string> restored;
    for (const std::string& line : host.log) {
      // "Would restore <size>: <path> = <title>"
      if (line.starts_with("Would restore ")) {
        restored.push_back(ExtractFileName(line.substr(0, line.find(" = "))));
      }
    }
    EXPECT_THAT(restored, ElementsAreArray(c.rows));
    EXPECT_EQ(host.messages.size(), c.refused ? 1u : 0u);
  }
  // The scope stays until it is set back.
  session.SetRowScope(Scope::ByOption);
  host.selectedRows = {};
  EXPECT_TRUE(Verified().empty());
}

TEST_F(RunRowsTest, RunsWalkTheRowsInTheHostsOrder) {
  const struct {
    const char* what;
    std::vector<std::size_t> order;
    std::vector<std::string> rows;
  } cases[] = {
      {"the shown order", {2, 0, 1}, {"c.nds", "a.nds", "b.nds"}},
      {"none: the list's", {}, {"a.nds", "b.nds", "c.nds"}},
      {"a row twice: the list's", {2, 2, 1}, {"a.nds", "b.nds", "c.nds"}},
      {"a row missing: the list's", {2, 1}, {"a.nds", "b.nds", "c.nds"}},
      {"a row past the list: the list's", {3, 0, 1}, {"a.nds", "b.nds", "c.nds"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.rowOrder = c.order;
    EXPECT_THAT(Verified(), ElementsAreArray(c.rows));
    host.log.clear();
    session.SetDryRun(true);
    session.TrimRun();
    session.SetDryRun(false);
    std::vector<std::string> trimmed;
    for (const std::string& line : host.RunBody()) trimmed.push_back(ExtractFileName(line));
    EXPECT_THAT(trimmed, ElementsAreArray(c.rows));
    // The overall bar and the count go by steps of the walk.
    EXPECT_EQ(host.totalPos, 2);
    EXPECT_FALSE(session.WorkingRow());
  }
}

TEST_F(RunRowsTest, VerifyKeepsStatusTitleAndLineOnBothLists) {
  Dump altered = test::Sliced(ds, 300 * kKiB);
  altered[0x2000] ^= 1;
  test::WriteBytes(dir / "b.nds", altered);
  test::WriteBytes(dir / "c.nds", test::DataThenFill(64 * kKiB, 64 * kKiB, 0, 9));
  session.AddRom(dir / "gone.nds", 10);
  // A title from an earlier verify that no longer holds is dropped.
  session.VerifyRun(catalogue, [](const VerifyResult&) {});
  EXPECT_EQ(session.RomList()[0].Title, "0042 - Known");
  test::WriteBytes(dir / "a.nds", altered);
  session.VerifyRun(catalogue, [](const VerifyResult&) {});
  EXPECT_EQ(session.RomList()[0].Title, "");
  EXPECT_EQ(session.RomListBackUp()[0].Title, "");
  test::WriteBytes(dir / "a.nds", test::Sliced(ds, 300 * kKiB));
  session.VerifyRun(catalogue, [](const VerifyResult&) {});

  struct Expected {
    OutcomeKind kind;
    const char* title;
    std::string line;
  };
  const std::string a = dir / "a.nds", b = dir / "b.nds", c = dir / "c.nds",
                    gone = dir / "gone.nds";
  const Expected expected[] = {
      {OutcomeKind::VerifiedTrimmed, "0042 - Known",
       "Verified (trimmed): " + a + " = 0042 - Known"},
      {OutcomeKind::Mismatch, "", "Mismatch: " + b + ": not a known dump of 0042 - Known"},
      {OutcomeKind::Unknown, "", "Unknown: " + c},
      {OutcomeKind::Error, "", "ERROR: Cannot read: " + gone + ": No such file or directory"},
  };
  ASSERT_EQ(session.RomList().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    for (const RomFile& e : {session.RomList()[i], session.RomListBackUp()[i]}) {
      SCOPED_TRACE(e.FileName);
      EXPECT_EQ(e.Outcome.Kind, expected[i].kind);
      EXPECT_EQ(e.Title, expected[i].title);
      EXPECT_EQ(OutcomeLogLine(e.Outcome), expected[i].line);
      EXPECT_EQ(e.Outcome.NewSize, -1);
    }
  }
  EXPECT_EQ(host.statusTexts.back(), "Finished.    ");
  EXPECT_EQ(host.totalPos, 3);
}

// Trim, restore and verify are one loop: a Stop ends each of them alike, and the next run of the
// kind starts afresh.
TEST_F(RunRowsTest, AStopEndsEveryKindOfRunAlike) {
  const struct {
    const char* what;
    std::function<void(RomSession&, const RomCatalogue&)> run;
    std::string working;      // the status text while b.nds is worked on
    std::uint32_t processed;  // where the count of a run that counts is left
  } kinds[] = {
      {"trim", [](RomSession& s, const RomCatalogue&) { s.TrimRun(); }, "Processing b.nds    ", 1},
      {"restore", [](RomSession& s, const RomCatalogue& c) { s.RestoreRun(c, false); },
       "Processing b.nds    ", 1},
      {"verify",
       [](RomSession& s, const RomCatalogue& c) { s.VerifyRun(c, [](const VerifyResult&) {}); },
       "Verifying b.nds    ", 0},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    session.counters() = {};
    for (const char* name : {"a.nds", "b.nds", "c.nds"}) {
      test::WriteBytes(dir / name, test::Sliced(ds, 300 * kKiB));
    }
    host.log.clear();
    host.statusTexts.clear();
    // Stop as the second image is reached.
    host.onPump = [&](int) {
      if (host.statusTexts.back() == kind.working) session.Stop();
    };
    // The rows the run did not reach keep what an earlier run said of them.
    const RomOutcome second = session.RomList()[1].Outcome, third = session.RomList()[2].Outcome;
    kind.run(session, catalogue);
    EXPECT_NE(session.RomList()[0].Outcome.Kind, OutcomeKind::None);
    EXPECT_EQ(session.RomList()[1].Outcome, second);
    EXPECT_EQ(session.RomList()[2].Outcome, third);
    EXPECT_EQ(std::filesystem::file_size(dir / "b.nds"), 300 * kKiB);
    // Nothing follows the stop: no summary, no "Finished."; the bar stays where it was.
    ASSERT_FALSE(host.log.empty());
    EXPECT_EQ(host.log.back(), "Operations Halted");
    EXPECT_EQ(host.statusTexts.back(), kind.working);
    EXPECT_EQ(host.totalPos, 1);
    EXPECT_EQ(session.counters().ProcessedCount, kind.processed);
    EXPECT_FALSE(host.busy);
    EXPECT_TRUE(host.trimEnabled);
    EXPECT_FALSE(session.WorkingRow());
    EXPECT_FALSE(session.TrimRunning());

    host.onPump = nullptr;
    kind.run(session, catalogue);
    EXPECT_EQ(host.statusTexts.back(), "Finished.    ");
    EXPECT_NE(session.RomList()[2].Outcome.Kind, OutcomeKind::None);
  }
}

// The run holds the shown rows by index: a filter that replaced them meanwhile would leave it
// working on entries that are gone. The filter applies when the run ends, stopped or not.
TEST_F(RunRowsTest, AFilterTypedDuringAnyRunAppliesWhenItEnds) {
  const struct {
    const char* what;
    std::function<void(RomSession&, const RomCatalogue&)> run;
  } kinds[] = {
      {"trim", [](RomSession& s, const RomCatalogue&) { s.TrimRun(); }},
      {"restore", [](RomSession& s, const RomCatalogue& c) { s.RestoreRun(c, false); }},
      {"verify",
       [](RomSession& s, const RomCatalogue& c) { s.VerifyRun(c, [](const VerifyResult&) {}); }},
  };
  for (const auto& kind : kinds) {
    for (const bool stop : {false, true}) {
      SCOPED_TRACE(std::string(kind.what) + (stop ? ", stopped" : ""));
      session.SetFilterText("");
      host.pumps = 0;
      host.onPump = [&](int pump) {
        if (pump == 1) session.SetFilterText("b.");
        if (stop && pump == 1) session.Stop();
      };
      kind.run(session, catalogue);
      EXPECT_EQ(session.RomList().size(), 1u);
    }
  }
}

TEST_F(RunRowsTest, AFilterTypedDuringAVerifyAppliesWhenItEnds) {
  // The run holds the shown rows by index: a filter that replaced them meanwhile would leave it
  // reading entries that are gone.
  host.onPump = [&](int pump) {
    if (pump == 1) session.SetFilterText("b.");
  };
  EXPECT_THAT(Verified(), ElementsAreArray({"a.nds", "b.nds", "c.nds"}));
  ASSERT_EQ(session.RomList().size(), 1u);
  EXPECT_EQ(session.RomList()[0].FileName, "b.nds");
  EXPECT_EQ(session.RomList()[0].Outcome.Kind, OutcomeKind::VerifiedTrimmed);
}

// The window stays usable while a run goes on: a selection made or an option set meanwhile
// neither drops nor adds a row of the run under way, nor changes where its results go.
TEST_F(RunRowsTest, AVerifyKeepsTheRowsItStartedWith) {
  session.AppSettings().ProcessOnlySelected = true;
  host.selectedRows = {0, 2};
  host.onPump = [&](int pump) {
    if (pump == 1) host.selectedRows = {1};
  };
  EXPECT_THAT(Verified(), ElementsAreArray({"a.nds", "c.nds"}));
}

TEST(RunStartTest, ATrimKeepsTheRowsAndOptionsItStartedWith) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "out");
  test::FakeHost host;
  RomSession session{host};
  for (const char* name : {"a.gba", "b.gba", "c.gba"}) {
    test::WriteGba(dir / name, 4096, 100);
    session.AddRom(dir / name, 4096);
  }
  CartwhittlerSettings& s = session.AppSettings();
  s.ProcessOnlySelected = true;
  host.selectedRows = {0, 2};
  host.onPump = [&](int pump) {
    if (pump != 1) return;
    host.selectedRows = {1};
    s.FolderMode = FolderMode::OutputFolder;
    s.WriteFolder = dir / "out";
    s.BackupRoms = true;
  };
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("Trimmed 3.90 KB: a.gba", "Trimmed 3.90 KB: c.gba"));
  EXPECT_EQ(std::filesystem::file_size(dir / "a.gba"), 100u);
  EXPECT_EQ(std::filesystem::file_size(dir / "b.gba"), 4096u);
  EXPECT_EQ(std::filesystem::file_size(dir / "c.gba"), 100u);
  EXPECT_FALSE(std::filesystem::exists(dir / "c.gba.bak"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
  EXPECT_EQ(host.captions[3], "Files Processed: 3/3");

  // The next run takes what is selected and set by then.
  host.onPump = nullptr;
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("Trimmed 3.90 KB: b.gba"));
  EXPECT_EQ(std::filesystem::file_size(dir / "out/b.gba"), 100u);
  EXPECT_THAT(host.messages, IsEmpty());
}

}  // namespace
}  // namespace cw
