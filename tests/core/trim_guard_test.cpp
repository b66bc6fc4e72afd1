// What the trim run must never do to the user's files: unpack or copy over them, write two results
// to one name, work on an image another run holds, cut without the backup asked for, cut through a
// link, write a stopped entry, leave temporary files behind, or let a name forge log lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/base/text_util.h"
#include "core/catalogue/rom_catalogue.h"
#include "core/entries/archive_handler.h"
#include "core/platform/entry_scratch.h"
#include "core/platform/file_io.h"
#include "core/run/rom_session.h"
#include "dump_builder.h"
#include "fake_host.h"
#include "image_builder.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteGba;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// Unpacks by writing a GBA image of 4096 bytes whose data ends at 100, or what `write` writes.
class WritingArchives : public ArchiveHandler {
 public:
  std::function<void(const std::string&)> write;
  int extracts = 0;
  ArchiveListing ScanArchive(PackTypes, const std::string&) override { return {}; }
  UnpackResult ExtractRom(const UnpackRequest& r, ArchiveObserver&) override {
    ++extracts;
    if (write) {
      write(r.destFolder + r.entryName);
    } else {
      WriteGba(r.destFolder + r.entryName, 4096, 100);
    }
    UnpackResult done;
    done.status = UnpackResult::Status::Done;
    return done;
  }
};

#ifdef _WIN32
// Holds the lock another run working on a file or folder would hold: on Windows the platform
// layer's own (locks there are mandatory, so one of the test's making could block every read).
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) {
    int error = 0;
    const File::Mode mode = fs::is_directory(path) ? File::Mode::Folder : File::Mode::Read;
    file_ = File::TryOpen(path, mode, true, error);
    if (!file_.IsOpen() || file_.TryLock() != File::LockResult::Locked) {
      throw std::runtime_error("no lock");
    }
  }

 private:
  File file_;
};
#else
// Holds an advisory lock on a file, as another run working on it would.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("no lock");
  }
  ~HeldLock() { ::close(fd_); }

 private:
  int fd_;
};
#endif

class TrimGuardTest : public ::testing::Test {
 protected:
  TrimGuardTest() : session(host) { session.SetArchiveHandler(&archives); }

  void Add(const std::string& path) {
    session.AddRom(path, static_cast<std::int64_t>(fs::file_size(path)));
  }

  test::TempDir dir;
  test::FakeHost host;
  WritingArchives archives;
  RomSession session;
};

// Beside the archive live the user's own files: whatever has the entry's name stays as it is.
TEST_F(TrimGuardTest, InPlaceUnpackNeverReplacesAFile) {
  test::WriteImage(dir / "set.zip", 100);
  const std::vector<std::uint8_t> own(5000, 0x77);
  for (const char* kind : {"file", "dangling link", "folder"}) {
    SCOPED_TRACE(kind);
    fs::remove_all(dir / "game.gba");
    if (std::string(kind) == "file") test::WriteBytes(dir / "game.gba", own);
    if (std::string(kind) == "dangling link") {
      CW_MAKE_LINK_OR_SKIP(fs::create_symlink(dir / "gone", dir / "game.gba"));
    }
    if (std::string(kind) == "folder") fs::create_directory(dir / "game.gba");
    session.Clear();
    session.AddPackedRom(dir / "set.zip", "game.gba", 4096, PackTypes::packZIP);
    archives.extracts = 0;
    for (const bool dry : {false, true}) {
      session.SetDryRun(dry);
      session.TrimRun();
      EXPECT_THAT(host.RunBody(),
                  ElementsAre("SKIP: File exists, not unpacked: " + (dir / "game.gba")));
      EXPECT_EQ(session.counters().SkippedCount, 1u);
    }
    session.SetDryRun(false);
    EXPECT_EQ(archives.extracts, 0);
    if (std::string(kind) == "file") {
      EXPECT_EQ(ReadBytes(dir / "game.gba"), own);
    }
  }

  // In the output folder, replacing an earlier result is the rule when skipping is off.
  fs::create_directory(dir / "out");
  test::WriteBytes(dir / "out/game.gba", own);
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "out";
  session.AppSettings().SkipExistingRomss = false;
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("Trimmed 3.90 KB: game.gba"));
  EXPECT_EQ(fs::file_size(dir / "out/game.gba"), 100u);
}

