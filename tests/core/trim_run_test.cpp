#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "core/base/format_size.h"
#include "core/entries/archive_handler.h"
#include "core/run/rom_session.h"
#include "fake_host.h"
#include "image_builder.h"
#include "system_calls.h"
#include "temp_dir.h"
#include "text_match.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using test::Filled;
using test::WriteGba;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

#ifdef _WIN32
constexpr const char* kNoFileSizeLimit = "Windows has no file size limit for a process";
#else
// Raises the file size limit for the test's scope, so that writes past it fail with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lim = saved_;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};
#endif

class TrimRunTest : public ::testing::Test {
 protected:
  TrimRunTest() : session(host) {}

  void Add(const std::string& path) {
    session.AddRom(path, static_cast<std::int64_t>(fs::file_size(path)));
  }

  test::TempDir dir;
  test::FakeHost host;
  RomSession session;
};

TEST_F(TrimRunTest, InPlaceCutsEachImageAndSumsTheSavings) {
  WriteGba(dir / "a.gba", 65536, 1000);
  test::WriteNds(dir / "b.nds", 1048576, 50000, Filled(136, 0xFF));
  test::WriteNds(dir / "w.nds", 1048576, 60000, Filled(136, 0x42));
  Add(dir / "a.gba");
  Add(dir / "b.nds");
  Add(dir / "w.nds");

  session.TrimRun();

  EXPECT_EQ(fs::file_size(dir / "a.gba"), 1000u);
  EXPECT_EQ(fs::file_size(dir / "b.nds"), 50000u);
  EXPECT_EQ(fs::file_size(dir / "w.nds"), 60136u);
  EXPECT_THAT(host.RunBody(),
              ElementsAre("Trimmed 63.02 KB: a.gba", "Trimmed 975.17 KB: b.nds",
                          "INFO: Wifi game: " + (dir / "w.nds"), "Trimmed 965.27 KB: w.nds"));
  ASSERT_GE(host.log.size(), 3u);
  EXPECT_EQ(host.log[host.log.size() - 3], "Processing Finished.");
  EXPECT_EQ(host.log[host.log.size() - 2], "");
  EXPECT_TRUE(
      std::regex_match(host.log.back(), std::regex(R"(Trimming took \d+[.,]00 mseconds\.)")))
      << host.log.back();
  EXPECT_EQ(session.counters().TotalSavings,
            (65536 - 1000) + (1048576 - 50000) + (1048576 - 60136));
  EXPECT_EQ(host.captions[0], "Wifi games: 1");
  EXPECT_EQ(host.captions[3], "Files Processed: 3/3");
  EXPECT_EQ(host.statusTexts.back(), "Finished.    ");
  EXPECT_EQ(host.totalPos, 2);
  EXPECT_FALSE(host.busy);
  EXPECT_TRUE(host.trimEnabled);
  // The list keeps what the run told of an entry, not the run's working state.
  EXPECT_EQ(session.RomList()[0].Outcome.NewSize, 1000);
  EXPECT_EQ(session.RomList()[0].TrimSize, 0u);
}

TEST_F(TrimRunTest, OutputFolderGetsACopyOfTheFirstBytesAndTheSourceStays) {
  fs::create_directory(dir / "out");
  // 3 * 32768: the copy ends on a whole block.
  test::WriteImage(dir / "a.nds", 1048576,
                   {{0x4000, Filled(98168 - 0x4000, 0x77)},
                    {0x80, test::Le32(98168)},
                    {98168, Filled(136, 0x01)},
                    {98304, Filled(5, 0x99)}});
  Add(dir / "a.nds");
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "out";

  session.TrimRun();

  const auto source = test::ReadBytes(dir / "a.nds");
  const auto copy = test::ReadBytes(dir / "out/a.nds");
  ASSERT_EQ(source.size(), 1048576u);
  ASSERT_EQ(copy.size(), 98304u);
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), source.begin()));
  EXPECT_EQ(host.singlePos, 98304);
  EXPECT_EQ(host.singleMax, 98304);
  EXPECT_THAT(FilesIn(dir / "out"), ElementsAre("a.nds"));

  // A second run finds the result and skips it; without skipping it replaces it.
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("SKIP: skipping file: " + (dir / "out/a.nds")));
  EXPECT_EQ(host.captions[2], "Files skipped: 1");

  test::WriteImage(dir / "out/a.nds", 10, {});
  session.AppSettings().SkipExistingRomss = false;
  session.TrimRun();
  EXPECT_EQ(fs::file_size(dir / "out/a.nds"), 98304u);
  EXPECT_THAT(FilesIn(dir / "out"), ElementsAre("a.nds"));
}

