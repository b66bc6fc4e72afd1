// Files that are not what they seem: pipes named like images, links in the output folder, images
// that change under the run, paths through linked folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>

#include "core/entries/archive_handler.h"
#include "core/platform/file_io.h"
#include "core/run/rom_session.h"
#include "fake_host.h"
#include "image_builder.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using test::Filled;
using test::WriteGba;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the test body in another working folder.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& dir) : saved_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~WorkingFolder() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// A pipe never ends for a reader waiting on a writer: it must not be taken as an image at all.
TEST(TrimSafetyTest, PipesNamedLikeImagesAreNeverOpened) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs";
#else
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.nds").c_str(), 0644), 0);
  test::FakeHost host;
  RomSession session(host);

  session.AddCommandLinePaths({dir / "pipe.nds"});
  EXPECT_TRUE(session.DropFiles({dir / "pipe.nds"}));
  EXPECT_THAT(session.RomList(), IsEmpty());

  // An entry whose file was replaced by a pipe after the scan.
  session.AddRom(dir / "pipe.nds", 4096);
  session.AppSettings().BackupRoms = true;
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("ERROR(2): File doesn't exist: " + (dir / "pipe.nds")));
#endif
}

// In the output-folder mode a copy never touches the source, even when the output folder already
// holds a link to it under the same name.
TEST(TrimSafetyTest, LinkToTheSourceInTheOutputFolderIsReplacedNotCut) {
  // One case at a time, so that a case that skips does not leave out the next one.
  const auto check = [](bool hardLink) {
    test::TempDir dir;
    fs::create_directory(dir / "out");
    WriteGba(dir / "in/a.gba", 4096, 100);
    if (hardLink) {
      fs::create_hard_link(dir / "in/a.gba", dir / "out/a.gba");
    } else {
      CW_MAKE_LINK_OR_SKIP(fs::create_symlink(dir / "in/a.gba", dir / "out/a.gba"));
    }
    test::FakeHost host;
    RomSession session(host);
    session.AddRom(dir / "in/a.gba", 4096);
    session.AppSettings().FolderMode = FolderMode::OutputFolder;
    session.AppSettings().WriteFolder = dir / "out";
    session.AppSettings().SkipExistingRomss = false;

    session.TrimRun();
#ifdef _WIN32
    // The run holds its lock on the source until the copy has its name. Windows replaces a name
    // whose file others hold open (and let others remove) by a rename with POSIX semantics; Wine
    // refuses to replace any open file, and the copy fails there (cleanly: nothing is lost).
    if (hardLink && test::WineVersion() != nullptr) {
      // A clear error, and both names still lead to the whole image.
      EXPECT_THAT(host.RunBody(), ElementsAre("ERROR: Copy failed: " + (dir / "out/a.gba") +
                                              ": The file is in use by another program"));
      EXPECT_EQ(fs::file_size(dir / "in/a.gba"), 4096u);
      EXPECT_EQ(fs::file_size(dir / "out/a.gba"), 4096u);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
      GTEST_SKIP() << "Wine " << test::WineVersion()
                   << " cannot replace a name whose file is open (Windows can)";
    }
#endif
    EXPECT_THAT(host.RunBody(), ElementsAre("Trimmed 3.90 KB: a.gba")) << hardLink;
    EXPECT_EQ(fs::file_size(dir / "in/a.gba"), 4096u) << hardLink;
    EXPECT_FALSE(fs::is_symlink(dir / "out/a.gba")) << hardLink;
    EXPECT_EQ(fs::file_size(dir / "out/a.gba"), 100u) << hardLink;
  };
  check(true);
  check(false);
}