// An output folder that is the archive's own folder, however it is spelled, is in place: an image
// of the user's is never an earlier result, whatever the options say, for trim and for restore.
TEST_F(TrimGuardTest, OutputFolderThatIsTheSourceFolderNeverUnpacksOverAnImage) {
  test::WriteImage(dir / "set.zip", 100);
  CW_MAKE_LINK_OR_SKIP(fs::create_directory_symlink(dir.path(), dir / "link"));
  fs::create_directory(dir / "sub");
  const std::vector<std::uint8_t> own(5000, 0x77);
  test::WriteBytes(dir / "game.gba", own);
  const RomCatalogue catalogue;
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().SkipExistingRomss = false;
  session.AppSettings().BackupRoms = true;
  for (const std::string& out : {dir.str(), dir / "link/", dir / "./sub/../"}) {
    for (const bool restore : {false, true}) {
      SCOPED_TRACE(out + (restore ? " restore" : " trim"));
      session.Clear();
      session.AddPackedRom(dir / "set.zip", "game.gba", 4096, PackTypes::packZIP);
      session.AppSettings().WriteFolder = out;
      if (restore) {
        session.RestoreRun(catalogue, true);
      } else {
        session.TrimRun();
      }
      EXPECT_THAT(host.RunBody(),
                  ElementsAre("SKIP: File exists, not unpacked: " + out + "game.gba"));
      EXPECT_EQ(session.counters().SkippedCount, 1u);
      EXPECT_EQ(archives.extracts, 0);
      EXPECT_EQ(ReadBytes(dir / "game.gba"), own);
      EXPECT_FALSE(fs::exists(dir / "game.gba.bak"));
    }
  }
}

// In another output folder, an image the run was given is no earlier result either: neither an
// unpack nor a copy replaces it.
TEST_F(TrimGuardTest, ResultsNeverReplaceAListedImage) {
  fs::create_directory(dir / "out");
  test::WriteImage(dir / "set.zip", 100);
  WriteGba(dir / "in/game.gba", 4096, 100);
  const std::vector<std::uint8_t> own(5000, 0x77);  // no filler at its end: nothing to cut
  test::WriteBytes(dir / "out/game.gba", own);
  session.AddPackedRom(dir / "set.zip", "game.gba", 4096, PackTypes::packZIP);
  Add(dir / "in/game.gba");
  Add(dir / "out/game.gba");
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "out";
  session.AppSettings().SkipExistingRomss = false;
  session.TrimRun();
  EXPECT_THAT(host.RunBody(),
              ElementsAre("SKIP: File exists, not unpacked: " + (dir / "out/game.gba"),
                          "SKIP: Result would replace a source image, not written: " +
                              (dir / "out/game.gba"),
                          "SKIP: File already trimmed: " + (dir / "out/game.gba")));
  EXPECT_EQ(archives.extracts, 0);
  EXPECT_EQ(ReadBytes(dir / "out/game.gba"), own);
  EXPECT_EQ(fs::file_size(dir / "in/game.gba"), 4096u);
}