TEST_F(TrimRunTest, ImageInsideTheOutputFolder) {
  WriteGba(dir / "a.gba", 4096, 100);
  Add(dir / "a.gba");
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir.str();

  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("SKIP: skipping file: " + (dir / "a.gba")));
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 4096u);

  session.AppSettings().SkipExistingRomss = false;
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("Trimmed 3.90 KB: a.gba"));
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 100u);
  EXPECT_THAT(FilesIn(dir.path()), ElementsAre("a.gba"));  // cut in place, no backup
}

TEST_F(TrimRunTest, SameFolderIsDecidedByIdentityNotSpelling) {
  fs::create_directory(dir / "roms");
  fs::create_directory(dir / "ROMS");
  CW_MAKE_LINK_OR_SKIP(fs::create_directory_symlink(dir / "roms", dir / "link"));
  WriteGba(dir / "roms/a.gba", 4096, 100);
  WriteGba(dir / "roms/b.gba", 4096, 200);
  Add(dir / "roms/a.gba");
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().SkipExistingRomss = false;

  // Another folder whose name differs only in letter case: a copy, the source stays.
  session.AppSettings().WriteFolder = dir / "ROMS";
  session.TrimRun();
  EXPECT_EQ(fs::file_size(dir / "roms/a.gba"), 4096u);
  EXPECT_EQ(fs::file_size(dir / "ROMS/a.gba"), 100u);

  // The same folder by another name: cut in place, nothing copied over itself.
  session.Clear();
  Add(dir / "roms/b.gba");
  session.AppSettings().WriteFolder = dir / "link";
  session.TrimRun();
  EXPECT_EQ(fs::file_size(dir / "roms/b.gba"), 200u);
  EXPECT_THAT(FilesIn(dir / "roms"), ElementsAre("a.gba", "b.gba"));
}

TEST_F(TrimRunTest, BackupIsMadeOnceAndKept) {
  WriteGba(dir / "a.gba", 4096, 300);
  Add(dir / "a.gba");
  session.AppSettings().BackupRoms = true;

  session.TrimRun();
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 300u);
  EXPECT_EQ(fs::file_size(dir / "a.gba.bak"), 4096u);

  // The image grows again (a fresh copy); the old backup stays as it was.
  WriteGba(dir / "a.gba", 8192, 200);
  session.TrimRun();
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 200u);
  EXPECT_EQ(fs::file_size(dir / "a.gba.bak"), 4096u);
  EXPECT_THAT(FilesIn(dir.path()), ElementsAre("a.gba", "a.gba.bak"));
}

TEST_F(TrimRunTest, FailedBackupLeavesNoBackupAndTheImageWhole) {
  WriteGba(dir / "a.gba", 256 * 1024, 300);
  Add(dir / "a.gba");
  session.AppSettings().BackupRoms = true;
#ifdef _WIN32
  GTEST_SKIP() << kNoFileSizeLimit;
#else
  {
    const FileSizeLimit limit(64 * 1024);
    session.TrimRun();
  }
  EXPECT_THAT(host.RunBody(),
              ElementsAre("ERROR(4): Backup failed: " + (dir / "a.gba.bak") + ": File too large"));
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 256u * 1024);
  EXPECT_THAT(FilesIn(dir.path()), ElementsAre("a.gba"));
  EXPECT_EQ(session.counters().ErrorsCount, 1u);
  EXPECT_EQ(session.counters().TotalSavings, 0);
#endif
}

TEST_F(TrimRunTest, FailedCopyIsRemovedAndCountedAsAnError) {
  fs::create_directory(dir / "out");
  WriteGba(dir / "a.gba", 512 * 1024, 300 * 1024);
  WriteGba(dir / "b.gba", 4096, 10);
  Add(dir / "a.gba");
  Add(dir / "b.gba");
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "out";
#ifdef _WIN32
  GTEST_SKIP() << kNoFileSizeLimit;
#else
  {
    const FileSizeLimit limit(64 * 1024);
    session.TrimRun();
  }
  EXPECT_THAT(host.RunBody(),
              ElementsAre("ERROR: Copy failed: " + (dir / "out/a.gba") + ": File too large",
                          "Trimmed 3.99 KB: b.gba"));
  EXPECT_THAT(FilesIn(dir / "out"), ElementsAre("b.gba"));
  EXPECT_EQ(session.counters().ErrorsCount, 1u);
  // Only the copy written counts.
  EXPECT_EQ(session.counters().TotalSavings, 4096 - 10);
  EXPECT_EQ(session.counters().CopiesCount, 1u);
  EXPECT_EQ(session.counters().CopiesSmaller, 4096 - 10);
#endif
}