// The image shrinks after its calculator has read it (another program writes it): cutting it to
// the length found then would lengthen it with zeros instead.
TEST(TrimSafetyTest, ImageThatShrankMeanwhileIsNotLengthened) {
  test::TempDir dir;
  WriteGba(dir / "a.gba", 8192, 3000);
  test::FakeHost host;
  RomSession session(host);
  session.AddRom(dir / "a.gba", 8192);
  // Pump 2 is the GBA calculator's own, after it has found the end of the data.
  host.onPump = [&](int pump) {
    if (pump == 2) fs::resize_file(dir / "a.gba", 1000);
  };
  session.TrimRun();
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 1000u);
  const auto body = host.RunBody();
  ASSERT_EQ(body.size(), 1u);
  EXPECT_EQ(body[0],
            "ERROR: Cannot trim file: " + (dir / "a.gba") + ": File changed since it was read");
  EXPECT_EQ(session.counters().ErrorsCount, 1u);
  EXPECT_EQ(session.counters().TotalSavings, 0);

  // The same into an output folder: no copy shorter than decided is left behind.
  fs::create_directory(dir / "out");
  WriteGba(dir / "a.gba", 8192, 3000);
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "out";
  host.pumps = 0;
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("ERROR: Copy failed: " + (dir / "out/a.gba") +
                                          ": File changed since it was read"));
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// An output-folder mode whose folder was never set (the status bar says "[Not Set]") must not
// write into the root folder.
TEST(TrimSafetyTest, OutputFolderModeWithoutAFolderWritesNothing) {
  test::TempDir dir;
  const std::string name = "cw-" + dir.path().filename().string() + ".gba";
  WriteGba(dir / name, 4096, 100);
  test::FakeHost host;
  RomSession session(host);
  session.AddRom(dir / name, 4096);
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = "";
  session.TrimRun();
  const bool wroteRoot = fs::exists("/" + name);
  fs::remove("/" + name);
  EXPECT_FALSE(wroteRoot);
  EXPECT_THAT(host.RunBody(), ElementsAre("ERROR(3): Folder doesn't exist: "));
  EXPECT_EQ(fs::file_size(dir / name), 4096u);
}

// Unpacks by writing a fixed GBA image.
class WritingArchives : public ArchiveHandler {
 public:
  ArchiveListing ScanArchive(PackTypes, const std::string&) override { return {}; }
  UnpackResult ExtractRom(const UnpackRequest& r, ArchiveObserver&) override {
    WriteGba(r.destFolder + r.entryName, 4096, 100);
    UnpackResult done;
    done.status = UnpackResult::Status::Done;
    return done;
  }
};

// Sets an environment variable for the test's scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    test::SetEnv(name, value);
  }
  ~ScopedEnv() {
    if (saved_) {
      test::SetEnv(name_, *saved_);
    } else {
      test::UnsetEnv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(TrimSafetyTest, DryRunUnpacksOnlyIntoAPrivateFolder) {
  test::TempDir dir;
  test::WriteImage(dir / "set.zip", 100);
  fs::create_directory(dir / "scratch");
  test::FakeHost host;
  RomSession session(host);
  WritingArchives archives;
  session.SetArchiveHandler(&archives);
  session.SetDryRun(true);
  session.AddPackedRom(dir / "set.zip", "x.gba", 4096, PackTypes::packZIP);
  // A temporary folder setting that names no folder falls back to the system's.
  for (const std::string& tmp : {dir / "no-such-folder", dir / "scratch"}) {
    host.log.clear();
    const ScopedEnv env(test::kTempFolderVariable, tmp.c_str());
    session.TrimRun();
    EXPECT_THAT(host.RunBody(), ElementsAre("Would trim 3.90 KB: x.gba")) << tmp;
    EXPECT_FALSE(fs::exists(dir / "x.gba")) << tmp;
    EXPECT_FALSE(host.busy);
  }
  EXPECT_TRUE(fs::is_empty(dir / "scratch"));
}

// "link/../a.gba" given in a shell names the file beside the folder the link points to; taking
// ".." by spelling would name another file.
TEST(TrimSafetyTest, RelativePathThroughALinkedFolderNamesWhatTheShellMeans) {
  test::TempDir dir;
  WriteGba(dir / "real/a.gba", 4096, 100);
  fs::create_directories(dir / "real/sub");
  WriteGba(dir / "a.gba", 8192, 100);
  CW_MAKE_LINK_OR_SKIP(fs::create_directory_symlink(dir / "real/sub", dir / "link"));
  test::FakeHost host;
  RomSession session(host);
  {
    const WorkingFolder cwd(dir.path());
    EXPECT_EQ(AbsolutePath("./a.gba"), dir / "a.gba");
    EXPECT_EQ(AbsolutePath("real//sub/../a.gba"), dir / "real/a.gba");
    session.AddCommandLinePaths({"link/../a.gba"});
  }
  ASSERT_EQ(session.RomList().size(), 1u);
  EXPECT_EQ(session.RomList()[0].RomSize, 4096);
  EXPECT_TRUE(SameFileIdentity(session.RomList()[0].FileFullPath, dir / "real/a.gba"));
}

}  // namespace
}  // namespace cw