// Two images of one result name in one run: the first is written, the second is refused with a
// line that names the first, whether the results are copies or unpacked, and whether existing
// results are skipped or replaced. Nothing is said to be written that is not there.
TEST_F(TrimGuardTest, SecondImageOfOneResultNameIsRefused) {
  fs::create_directory(dir / "out");
  WriteGba(dir / "Europe/Game.gba", 4096, 100);
  WriteGba(dir / "USA/Game.gba", 8192, 300);
  test::WriteImage(dir / "set.zip", 100);
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "out";
  for (const bool skipExisting : {true, false}) {
    for (const bool dry : {false, true}) {
      SCOPED_TRACE(std::string(skipExisting ? "skip existing" : "overwrite") +
                   (dry ? ", dry run" : ""));
      fs::remove_all(dir / "out");
      fs::create_directory(dir / "out");
      session.Clear();
      Add(dir / "Europe/Game.gba");
      Add(dir / "USA/Game.gba");
      session.AddPackedRom(dir / "set.zip", "Game.gba", 4096, PackTypes::packZIP);
      session.AppSettings().SkipExistingRomss = skipExisting;
      session.SetDryRun(dry);
      session.TrimRun();
      const std::string first = dir / "Europe/Game.gba";
      EXPECT_THAT(host.RunBody(),
                  ElementsAre(std::string(dry ? "Would trim" : "Trimmed") + " 3.90 KB: Game.gba",
                              "SKIP: Same result name as " + first +
                                  ", not written: " + (dir / "USA/Game.gba"),
                              "SKIP: Same result name as " + first +
                                  ", not written: " + (dir / "set.zip") + " [Game.gba]"));
      EXPECT_EQ(session.counters().SkippedCount, 2u);
      EXPECT_EQ(session.counters().TotalSavings, 4096 - 100);
      if (dry) {
        EXPECT_TRUE(fs::is_empty(dir / "out"));
      } else {
        EXPECT_EQ(fs::file_size(dir / "out/Game.gba"), 100u);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
      }
    }
  }
  session.SetDryRun(false);

  // An unpacked image holds its name even when nothing of it is cut; a renamed result holds its
  // new name too.
  fs::remove_all(dir / "out");
  fs::create_directory(dir / "out");
  archives.write = [](const std::string& path) { WriteGba(path, 4096, 4096); };
  WriteGba(dir / "in/0042 - Game.gba", 4096, 200);
  session.Clear();
  session.AddPackedRom(dir / "set.zip", "Whole.gba", 4096, PackTypes::packZIP);
  WriteGba(dir / "EU/Whole.gba", 4096, 100);
  Add(dir / "EU/Whole.gba");
  Add(dir / "in/0042 - Game.gba");
  Add(dir / "USA/Game.gba");
  session.AppSettings().SkipExistingRomss = false;
  session.AppSettings().RemoveSceneNumbers = true;
  session.TrimRun();
  EXPECT_THAT(host.RunBody(),
              ElementsAre("SKIP: File already trimmed: " + (dir / "out/Whole.gba"),
                          "SKIP: Same result name as " + (dir / "set.zip") +
                              " [Whole.gba], not written: " + (dir / "EU/Whole.gba"),
                          "Rename succesful: 0042 - Game.gba -> Game.gba",
                          "Trimmed 3.80 KB: 0042 - Game.gba",
                          "SKIP: Same result name as " + (dir / "in/0042 - Game.gba") +
                              ", not written: " + (dir / "USA/Game.gba")));
  EXPECT_EQ(fs::file_size(dir / "out/Whole.gba"), 4096u);
  EXPECT_EQ(fs::file_size(dir / "out/Game.gba"), 200u);
}

// A backup is made or nothing is cut: whatever else stands at the backup's name (a folder, a pipe,
// a dangling link, the image itself under a second name) is an error, not a backup.
TEST_F(TrimGuardTest, BackupNameTakenByWhatIsNoBackupCutsNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs";
#else
  const std::vector<std::pair<const char*, std::function<void(const std::string&)> > > cases = {
      {"dangling link", [&](const std::string& bak) { fs::create_symlink(dir / "gone", bak); }},
      {"folder", [](const std::string& bak) { fs::create_directory(bak); }},
      {"pipe", [](const std::string& bak) { ASSERT_EQ(::mkfifo(bak.c_str(), 0644), 0); }},
      {"link to the image",
       [&](const std::string& bak) { fs::create_symlink(dir / "a.gba", bak); }},
      {"second name of the image",
       [&](const std::string& bak) { fs::create_hard_link(dir / "a.gba", bak); }},
  };
  session.AppSettings().BackupRoms = true;
  for (const auto& [label, make] : cases) {
    SCOPED_TRACE(label);
    fs::remove_all(dir / "a.gba.bak");
    WriteGba(dir / "a.gba", 4096, 100);
    make(dir / "a.gba.bak");
    session.Clear();
    Add(dir / "a.gba");
    session.TrimRun();
    EXPECT_THAT(host.RunBody(),
                ElementsAre("ERROR(4): Backup failed: " + (dir / "a.gba.bak") + ": File exists"));
    EXPECT_EQ(session.counters().ErrorsCount, 1u);
    EXPECT_EQ(fs::file_size(dir / "a.gba"), 4096u);
  }
#endif
}