// Makes a file unwritable for the test's scope: read-only (on Windows its read-only attribute),
// and immutable when running as root (whom permission bits do not stop). `ok` is false when
// neither can be arranged.
class Unwritable {
 public:
  explicit Unwritable(const std::string& path) : path_(path) {
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#ifdef _WIN32
    // Where the attribute does not stop a writer (Wine run by root), nothing can be arranged.
    ok = !std::fstream(path_, std::ios::in | std::ios::out | std::ios::binary).is_open();
  }
  ~Unwritable() {
    fs::permissions(path_, fs::perms::owner_all);
  }
#else
    if (::geteuid() != 0) {
      ok = true;
      return;
    }
    const int fd = ::open(path_.c_str(), O_RDONLY);
    int flags = 0;
    ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (fd >= 0) ::close(fd);
    immutable_ = ok;
  }
  ~Unwritable() {
    if (immutable_) {
      const int fd = ::open(path_.c_str(), O_RDONLY);
      int flags = 0;
      if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) ::close(fd);
    }
    fs::permissions(path_, fs::perms::owner_all);
  }
#endif
  bool ok = false;

 private:
  std::string path_;
  bool immutable_ = false;
};

TEST_F(TrimRunTest, ImageThatCannotBeCutIsOneErrorAndTheRunGoesOn) {
  WriteGba(dir / "a.gba", 4096, 100);
  WriteGba(dir / "b.gba", 4096, 200);
  Add(dir / "a.gba");
  Add(dir / "b.gba");
  {
    const Unwritable guard(dir / "a.gba");
    if (!guard.ok) GTEST_SKIP() << "cannot make a file unwritable here";
    session.TrimRun();
  }
  const auto body = host.RunBody();
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body[0].rfind("ERROR: Cannot trim file: " + (dir / "a.gba") + ": ", 0), 0u) << body[0];
  EXPECT_EQ(body[1], "Trimmed 3.80 KB: b.gba");
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 4096u);
  EXPECT_EQ(session.counters().ErrorsCount, 1u);
  EXPECT_FALSE(host.busy);
}

TEST_F(TrimRunTest, StopAtAnEntryEndsTheRunAtOnce) {
  for (const char* n : {"a.gba", "b.gba", "c.gba"}) {
    WriteGba(dir / n, 4096, 100);
    Add(dir / n);
  }
  // Pump 1 is the start of entry 0, pump 2 the GBA calculator's own, pump 3 the start of entry 1.
  host.onPump = [&](int pump) {
    if (pump == 3) session.Stop();
  };
  session.TrimRun();

  EXPECT_THAT(host.log, ElementsAre("Log", "", "", "Trimmed 3.90 KB: a.gba",
                                    "Halt Requested. Stopping Operations...", "Operations Halted"));
  EXPECT_EQ(fs::file_size(dir / "b.gba"), 4096u);
  EXPECT_EQ(session.counters().ProcessedCount, 1u);
  EXPECT_FALSE(host.busy);
  EXPECT_TRUE(session.HaltRequested());
}

// Stops the run the moment a copy starts, as a Stop click seen inside the copy loop would.
class StopOnCopyHost : public test::FakeHost {
 public:
  RomSession* session = nullptr;
  void SetProgress(ProgressBar bar, std::int64_t position, std::int64_t maximum) override {
    FakeHost::SetProgress(bar, position, maximum);
    if (bar == ProgressBar::Single && maximum > 0 && !session->HaltRequested()) session->Stop();
  }
};