// A backup made for a cut that then fails goes again; one that was there before stays.
TEST_F(TrimGuardTest, BackupOfAFailedCutIsRemoved) {
  session.AppSettings().BackupRoms = true;
  for (const bool earlierBackup : {false, true}) {
    SCOPED_TRACE(earlierBackup ? "earlier backup" : "no backup before");
    fs::remove(dir / "a.gba.bak");
    if (earlierBackup) test::WriteBytes(dir / "a.gba.bak", std::vector<std::uint8_t>(300, 0x11));
    WriteGba(dir / "a.gba", 8192, 3000);
    session.Clear();
    Add(dir / "a.gba");
    // Pump 2 is the GBA calculator's own: the image shrinks after it was read, so the cut fails.
    host.pumps = 0;
    host.onPump = [&](int pump) {
      if (pump == 2) fs::resize_file(dir / "a.gba", 1000);
    };
    session.TrimRun();
    EXPECT_THAT(host.RunBody(), ElementsAre("ERROR: Cannot trim file: " + (dir / "a.gba") +
                                            ": File changed since it was read"));
    EXPECT_EQ(fs::exists(dir / "a.gba.bak"), earlierBackup);
    EXPECT_EQ(fs::file_size(dir / "a.gba"), 1000u);
  }
}

// A backup is the image as it was: owner, group, permissions, extended attributes and times. A
// copy in an output folder keeps the image's permissions, so a private image stays private.
TEST_F(TrimGuardTest, BackupsAndCopiesKeepWhatTheImageHad) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows files have no owner, group, permission bits or extended attributes "
                  "of this kind";
#else
  WriteGba(dir / "a.gba", 4096, 100);
  fs::permissions(dir / "a.gba",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir / "a.gba").c_str(), 4242, 4343), 0);
  }
  const bool xattrs = ::setxattr((dir / "a.gba").c_str(), "user.cw.origin", "dump", 4, 0) == 0;
  const struct timespec times[2] = {{1500000000, 0}, {1600000000, 123}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a.gba").c_str(), times, 0), 0);
  struct stat image {};
  ASSERT_EQ(::stat((dir / "a.gba").c_str(), &image), 0);

  fs::create_directory(dir / "out");
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "out";
  Add(dir / "a.gba");
  session.TrimRun();
  struct stat copy {};
  ASSERT_EQ(::stat((dir / "out/a.gba").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mode & 07777, 0640u);

  session.AppSettings().FolderMode = FolderMode::InPlace;
  session.AppSettings().BackupRoms = true;
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("Trimmed 3.90 KB: a.gba"));
  struct stat bak {};
  ASSERT_EQ(::stat((dir / "a.gba.bak").c_str(), &bak), 0);
  EXPECT_EQ(bak.st_mode, image.st_mode);
  EXPECT_EQ(bak.st_mtim.tv_sec, image.st_mtim.tv_sec);
  EXPECT_EQ(bak.st_mtim.tv_nsec, image.st_mtim.tv_nsec);
  if (root) {
    EXPECT_EQ(bak.st_uid, 4242u);
    EXPECT_EQ(bak.st_gid, 4343u);
  }
  if (xattrs) {
    char value[16] = {};
    EXPECT_EQ(::getxattr((dir / "a.gba.bak").c_str(), "user.cw.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "dump");
  }

  // A restored copy keeps them too.
  const test::Dump ds = test::DsDump("ABCE", 3, 300 * 1024, 0xFF);
  RomCatalogue catalogue;
  catalogue.AddBuiltInList({test::ListedRelease(42, "Known", ds, "NTR-ABCE-USA")});
  test::WriteBytes(dir / "b.nds", test::Sliced(ds, 300 * 1024));
  fs::permissions(dir / "b.nds", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(dir / "restored");
  session.Clear();
  Add(dir / "b.nds");
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "restored";
  session.RestoreRun(catalogue, true);
  ASSERT_EQ(::stat((dir / "restored/b.nds").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mode & 07777, 0600u);
#endif
}

// An image that another run holds is left to it, whether plain or unpacked.
TEST_F(TrimGuardTest, ImageHeldByAnotherRunIsSkipped) {
  WriteGba(dir / "a.gba", 4096, 100);
  Add(dir / "a.gba");
  session.AppSettings().BackupRoms = true;
  {
    const HeldLock other(dir / "a.gba");
    session.TrimRun();
  }
  EXPECT_THAT(host.RunBody(), ElementsAre("SKIP: In use by another run: " + (dir / "a.gba")));
  EXPECT_EQ(session.counters().SkippedCount, 1u);
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 4096u);
  EXPECT_FALSE(fs::exists(dir / "a.gba.bak"));

  // Unlocked, the same entry is cut as usual.
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("Trimmed 3.90 KB: a.gba"));
  EXPECT_EQ(fs::file_size(dir / "a.gba.bak"), 4096u);

  // An unpacked image that another run locks as soon as it stands there.
  std::optional<HeldLock> held;
  archives.write = [&](const std::string& path) {
    WriteGba(path, 4096, 100);
    held.emplace(path);
  };
  test::WriteImage(dir / "set.zip", 100);
  session.Clear();
  session.AddPackedRom(dir / "set.zip", "b.gba", 4096, PackTypes::packZIP);
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("SKIP: In use by another run: " + (dir / "b.gba")));
  EXPECT_EQ(fs::file_size(dir / "b.gba"), 4096u);
}

// A backup is committed only where none stands; the copy fails instead of replacing one.
TEST_F(TrimGuardTest, BackupCopyNeverReplacesABackup) {
  WriteGba(dir / "a.gba", 4096, 100);
  const std::vector<std::uint8_t> earlier(300, 0x11);
  test::WriteBytes(dir / "a.gba.bak", earlier);
  try {
    CopyWholeFile(dir / "a.gba", dir / "a.gba.bak");
    ADD_FAILURE() << "copied over an existing file";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::file_exists);
  }
  EXPECT_EQ(ReadBytes(dir / "a.gba.bak"), earlier);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// Grows the source the moment its copy starts, as another program appending to it would.
class GrowOnCopyHost : public test::FakeHost {
 public:
  std::string source;
  void SetProgress(ProgressBar bar, std::int64_t position, std::int64_t maximum) override {
    FakeHost::SetProgress(bar, position, maximum);
    if (bar == ProgressBar::Single && maximum > 0 && position == 0 && !source.empty()) {
      fs::resize_file(source, fs::file_size(source) + 4096);
      source.clear();
    }
  }
};

TEST(TrimGuardCopyTest, SourceThatChangesLengthDuringACopyIsReported) {
  test::TempDir dir;
  fs::create_directory(dir / "out");
  WriteGba(dir / "a.gba", 8192, 3000);
  GrowOnCopyHost host;
  host.source = dir / "a.gba";
  RomSession session(host);
  session.AddRom(dir / "a.gba", 8192);
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "out";
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("ERROR: Copy failed: " + (dir / "out/a.gba") +
                                          ": File changed since it was read"));
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// Whenever an image is cut in place it is backed up when backups are asked for, also when the
// output folder is the image's own folder under another spelling.
TEST_F(TrimGuardTest, EveryCutInPlaceKeepsTheBackupAskedFor) {
  struct Case {
    const char* label;
    FolderMode mode;
    std::string writeFolder;
    bool backupMade;
  };
  fs::create_directory(dir / "out");
  const std::vector<Case> cases = {
      {"in place", FolderMode::InPlace, "", true},
      {"output folder is the source folder", FolderMode::OutputFolder, dir / "./", true},
      {"output folder elsewhere", FolderMode::OutputFolder, dir / "out", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(dir / "a.gba.bak");
    fs::remove(dir / "out/a.gba");
    WriteGba(dir / "a.gba", 4096, 100);
    const auto original = ReadBytes(dir / "a.gba");
    session.Clear();
    Add(dir / "a.gba");
    session.AppSettings().FolderMode = c.mode;
    session.AppSettings().WriteFolder = c.writeFolder;
    session.AppSettings().SkipExistingRomss = false;
    session.AppSettings().BackupRoms = true;
    session.TrimRun();
    EXPECT_THAT(host.RunBody(), ElementsAre("Trimmed 3.90 KB: a.gba"));
    EXPECT_EQ(fs::exists(dir / "a.gba.bak"), c.backupMade);
    if (c.backupMade) {
      EXPECT_EQ(ReadBytes(dir / "a.gba.bak"), original);
    }
  }
}

// A link is never cut in place (its target may lie outside the scanned folder); copying from it
// into an output folder reads through it as before.
TEST_F(TrimGuardTest, LinksAreReadButNeverCutInPlace) {
  WriteGba(dir / "elsewhere/real.gba", 4096, 100);
  fs::create_directory(dir / "roms");
  CW_MAKE_LINK_OR_SKIP(fs::create_symlink(dir / "elsewhere/real.gba", dir / "roms/link.gba"));
  session.AddRom(dir / "roms/link.gba", 4096);
  session.AppSettings().BackupRoms = true;
  session.TrimRun();
  EXPECT_THAT(host.RunBody(),
              ElementsAre("SKIP: Link, not trimmed in place: " + (dir / "roms/link.gba")));
  EXPECT_EQ(session.counters().SkippedCount, 1u);
  EXPECT_EQ(fs::file_size(dir / "elsewhere/real.gba"), 4096u);
  EXPECT_FALSE(fs::exists(dir / "roms/link.gba.bak"));

  fs::create_directory(dir / "out");
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "out";
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("Trimmed 3.90 KB: link.gba"));
  EXPECT_EQ(fs::file_size(dir / "out/link.gba"), 100u);
  EXPECT_EQ(fs::file_size(dir / "elsewhere/real.gba"), 4096u);
}

// A stop given while the GBA calculator scans a long filler ends the entry: nothing is cut, an
// unpacked image goes again, and the run does not report itself finished.
TEST_F(TrimGuardTest, StopDuringTheFillerScanWritesNothing) {
  constexpr std::uint64_t kSize = 3ULL << 30;  // sparse: zeros after two data bytes
  auto bigImage = [&](const std::string& path) {
    test::WriteImage(path, kSize, {{0, {0x01, 0x02}}});
  };
  test::WriteImage(dir / "set.zip", 100);
  archives.write = bigImage;
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "unpacked image" : "plain image");
    session.Clear();
    if (packed) {
      session.AddPackedRom(dir / "set.zip", "big.gba", kSize, PackTypes::packZIP);
    } else {
      bigImage(dir / "big.gba");
      Add(dir / "big.gba");
    }
    host.pumps = 0;
    // Pump 1 is the start of the entry; the next one comes from inside the calculator.
    host.onPump = [&](int pump) {
      if (pump == 2) session.Stop();
    };
    session.TrimRun();
    EXPECT_THAT(host.log, ElementsAre("Log", "", "", "Halt Requested. Stopping Operations...",
                                      "Operations Halted"));
    if (packed) {
      EXPECT_FALSE(fs::exists(dir / "big.gba"));
    } else {
      EXPECT_EQ(fs::file_size(dir / "big.gba"), kSize);
      fs::remove(dir / "big.gba");
    }
  }
}