TEST(TrimRunStopTest, StopDuringACopyRemovesThePartialFile) {
  test::TempDir dir;
  StopOnCopyHost host;
  RomSession session(host);
  host.session = &session;
  fs::create_directory(dir / "out");
  WriteGba(dir / "a.gba", 1 << 20, 900000);
  WriteGba(dir / "b.gba", 4096, 10);
  session.AddRom(dir / "a.gba", 1 << 20);
  session.AddRom(dir / "b.gba", 4096);
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "out";

  session.TrimRun();

  EXPECT_THAT(
      host.log,
      ElementsAre("Log", "", "", "Halt Requested. Stopping Operations...", "Operations Halted",
                  "ERROR: Copy stopped, incomplete file removed: " + (dir / "out/a.gba")));
  EXPECT_THAT(FilesIn(dir / "out"), IsEmpty());
  // A stop is told as a stop: the entry keeps it, and it is no error.
  EXPECT_EQ(session.RomList()[0].Outcome.Kind, OutcomeKind::Stopped);
  EXPECT_EQ(session.counters().ErrorsCount, 0u);
  EXPECT_EQ(session.counters().TotalSavings, 0);
  EXPECT_EQ(session.counters().ProcessedCount, 1u);
}

TEST_F(TrimRunTest, OnlySelectedRowsAreProcessed) {
  for (const char* n : {"a.gba", "b.gba", "c.gba"}) {
    WriteGba(dir / n, 4096, 100);
    Add(dir / n);
  }
  session.AppSettings().ProcessOnlySelected = true;
  // Nothing selected: no run at all, and the user is told why.
  session.TrimRun();
  EXPECT_THAT(host.messages, ElementsAre("No roms selected."));
  EXPECT_THAT(host.log, IsEmpty());
  EXPECT_EQ(host.logClears, 0);
  EXPECT_FALSE(session.Busy());

  host.selectedRows = {1};
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("Trimmed 3.90 KB: b.gba"));
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 4096u);
}

TEST_F(TrimRunTest, MissingFilesAndFolders) {
  WriteGba(dir / "a.gba", 4096, 100);
  Add(dir / "a.gba");
  session.AddRom(dir / "gone.nds", 4096);
  session.AddPackedRom(dir / "gone.zip", "x.nds", 4096, PackTypes::packZIP);
  test::WriteImage(dir / "set.zip", 100);
  session.AddPackedRom(dir / "set.zip", "x.nds", 4096, PackTypes::packZIP);
  session.AddPackedRom(dir / "set.zip", "../x.nds", 4096, PackTypes::packZIP);

  session.TrimRun();
  EXPECT_THAT(
      host.RunBody(),
      ElementsAre("Trimmed 3.90 KB: a.gba", "ERROR(2): File doesn't exist: " + (dir / "gone.nds"),
                  "ERROR: File doesn't exist: " + (dir / "gone.zip"),
                  "Unpack failed: " + (dir / "set.zip") + " [x.nds]",
                  test::RefusalLine("ERROR: Unsafe name in archive, not unpacked: " +
                                    (dir / "set.zip") + " [../x.nds]")));
  EXPECT_EQ(session.counters().ErrorsCount, 4u);

  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "nowhere";
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), Contains("ERROR(3): Folder doesn't exist: " + (dir / "nowhere/")));
}

TEST_F(TrimRunTest, EmptyListRunsOnlyTheStartAndEndLines) {
  session.TrimRun();
  ASSERT_EQ(host.log.size(), 6u);
  EXPECT_EQ(host.log[3], "Processing Finished.");
  EXPECT_EQ(host.captions[3], "Files Processed: 0/0");
}

// The shown list leads to the found entries: a run after a filter takes the shown rows only, and
// what it tells of each stays on that entry once the filter is gone; removing a shown row takes
// out that entry and no other.
TEST_F(TrimRunTest, ARunAfterAFilterWorksOnTheShownRowsAndKeepsWhatItTold) {
  for (const char* name : {"a.gba", "b.gba", "ab.gba", "c.gba"}) {
    WriteGba(dir / name, 4096, 100);
    Add(dir / name);
  }
  session.SetDryRun(true);
  session.SetFilterText("B.");
  session.TrimRun();
  EXPECT_THAT(host.RunBody(),
              ElementsAre("Would trim 3.90 KB: b.gba", "Would trim 3.90 KB: ab.gba"));
  session.SetFilterText("");
  std::vector<std::pair<std::string, OutcomeKind>> told;
  for (const RomFile& e : session.RomList()) told.emplace_back(e.FileName, e.Outcome.Kind);
  EXPECT_THAT(told, ElementsAre(std::pair{"a.gba", OutcomeKind::None},
                                std::pair{"b.gba", OutcomeKind::WouldTrim},
                                std::pair{"ab.gba", OutcomeKind::WouldTrim},
                                std::pair{"c.gba", OutcomeKind::None}));

  session.SetFilterText("b.");
  session.RemoveEntries({1});
  session.SetFilterText("");
  std::vector<std::string> left;
  for (const RomFile& e : session.RomList()) left.push_back(e.FileName);
  EXPECT_THAT(left, ElementsAre("a.gba", "b.gba", "c.gba"));
  EXPECT_EQ(session.RomList()[1].Outcome.Kind, OutcomeKind::WouldTrim);
}