// A run that writes into a folder removes what killed runs left there under our temporary
// pattern, but never a file a live run holds or a name of another pattern.
TEST_F(TrimGuardTest, LeftoverTemporaryFilesAreRemovedUnlessHeld) {
  WriteGba(dir / "a.gba", 4096, 100);
  Add(dir / "a.gba");
  const std::vector<std::string> stale = {".a.gba.cwpart-Ab12Cd", ".x.nds.bak.cwpart-000000"};
  const std::vector<std::string> kept = {".held.gba.cwpart-Zz99zz", ".a.gba.cwpart-abc",
                                         "a.gba.cwpart-Ab12Cd", ".a.gba.cwpart-Ab12Cd.nds"};
  for (const auto& n : stale) test::WriteImage(dir / n, 10);
  for (const auto& n : kept) test::WriteImage(dir / n, 10);
  fs::create_directory(dir / ".d.gba.cwpart-qwerty");  // not a file
  const HeldLock live(dir / ".held.gba.cwpart-Zz99zz");
  session.TrimRun();
  const auto body = host.RunBody();
  ASSERT_EQ(body.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(body.begin(), body.begin() + 2),
              UnorderedElementsAre("INFO: Removed leftover temporary file: " + (dir / stale[0]),
                                   "INFO: Removed leftover temporary file: " + (dir / stale[1])));
  EXPECT_EQ(body[2], "Trimmed 3.90 KB: a.gba");
  for (const auto& n : stale) EXPECT_FALSE(fs::exists(dir / n)) << n;
  for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir / n)) << n;
  EXPECT_TRUE(fs::exists(dir / ".d.gba.cwpart-qwerty"));

  EXPECT_TRUE(IsTempFileName(ExtractFileName(TempFilePattern(dir / "a.gba"))));
}

// Dry runs unpack into private folders under the temporary folder; a later dry run removes those a
// killed run left, and only those: a folder must prove itself ours by our marker, and be free. A
// user's folder that merely looks like one stays with everything in it.
TEST_F(TrimGuardTest, LeftoverScratchFoldersAreRemovedOnlyWhenProvenOursAndFree) {
#ifdef _WIN32
  if (!test::CanMakeLinks(dir.path())) GTEST_SKIP() << test::kNoLinks;
#endif
  const fs::path tmp = dir / "tmp";
  fs::create_directory(tmp);
  const auto marker = [](const fs::path& folder, const std::string& text) {
    test::WriteBytes((folder / kScratchMarkerName).string(),
                     std::vector<std::uint8_t>(text.begin(), text.end()));
  };
  const std::string ours = kScratchMarkerText;
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool removed;
  } cases[] = {
      {"cartwhittler-a1B2c3", [&](const fs::path& f) { marker(f, ours); }, true},
      // A user's checkout: the right length, files in it, no marker.
      {"cartwhittler-master", [](const fs::path&) {}, false},
      {"cartwhittler-z9Y8x7", [&](const fs::path& f) { marker(f, ours); }, false},  // held
      {"cartwhittler-notours", [&](const fs::path& f) { marker(f, ours); }, false},
      {"cartwhittler-qqqqq1", [&](const fs::path& f) { marker(f, ours + "x"); }, false},
      {"cartwhittler-qqqqq2", [&](const fs::path& f) { marker(f, ""); }, false},
      {"cartwhittler-qqqqq3",
       [&](const fs::path& f) {
         const fs::path elsewhere = dir / "elsewhere";
         marker(elsewhere, ours);
         fs::create_symlink(elsewhere / kScratchMarkerName, f / kScratchMarkerName);
       },
       false},
      {"cartwhittler-qqqqq4",
       [](const fs::path& f) { fs::create_directory(f / kScratchMarkerName); }, false},
  };
  fs::create_directory(dir / "elsewhere");
  for (const auto& c : cases) {
    fs::create_directory(tmp / c.name);
    test::WriteImage((tmp / c.name / "x.gba").string(), 10);
    fs::create_directory(tmp / c.name / "src");
    test::WriteImage((tmp / c.name / "src" / "main.cpp").string(), 10);
    c.make(tmp / c.name);
  }
  const HeldLock held((tmp / "cartwhittler-z9Y8x7").string());
  const char* saved = std::getenv(test::kTempFolderVariable);
  const std::string savedValue = saved != nullptr ? saved : "";
  test::SetEnv(test::kTempFolderVariable, tmp.string());
  test::WriteImage(dir / "set.zip", 100);
  session.AddPackedRom(dir / "set.zip", "x.gba", 4096, PackTypes::packZIP);
  session.SetDryRun(true);
  session.TrimRun();
  if (saved != nullptr) {
    test::SetEnv(test::kTempFolderVariable, savedValue);
  } else {
    test::UnsetEnv(test::kTempFolderVariable);
  }
  EXPECT_THAT(host.RunBody(), ElementsAre("Would trim 3.90 KB: x.gba"));
  std::size_t kept = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(tmp / c.name), !c.removed) << c.name;
    if (c.removed) continue;
    ++kept;
    EXPECT_TRUE(fs::exists(tmp / c.name / "x.gba")) << c.name;
    EXPECT_TRUE(fs::exists(tmp / c.name / "src" / "main.cpp")) << c.name;
  }
  // The run's own folder went with it.
  EXPECT_EQ(static_cast<std::size_t>(
                std::distance(fs::directory_iterator(tmp), fs::directory_iterator())),
            kept);
}