TEST_F(TrimRunTest, FilterTypedDuringARunAppliesWhenItEnds) {
  WriteGba(dir / "a.gba", 4096, 100);
  WriteGba(dir / "b.gba", 4096, 100);
  Add(dir / "a.gba");
  Add(dir / "b.gba");
  host.onPump = [&](int pump) {
    if (pump == 1) session.SetFilterText("b.");
  };
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("Trimmed 3.90 KB: a.gba", "Trimmed 3.90 KB: b.gba"));
  ASSERT_EQ(session.RomList().size(), 1u);
  EXPECT_EQ(session.RomList()[0].FileName, "b.gba");
  EXPECT_EQ(session.RomList()[0].TrimSize, 0u);  // the found copy, not the run's
  EXPECT_EQ(host.rowCount, 1u);
}

TEST_F(TrimRunTest, SceneNumberIsRemovedAfterWritingAndTheLogKeepsTheOldName) {
  WriteGba(dir / "0123 - Some Game (E).gba", 4096, 100);
  Add(dir / "0123 - Some Game (E).gba");
  session.AppSettings().RemoveSceneNumbers = true;
  session.TrimRun();
  EXPECT_THAT(host.RunBody(),
              ElementsAre("Rename succesful: 0123 - Some Game (E).gba -> Some Game (E).gba",
                          "Trimmed 3.90 KB: 0123 - Some Game (E).gba"));
  EXPECT_EQ(fs::file_size(dir / "Some Game (E).gba"), 100u);

  // The entry still names the old file, which is gone now.
  session.TrimRun();
  EXPECT_THAT(host.RunBody(),
              ElementsAre("ERROR(2): File doesn't exist: " + (dir / "0123 - Some Game (E).gba")));
}

TEST_F(TrimRunTest, DryRunChangesNothingOnDisk) {
  fs::create_directory(dir / "out");
  WriteGba(dir / "a.gba", 4096, 100);
  WriteGba(dir / "0001 b.gba", 8192, 100);
  Add(dir / "a.gba");
  Add(dir / "0001 b.gba");
  session.SetDryRun(true);
  session.AppSettings().BackupRoms = true;
  session.AppSettings().RemoveSceneNumbers = true;
  session.TrimRun();
  EXPECT_THAT(host.RunBody(),
              ElementsAre("Would trim 3.90 KB: a.gba", "Would trim 7.90 KB: 0001 b.gba"));
  EXPECT_EQ(session.counters().TotalSavings, 4096 - 100 + 8192 - 100);
  EXPECT_THAT(FilesIn(dir.path()), ElementsAre("0001 b.gba", "a.gba", "out"));
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 4096u);

  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "out";
  session.TrimRun();
  EXPECT_THAT(FilesIn(dir / "out"), IsEmpty());
}

struct RenameCase {
  const char* before;
  const char* after;  // nullptr: not renamed, nothing logged
};

TEST_F(TrimRunTest, RenameRules) {
  const RenameCase cases[] = {
      {"0123 - Some Game (E).nds", "Some Game (E).nds"},
      {"0123 Some Game (E).nds", "Some Game (E).nds"},
      {"1234 a.nds", "a.nds"},
      {"1234 - .nds", nullptr},  // no name would be left
      {"1234 .hidden.nds", nullptr},
      {"1234 .nds", nullptr},
      {"0123-Some Game.nds", nullptr},
      {"123 - Game.nds", nullptr},
      {"01234 - Game.nds", nullptr},
      {"١٢٣٤ - Game.nds", nullptr},  // other digit characters do not count
  };
  for (const RenameCase& c : cases) {
    host.log.clear();
    test::WriteImage(dir / c.before, 10);
    session.DoRenameFile(dir / c.before);
    if (c.after == nullptr) {
      EXPECT_THAT(host.log, IsEmpty()) << c.before;
      EXPECT_TRUE(fs::exists(test::Utf8Path(dir / c.before))) << c.before;
    } else {
      EXPECT_THAT(host.log,
                  ElementsAre(std::string("Rename succesful: ") + c.before + " -> " + c.after));
      EXPECT_TRUE(fs::exists(dir / c.after)) << c.before;
      fs::remove(dir / c.after);
    }
    fs::remove(dir / c.before);
  }
}