// The folder a run unpacks into is locked and marked while it exists, and gone afterwards.
TEST(EntryScratchTest, FolderIsLockedAndMarkedWhileItExists) {
  test::TempDir tmp;
  const char* saved = std::getenv(test::kTempFolderVariable);
  const std::string savedValue = saved != nullptr ? saved : "";
  test::SetEnv(test::kTempFolderVariable, tmp.path().string());
  std::string folder;  // with a trailing '/'
  {
    EntryScratch scratch;
    ASSERT_TRUE(scratch.Make());
    folder = scratch.folder();
    EXPECT_EQ(test::ReadBytes(folder + kScratchMarkerName),
              std::vector<std::uint8_t>(kScratchMarkerText,
                                        kScratchMarkerText + sizeof kScratchMarkerText - 1));
    EXPECT_THROW(HeldLock{folder}, std::runtime_error);
    // Another run's clean-up leaves it.
    RemoveStaleScratchFolders(tmp.path().string());
    EXPECT_TRUE(fs::exists(folder + kScratchMarkerName));
  }
  if (saved != nullptr) {
    test::SetEnv(test::kTempFolderVariable, savedValue);
  } else {
    test::UnsetEnv(test::kTempFolderVariable);
  }
  EXPECT_FALSE(fs::exists(folder));
}

TEST(LogTextTest, ControlCharactersAreShownEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"a\nb", "a\\nb"},
      {"line\nERROR: forged", "line\\nERROR: forged"},
      {std::string("a\nb\rc\td"), "a\\nb\\rc\\td"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1b[2J\x7f", "\\x1B[2J\\x7F"},
      {"back\\slash", "back\\slash"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      // C1 controls as UTF-8: NEL ends a line for some readers, CSI starts a terminal sequence.
      {"a\xC2\x85"
       "b",
       "a\\u0085b"},
      {"\xC2\x9B"
       "2J\xC2\x80",
       "\\u009B2J\\u0080"},
      // Line and paragraph separators break a line in a text box.
      {"x\xE2\x80\xA8y\xE2\x80\xA9z", "x\\u2028y\\u2029z"},
      // Their neighbours are text, and bytes that are no UTF-8 stay as they are.
      {"\xC2\xA0\xE2\x80\xA7\xE2\x80\xAA", "\xC2\xA0\xE2\x80\xA7\xE2\x80\xAA"},
      {"\x85\xC2", "\x85\xC2"},
      // Long texts are looked at eight bytes at a time: what needs escaping at any place of a
      // word, and after whole words of plain text.
      {"a long line of plain text, then\ta tab", "a long line of plain text, then\\ta tab"},
      {"seven b\x7f", "seven b\\x7F"},
      {"eight ok\x1f, sixteen bytes ok\x01", "eight ok\\x1F, sixteen bytes ok\\x01"},
      {"sixteen bytes..\xC2\x85 and \xE2\x80\xA8", "sixteen bytes..\\u0085 and \\u2028"},
      {"caf\xc3\xa9 au lait, no escape at all", "caf\xc3\xa9 au lait, no escape at all"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(EscapeControlChars(in), out) << out;
    EXPECT_EQ(EscapeControlChars(out), out) << "escaped twice: " << out;
  }
}

// Every log line passes one place, so no name can break a line in the window, the terminal or a
// saved log; the file on disk keeps its real name.
TEST_F(TrimGuardTest, NamesCannotForgeLogLines) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows refuses control characters in names";
#else
  const std::string name = "a\nERROR: forged\r.gba";
  WriteGba(dir / name, 4096, 100);
  Add(dir / name);
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("Trimmed 3.90 KB: a\\nERROR: forged\\r.gba"));
  EXPECT_EQ(fs::file_size(dir / name), 100u);
#endif
}

}  // namespace
}  // namespace cw