TEST_F(TrimRunTest, RenameNeverReplacesAFile) {
  test::WriteImage(dir / "0123 - Game.nds", 10);
  test::WriteImage(dir / "Game.nds", 20);
  session.DoRenameFile(dir / "0123 - Game.nds");
  EXPECT_THAT(host.log, ElementsAre("Rename FAILED: 0123 - Game.nds -> Game.nds"));
  EXPECT_EQ(fs::file_size(dir / "Game.nds"), 20u);
  EXPECT_EQ(fs::file_size(dir / "0123 - Game.nds"), 10u);
}

// Unpacks each entry as a GBA image of 4096 bytes whose data ends at 100, or, for names starting
// with "full", an image of 1000 bytes with data to its end.
class GbaArchives : public ArchiveHandler {
 public:
  ArchiveListing ScanArchive(PackTypes, const std::string&) override { return {}; }
  UnpackResult ExtractRom(const UnpackRequest& r, ArchiveObserver&) override {
    if (r.entryName.starts_with("full")) {
      WriteGba(r.destFolder + r.entryName, 1000, 1000);
    } else {
      WriteGba(r.destFolder + r.entryName, 4096, 100);
    }
    UnpackResult done;
    done.status = UnpackResult::Status::Done;
    return done;
  }
};

struct SavingsCase {
  const char* what;
  FolderMode folderMode;
  bool dryRun;
  std::int64_t saved;
  std::vector<std::string> copies;  // the summary lines after the counters
};

// An unpacked image leaves its archive as it was: it is never a saving, and it is counted apart
// with the bytes it takes. A trimmed copy saves what was cut off its source, and is also counted
// apart as a new file.
TEST(TrimRunSavingsTest, UnpackedImagesAreNeverSavings) {
  const SavingsCase cases[] = {
      {"in place", FolderMode::InPlace, false, 4096 - 100, {"Unpacked copies: 2, 1.07 KB written"}},
      {"dry run in place",
       FolderMode::InPlace,
       true,
       4096 - 100,
       {"Unpacked copies: 2, 1.07 KB to write"}},
      {"output folder",
       FolderMode::OutputFolder,
       false,
       4096 - 100,
       {"Trimmed copies: 1, 100 Bytes written, 3.90 KB smaller than their sources",
        "Unpacked copies: 2, 1.07 KB written"}},
      {"dry run into the output folder",
       FolderMode::OutputFolder,
       true,
       4096 - 100,
       {"Trimmed copies: 1, 100 Bytes to write, 3.90 KB smaller than their sources",
        "Unpacked copies: 2, 1.07 KB to write"}},
  };
  for (const SavingsCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    fs::create_directory(dir / "out");
    WriteGba(dir / "a.gba", 4096, 100);
    test::WriteImage(dir / "set.zip", 100);
    test::FakeHost host;
    GbaArchives archives;
    RomSession session(host);
    session.SetArchiveHandler(&archives);
    session.AddRom(dir / "a.gba", 4096);
    session.AddPackedRom(dir / "set.zip", "x.gba", 4096, PackTypes::packZIP);
    session.AddPackedRom(dir / "set.zip", "full.gba", 1000, PackTypes::packZIP);
    session.AppSettings().FolderMode = c.folderMode;
    session.AppSettings().WriteFolder = dir / "out";
    session.SetDryRun(c.dryRun);
    session.TrimRun();

    EXPECT_EQ(session.counters().TotalSavings, c.saved);
    EXPECT_EQ(host.captions[4], "Total Savings: " + FormatSize(c.saved));
    EXPECT_EQ(session.CopySummaryLines(), c.copies);
    // The entries' own lines still tell what was cut off each image.
    EXPECT_THAT(host.RunBody(),
                Contains((c.dryRun ? "Would trim" : "Trimmed") + std::string(" 3.90 KB: x.gba")));
  }
}

}  // namespace
}  // namespace cw
