/*
 * Runs ROM scans, drops, command-line paths and list filters through RomSession, and the FindFiles
 * walk directly, and checks what comes out. Most scan tests build small files in a temporary
 * folder, call one entry point and then compare the row list, the fake host's log and its status
 * texts. The archive layer is replaced by a recorder, so archive files need no real content. The
 * FindFiles tests skip the session and read the lists or callbacks the walk fills. Folder listings
 * have no fixed order, so results are compared unordered, sorted, or against the order the system
 * itself reports.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "core/base/format_size.h"
#include "core/entries/archive_handler.h"
#include "core/platform/find_files.h"
#include "core/run/rom_session.h"
#include "fake_host.h"
#include "image_builder.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

std::vector<std::string> Names(const EntryRows& list) {
  std::vector<std::string> out;
  for (const RomFile& e : list) out.push_back(e.FileName);
  return out;
}

// Records what reaches the archive layer.
class RecordingArchives : public ArchiveHandler {
 public:
  // Paths in the order the session asked for them. An empty vector is how the tests prove that no
  // archive was examined.
  std::vector<std::string> scanned;
  // Gives back one fixed entry whatever the path, without opening the file. Every archive examined
  // therefore adds the same inner.nds of 777 bytes, and three archives give three rows.
  ArchiveListing ScanArchive(PackTypes kind, const std::string& path) override {
    scanned.push_back(path);
    ArchiveListing listing;
    listing.entries.push_back({"inner.nds", {}, 777, -1, kind});
    return listing;
  }
  UnpackResult ExtractRom(const UnpackRequest&, ArchiveObserver&) override { return {}; }
};

class ScanTest : public ::testing::Test {
 protected:
  ScanTest() : session(host) { session.SetArchiveHandler(&archives); }

  // rel may name subfolders that do not exist yet; they are created first. The size matters only
  // to tests that read RomSize back.
  void Touch(const std::string& rel, std::uint64_t size = 10) {
    fs::create_directories(fs::path(dir / rel).parent_path());
    test::WriteImage(dir / rel, size);
  }

  // The order of these members matters. session is built from host and keeps working with
  // archives, so it is declared last: it is constructed after both and destroyed before them.
  test::TempDir dir;
  test::FakeHost host;
  RecordingArchives archives;
  RomSession session;
};

TEST_F(ScanTest, FolderFilesComeFirstThenEachSubfolder) {
  Touch("a.nds", 100);
  Touch("b.NDS");
  Touch("c.gba");
  Touch("d.txt");
  Touch("noext");
  Touch("x.nd");  // passes the walk's substring test, then is ignored
  Touch(".hidden.gba");
  Touch("sub/e.3ds");
  Touch(".roms/f.nds");
  // linked leads to sub, so a walk that followed it would meet e.3ds a second time.
  CW_MAKE_LINK_OR_SKIP(fs::create_directory_symlink(dir / "sub", dir / "linked"));

  session.AppSettings().ScanInsideZips = false;
  session.ScanFolder(dir.str());

  const auto names = Names(session.RomList());
  ASSERT_EQ(names.size(), 5u);
  // The four images of the top folder may come in whatever order the file system lists them, so
  // they are compared as a set. The fifth row is fixed, because a folder's own files come before
  // those of its subfolders.
  EXPECT_THAT(std::vector<std::string>(names.begin(), names.begin() + 4),
              UnorderedElementsAre("a.nds", "b.NDS", "c.gba", ".hidden.gba"));
  EXPECT_EQ(names[4], "e.3ds");
  EXPECT_EQ(session.RomList()[4].FileFullPath, dir / "sub/e.3ds");
  EXPECT_EQ(session.RomList()[4].FilePath, dir / "sub/");
  // The walk counts six and the list holds five: x.nd is counted because ".nd" is a part of
  // ".nds", then dropped when its extension is looked at exactly.
  EXPECT_EQ(host.statusTexts.front(), "Scanning 6 files..    ");
  EXPECT_EQ(host.statusTexts.back(), "5 roms in the list.    ");
  EXPECT_EQ(host.totalMax, 6);
  EXPECT_EQ(host.columnCaption, "Rom File (5)");
  EXPECT_THAT(archives.scanned, IsEmpty());
  for (const RomFile& e : session.RomList()) {
    if (e.FileName == "a.nds") {
      EXPECT_EQ(e.RomSize, 100);
    }
  }

  // With subfolders off, the second walk reaches just the four top images. A count of 5 shows that
  // e.3ds stays from the first scan and that the four are recognised as already listed.
  session.AppSettings().ScanInsideSubfolders = false;
  session.ScanFolder(dir / "");
  // Scanning again lists no image twice.
  EXPECT_EQ(session.RomList().size(), 5u);
}

// Output that shows rows as they are found gets each as the walk finds it, in the list's order,
// archive entries in their archive's place: a file of a subfolder taken away when the first row
// comes is not found, where a walk that ended first would have listed it.
TEST_F(ScanTest, RowsAreHandedOnAsTheWalkFindsThem) {
  Touch("a.nds");
  Touch("set.zip");
  Touch("sub/b.gba");
  Touch("sub/c.nds");
  std::vector<std::string> handed;
  // The first row comes from the top folder, at a moment when sub has not been read. Removing
  // sub/b.gba there makes its absence from the rows the proof that rows are handed on during the
  // walk.
  session.SetOnFound([&](const RomFile& e) {
    if (handed.empty()) fs::remove(dir / "sub/b.gba");
    handed.push_back(e.FileName);
  });
  session.ScanFolder(dir.str());
  EXPECT_THAT(Names(session.RomList()), ElementsAreArray(handed));
  EXPECT_THAT(handed, Contains("inner.nds"));
  EXPECT_THAT(handed, Contains("c.nds"));
  EXPECT_THAT(handed, Not(Contains("b.gba")));
  EXPECT_EQ(handed.back(), "c.nds");
  // The three are a.nds, inner.nds from set.zip, and c.nds. The file that vanished before its
  // folder was read does not count as a problem.
  EXPECT_EQ(host.statusTexts.back(), "3 roms in the list.    ");
  EXPECT_EQ(session.ScanProblems(), 0u);
}

// A walk decides by the name and by the listing's kind before it asks anything of an entry:
// pipes, whatever their names, and links that lead nowhere are passed over without a word.
TEST_F(ScanTest, EntriesThatAreNoImagesPassSilently) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs";
#else
  Touch("a.nds");
  // The three names cover a foreign extension, an image's extension and none. Opening a FIFO for
  // reading waits for a writer, so a walk that opened one would hang here.
  for (const char* name : {"song.mp3", "game.nds", "noext"}) {
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
  }
  fs::create_symlink(dir / "gone", dir / "notes.txt");
  fs::create_symlink(dir / "gone", dir / "old.nds");
  session.ScanCommand(dir.str());
  EXPECT_THAT(Names(session.RomList()), ElementsAre("a.nds"));
  EXPECT_EQ(session.ScanProblems(), 0u);
  // The log is compared whole, so a single extra error line for a pipe or a dangling link fails
  // the test.
  EXPECT_THAT(host.log,
              ElementsAre("File Scan Started.", "File Scan Finished.", "1 roms in the list."));
#endif
}

TEST_F(ScanTest, ArchivesAreCountedAndExaminedOnlyWhenAsked) {
  Touch("set.zip");
  Touch("SET.RAR");
  Touch("set.7z");
  Touch("set.tar");

  session.AppSettings().ScanInsideZips = false;
  session.ScanFolder(dir.str());
  // With archives switched off they are left out of the count too, not just left unopened.
  EXPECT_THAT(archives.scanned, IsEmpty());
  EXPECT_EQ(host.statusTexts.front(), "Scanning 0 files..    ");

  session.AppSettings().ScanInsideZips = true;
  // front() has to be the first text of the second scan, so the texts of the first are dropped.
  host.statusTexts.clear();
  session.ScanFolder(dir.str());
  EXPECT_THAT(archives.scanned,
              UnorderedElementsAre(dir / "set.zip", dir / "SET.RAR", dir / "set.7z"));
  EXPECT_EQ(host.statusTexts.front(), "Scanning 3 files..    ");
  // The three rows share the entry name inner.nds and are still kept apart, so the same name from
  // another archive is not a duplicate. set.tar is neither counted nor examined.
  ASSERT_EQ(session.RomList().size(), 3u);
  const RomFile& e = session.RomList()[0];
  EXPECT_TRUE(e.IsPacked);
  EXPECT_EQ(e.RomSize, 777);
}

TEST_F(ScanTest, StopDuringTheWalkAddsNothing) {
  Touch("a.nds");
  Touch("sub/b.nds");
  // The stop comes with the first run of host events, while the walk is still going. Even a.nds in
  // the top folder then yields no row.
  host.onPump = [&](int pump) {
    if (pump == 1) session.Stop();
  };
  session.ScanCommand(dir.path().string());
  EXPECT_THAT(session.RomList(), IsEmpty());
  // A halted scan still goes through its closing steps: the finish line and the row count are
  // logged, and the busy state is taken back.
  EXPECT_THAT(host.log,
              ElementsAre("File Scan Started.", "Halt Requested. Stopping Operations...",
                          "Operations Halted", "File Scan Finished.", "0 roms in the list."));
  EXPECT_FALSE(host.busy);
}

TEST_F(ScanTest, ScanCommandRemembersTheFolderAndLogs) {
  Touch("a.nds");
  session.ScanCommand(dir.path().string());
  // The folder is passed without a closing slash and remembered as dir.str(), the form ending in
  // one, to which a name can be appended directly.
  EXPECT_EQ(session.AppSettings().FolderScan, dir.str());
  EXPECT_THAT(host.log,
              ElementsAre("File Scan Started.", "File Scan Finished.", "1 roms in the list."));
  EXPECT_EQ(host.rowCount, 1u);
  EXPECT_TRUE(host.trimEnabled);
}

TEST_F(ScanTest, MissingFolderFindsNothing) {
  // A missing folder is treated like an empty one: usual opening and closing lines, no error line,
  // and trimming stays disabled because there are no rows.
  session.ScanCommand(dir / "missing");
  EXPECT_EQ(host.statusTexts.front(), "Scanning 0 files..    ");
  EXPECT_THAT(host.log,
              ElementsAre("File Scan Started.", "File Scan Finished.", "0 roms in the list."));
  EXPECT_FALSE(host.trimEnabled);
}

TEST_F(ScanTest, DropsAreTakenOnlyWhileIdle) {
  Touch("one/a.nds");
  Touch("two/b.gba");
  Touch("game.gba");
  // Rows follow the order of the dropped paths. gone.nds does not exist and is passed over without
  // a log line, and the drop still counts as taken.
  EXPECT_TRUE(session.DropFiles({dir / "one", dir / "two", dir / "game.gba", dir / "gone.nds"}));
  EXPECT_THAT(Names(session.RomList()), ElementsAre("a.nds", "b.gba", "game.gba"));
  EXPECT_THAT(host.log, ElementsAre("Dragged files Scan Started.", "Files dragged Scan Finished.",
                                    "3 roms found"));

  host.log.clear();
  // DisableStuff puts the session into its busy state. A drop is then refused by returning false,
  // before it logs anything or touches the list.
  session.DisableStuff();
  EXPECT_FALSE(session.DropFiles({dir / "game.gba"}));
  EXPECT_THAT(host.log, IsEmpty());
  EXPECT_EQ(session.RomList().size(), 3u);
}

TEST_F(ScanTest, CommandLinePathsEachGetTheirClosingLines) {
  Touch("roms/a.nds");
  Touch("b.gba");
  session.AddCommandLinePaths({dir / "roms", dir / "b.gba", dir / "nothing"});
  // The closing pair follows every path, with a running total: 1 after the folder, 2 after b.gba,
  // and still 2 after the path that does not exist. The start line comes from the folder; a plain
  // file adds none.
  EXPECT_THAT(host.log, ElementsAre("File Scan Started.", "Files dragged Scan Finished.",
                                    "1 roms found", "Files dragged Scan Finished.", "2 roms found",
                                    "Files dragged Scan Finished.", "2 roms found"));
  EXPECT_EQ(host.columnCaption, "Rom File (2)");
  EXPECT_EQ(host.rowCount, 2u);
  EXPECT_FALSE(host.busy);
}

// A FIFO, a socket or a device named by the user is no image and is not read (a FIFO would block):
// it is an error line, in drops and in start-up paths alike, even under an image's name.
TEST_F(ScanTest, PathsThatAreNeitherFileNorFolderAreErrors) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs and no /dev/null";
#else
  Touch("b.gba");
  ASSERT_EQ(::mkfifo((dir / "pipe.gba").c_str(), 0600), 0);
  // The link has an image's name but leads to a character device, so the kind of its target has to
  // decide, not the name and not the link itself.
  const std::string link = dir / "null.nds";
  fs::create_symlink("/dev/null", link);
  EXPECT_TRUE(session.DropFiles({dir / "pipe.gba", link, dir / "b.gba"}));
  EXPECT_THAT(Names(session.RomList()), ElementsAre("b.gba"));
  EXPECT_THAT(host.log, ElementsAre("Dragged files Scan Started.",
                                    "ERROR: Not a file or folder: " + (dir / "pipe.gba"),
                                    "ERROR: Not a file or folder: " + link,
                                    "Files dragged Scan Finished.", "1 roms found"));

  host.log.clear();
  session.AddCommandLinePaths({dir / "pipe.gba"});
  // The count is of the whole list, so the 1 is b.gba from the earlier drop.
  EXPECT_THAT(host.log, ElementsAre("ERROR: Not a file or folder: " + (dir / "pipe.gba"),
                                    "Files dragged Scan Finished.", "1 roms found"));
#endif
}

TEST(FindFilesTest, OptionsOfTheWalk) {
  test::TempDir dir;
  test::WriteImage(dir / "a.nds", 5);
  test::WriteImage(dir / "b.nds", 7);
  test::WriteImage(dir / ".c.nds", 7);
  fs::create_directory(dir / "d.nds");
  test::WriteImage(dir / "d.nds/e.nds", 7);

  // Runs one walk with the given options and sorts the paths, which makes exact comparison
  // possible whatever the listing order. A dot sorts before letters, so .c.nds leads. The sizes
  // are dropped, and no event callback is passed.
  auto run = [&](FindFilesOptions o) {
    std::vector<std::string> list;
    std::vector<std::int64_t> sizes;
    bool stop = false;
    FindFiles(list, dir.path().string(), o, sizes, stop, nullptr);
    std::sort(list.begin(), list.end());
    return list;
  };
  FindFilesOptions o;
  o.matchSize = true;
  o.size = 7;
  // a.nds falls out with its 5 bytes. The folder d.nds is entered in spite of its name, and hidden
  // files are taken by default.
  EXPECT_THAT(run(o), ElementsAre(dir / ".c.nds", dir / "b.nds", dir / "d.nds/e.nds"));

  o = {};
  o.includeHidden = false;
  o.recursive = false;
  o.includeDirectories = true;
  o.extensions = ".NDS";
  // The extension matches without regard to case. d.nds is here as a folder in its own right,
  // while e.nds inside it is missing because the walk does not descend.
  EXPECT_THAT(run(o), ElementsAre(dir / "a.nds", dir / "b.nds", dir / "d.nds"));

  o = {};
  o.stopAtFirst = true;
  // Which file comes first depends on the listing, so only the number is checked.
  EXPECT_EQ(run(o).size(), 1u);

  o = {};
  o.mask = "b*";
  EXPECT_THAT(run(o), ElementsAre(dir / "b.nds"));
}

#ifndef _WIN32
// The names of a folder in the order the system lists them.
std::vector<std::string> ListingOrder(const std::string& folder) {
  // The names include "." and "..", which do no harm because the caller looks for known paths
  // only. A folder that cannot be opened gives an empty list. The result is usable as an
  // expectation as long as the folder is not changed between this reading and the walk.
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  while (const dirent* e = d != nullptr ? ::readdir(d) : nullptr) names.emplace_back(e->d_name);
  if (d != nullptr) ::closedir(d);
  return names;
}
#endif

// Every kind of entry, with the kinds given by the listing and, as on file systems whose listings
// do not give them, asked of each entry: the same files with the same sizes, each folder's own in
// its listing order, then its subfolders in theirs.
TEST(FindFilesTest, EveryKindOfEntryWhetherOrNotTheListingGivesIt) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs";
#else
  test::TempDir dir;
  test::WriteImage(dir / "a.nds", 5);
  test::WriteImage(dir / "B.GBA", 7);
  test::WriteImage(dir / "notes.txt", 1);
  test::WriteImage(dir / "noext", 1);
  test::WriteImage(dir / ".h.nds", 3);
  test::WriteImage(dir / "sub/c.3ds", 9);
  test::WriteImage(dir / "sub/x.3dz", 8);
  test::WriteImage(dir / "sub/deeper/d.nds", 1);
  test::WriteImage(dir / "e.nds/f.gba", 2);  // a folder under an image's name: entered, not taken
  test::WriteImage(dir / ".dot/g.nds", 4);   // not entered
  fs::create_directory_symlink(dir / "sub", dir / "linked");      // not entered
  fs::create_directory_symlink(dir / "sub", dir / "linked.nds");  // nor taken
  fs::create_symlink(dir / "a.nds", dir / "alias.nds");           // taken, its target's size
  fs::create_symlink(dir / "gone", dir / "dangling.nds");
  ASSERT_EQ(::mkfifo((dir / "pipe.nds").c_str(), 0600), 0);  // a walk that opened it would hang

  // Expected paths with their sizes. alias.nds carries the 5 bytes of a.nds, not the length of the
  // link.
  const std::map<std::string, std::int64_t> files = {
      {dir / "a.nds", 5},       {dir / "B.GBA", 7},           {dir / ".h.nds", 3},
      {dir / "alias.nds", 5},   {dir / "sub/c.3ds", 9},       {dir / "sub/x.3dz", 8},
      {dir / "e.nds/f.gba", 2}, {dir / "sub/deeper/d.nds", 1}};
  const std::set<std::string> entered = {dir / "sub", dir / "sub/deeper", dir / "e.nds"};

  // ignoreEntryTypes makes the walk ask about each entry instead of relying on the listing, which
  // must change nothing. includeSystem lets the pipe through as a file of size 0.
  struct Case {
    bool ignoreEntryTypes;
    bool includeSystem;
  };
  for (const Case c :
       {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    std::vector<std::string> wantList;
    std::vector<std::int64_t> wantSizes;
    // Builds the expected order by going over the listing twice: first the folder's files, then
    // its subfolders, recursively. If the system lists sub before a.nds, a.nds is still expected
    // first. It is a std::function because the lambda has to call itself.
    const std::function<void(const std::string&)> expect = [&](const std::string& folder) {
      for (const std::string& name : ListingOrder(folder)) {
        const std::string path = folder + "/" + name;
        if (files.count(path) != 0) {
          wantList.push_back(path);
          wantSizes.push_back(files.at(path));
        } else if (name == "pipe.nds" && c.includeSystem) {
          wantList.push_back(path);
          wantSizes.push_back(0);
        }
      }
      for (const std::string& name : ListingOrder(folder)) {
        if (entered.count(folder + "/" + name) != 0) expect(folder + "/" + name);
      }
    };
    expect(dir.path().string());

    FindFilesOptions o;
    o.extensions = ".nds.gba.3ds.3dz";
    o.ignoreEntryTypes = c.ignoreEntryTypes;
    o.includeSystem = c.includeSystem;
    std::vector<std::string> list;
    std::vector<std::int64_t> sizes;
    bool stop = false;
    FindFiles(list, dir.path().string(), o, sizes, stop, nullptr);
    EXPECT_THAT(list, ElementsAreArray(wantList)) << c.ignoreEntryTypes << c.includeSystem;
    EXPECT_THAT(sizes, ElementsAreArray(wantSizes)) << c.ignoreEntryTypes << c.includeSystem;

    // Handed on one by one instead: the same, in the same order, and the lists stay empty.
    std::vector<std::string> handed;
    std::vector<std::int64_t> handedSizes;
    o.onFound = [&](std::string&& path, std::int64_t size) {
      handed.push_back(std::move(path));
      handedSizes.push_back(size);
    };
    // Emptied so that the checks below show the second walk adding nothing to them; they still
    // held the first walk's results.
    list.clear();
    sizes.clear();
    FindFiles(list, dir.path().string(), o, sizes, stop, nullptr);
    EXPECT_THAT(list, IsEmpty());
    EXPECT_THAT(sizes, IsEmpty());
    EXPECT_THAT(handed, ElementsAreArray(wantList)) << c.ignoreEntryTypes << c.includeSystem;
    EXPECT_THAT(handedSizes, ElementsAreArray(wantSizes));
  }
#endif
}

// A large folder is read with events running in between (the window stays usable while the walk
// reads it), not once for the whole folder.
TEST(FindFilesTest, EventsRunWhileOneLargeFolderIsRead) {
  test::TempDir dir;
  for (int i = 0; i < 2000; ++i) test::WriteImage(dir / (std::to_string(i) + ".nds"), 0);
  std::vector<std::string> list;
  std::vector<std::int64_t> sizes;
  bool stop = false;
  int pumps = 0;
  FindFilesOptions o;
  o.recursive = false;
  FindFiles(list, dir.path().string(), o, sizes, stop, [&] { ++pumps; });
  EXPECT_EQ(list.size(), 2000u);
  // Integer division makes the lower bound 15. More runs are allowed, fewer mean that the folder
  // was read in too large pieces.
  EXPECT_GE(pumps, 2000 / 128);  // every 128 entries
}

TEST(AddRomTest, EntriesFromPathsAndArchiveNames) {
  test::FakeHost host;
  RomSession session(host);
  RecordingArchives archives;
  session.SetArchiveHandler(&archives);

  session.AddRom("/roms/Game.NDS", 10);
  session.AddRom("/roms/x.3dz", 11);
  session.AddRom("/roms/x.3DS", 12);
  session.AddRom("/roms/noext", 1);
  session.AddPackedRom("/in/Pack.7z", "Game.gba", 4194304, PackTypes::pack7Zip);
  session.AddPackedRom("/in/Pack.7z", "readme.txt", 1, PackTypes::pack7Zip);

  const auto& list = session.RomList();
  // Six calls give four rows: noext and readme.txt are dropped. x.3dz and x.3DS share one type but
  // keep their own type texts, and they are two different files.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].RomType, RomTypes::romNDS);
  EXPECT_EQ(list[0].RomTypeStr, "NDS");
  EXPECT_EQ(list[0].FilePath, "/roms/");
  EXPECT_EQ(list[0].FileName, "Game.NDS");
  EXPECT_EQ(list[1].RomType, RomTypes::rom3DS);
  EXPECT_EQ(list[1].RomTypeStr, "3DZ");
  EXPECT_EQ(list[2].RomTypeStr, "3DS");
  const RomFile& packed = list[3];
  EXPECT_EQ(packed.RomType, RomTypes::romGBA);
  // The full path of a packed ROM is the archive's folder plus the entry name, so no file need
  // exist there. The archive to read from is in PackedFile.
  EXPECT_EQ(packed.FileFullPath, "/in/Game.gba");
  EXPECT_EQ(packed.FilePath, "/in/");
  EXPECT_EQ(packed.PackTypeStr, "7Z");
  EXPECT_EQ(packed.PackedFile, "/in/Pack.7z");
  EXPECT_TRUE(packed.IsPacked);
  EXPECT_EQ(packed.RomSize, 4194304);
  EXPECT_EQ(session.RomListBackUp().size(), 4u);
  // A name without a ROM extension goes to the archive check, which ignores a non-archive.
  EXPECT_THAT(archives.scanned, IsEmpty());
  EXPECT_EQ(host.pumps, 1);

  // With archives switched off, even a real archive name stops before the handler and runs no host
  // events, so both counters stay as they were.
  session.AppSettings().ScanInsideZips = false;
  session.AddRom("/roms/set.zip", 1);
  EXPECT_THAT(archives.scanned, IsEmpty());
  EXPECT_EQ(host.pumps, 1);
}

TEST(RomListTest, FilterRowsCaptionsAndClear) {
  test::FakeHost host;
  RomSession session(host);
  session.AddRom("/r/Game (E).nds", 1536);
  session.AddRom("/r/other.gba", 10);
  session.AddRom("/r/NDS tools.gba", 10);
  session.AddPackedRom("/r/Games.zip", "Game (E).nds", 1048576, PackTypes::packZIP);

  EXPECT_EQ(session.RowTexts(0),
            (std::array<std::string, 3>{"NDS", "Game (E).nds", FormatSize(1536)}));
  EXPECT_EQ(session.RowTexts(3)[0], "(NDS) ");
  EXPECT_EQ(session.RowTexts(3)[1], "ZIP: Game (E).nds");

  session.SetFilterText("nDs");
  // Three of the four names contain the letters, two of them just in the extension. other.gba has
  // them nowhere.
  EXPECT_THAT(Names(session.RomList()),
              ElementsAre("Game (E).nds", "NDS tools.gba", "Game (E).nds"));
  EXPECT_EQ(host.columnCaption, "Rom File (3)");
  // The total follows the filtered rows, not the full list.
  EXPECT_EQ(session.CounterCaptions()[3], "Files Processed: 0/3");

  session.SetFilterText("zzz");
  EXPECT_THAT(session.RomList(), IsEmpty());
  EXPECT_EQ(host.columnCaption, "Rom File (0)");
  // The filter narrows the shown list and leaves the backup whole, which is what lets the empty
  // filter below bring the four rows back.
  EXPECT_EQ(session.RomListBackUp().size(), 4u);

  session.SetFilterText("");
  EXPECT_EQ(session.RomList().size(), 4u);

  session.Clear();
  EXPECT_THAT(session.RomList(), IsEmpty());
  EXPECT_THAT(session.RomListBackUp(), IsEmpty());
  EXPECT_EQ(host.rowCount, 0u);
  EXPECT_EQ(host.columnCaption, "Rom File (4)");  // Clear leaves the caption
  EXPECT_FALSE(host.trimEnabled);
}

TEST(RomListTest, FilterIgnoresLetterCaseInEveryScript) {
  test::FakeHost host;
  RomSession session(host);
  // Written as bytes so that the encoding of this source cannot alter them. The sharp s string is
  // split because a hex escape takes in as many hex digits as follow, and the "e" of "enrennen" is
  // one.
  const char* names[] = {
      "Pok\xC3\xA9mon \xC3\x89meraude.gba",  // composed accents
      "POKE\xCC\x81MON SAPHIR.gba",          // E + combining acute, as some file systems store it
      "Stra\xC3\x9F"
      "enrennen.nds",                                          // sharp s
      "\xCE\xA3\xCE\xA0\xCE\x91\xCE\xA1\xCE\xA4\xCE\x91.nds",  // Greek capitals
      "caf\xE9.gba",                                           // not UTF-8
  };
  for (const char* name : names) session.AddRom(std::string("/r/") + name, 10);
  // A filter and the names it must leave, in list order. STRA + sharp s + E folds to "strasse",
  // which is found in the folded "strassenrennen.nds". Composed and combining accents match each
  // other, and bytes that are not UTF-8 still match themselves.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"\xC3\xA9meraude", {names[0]}},
      {"\xC3\x89MERAUDE", {names[0]}},
      {"pok\xC3\xA9mon", {names[0], names[1]}},
      {"pokemon", {}},          // accents are kept
      {"strasse", {names[2]}},  // full folding: the sharp s is "ss"
      {"STRA\xC3\x9F"
       "E",
       {names[2]}},
      {"\xCF\x83\xCF\x80\xCE\xB1\xCF\x81\xCF\x84\xCE\xB1", {names[3]}},
      {"caf", {names[4]}},
      {"CAF\xE9", {names[4]}},
  };
  for (const auto& [filter, shown] : cases) {
    // Every filter has to start from the full list. Were it applied to the rows left by the one
    // before, the empty result for "pokemon" would leave nothing for the cases after it.
    session.SetFilterText(filter);
    EXPECT_THAT(Names(session.RomList()), ElementsAreArray(shown)) << filter;
  }
  session.SetFilterText("");
  EXPECT_EQ(session.RomList().size(), 5u);
}

#ifndef _WIN32
// Removes a folder tree that may be deeper than a path can name, walking it by descriptors.
void RemoveDeepTree(int parentFd, const char* name) {
  // Opened relative to the parent's descriptor, so only one short name is passed at a time,
  // however deep the tree is. O_NOFOLLOW keeps the removal from leaving the tree through a link.
  const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd >= 0) {
    // The stream takes over fd, so closedir closes it and there is no separate close.
    DIR* d = ::fdopendir(fd);
    // The names are copied before anything is deleted: readdir may reuse its entry, and removing
    // entries while reading leaves open what it returns next. Subfolders are emptied first, since
    // AT_REMOVEDIR works on empty folders only.
    std::vector<std::pair<std::string, bool>> children;
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") children.emplace_back(n, e->d_type == DT_DIR);
    }
    for (const auto& [n, isDir] : children) {
      if (isDir) {
        RemoveDeepTree(::dirfd(d), n.c_str());
      } else {
        ::unlinkat(::dirfd(d), n.c_str(), 0);
      }
    }
    ::closedir(d);
  }
  ::unlinkat(parentFd, name, AT_REMOVEDIR);
}
#endif

// A folder the walk cannot open is one error line naming it and why, instead of a silent gap.
TEST_F(ScanTest, FoldersThatCannotBeOpenedAreReported) {
#ifdef _WIN32
  GTEST_SKIP() << "the chain of folders deeper than a path is made through folder descriptors, "
                  "which Windows does not have";
#else
  Touch("top.gba");
  // A chain of folders longer than a path may be: made and removed through descriptors.
  const std::string part(200, 'd');
  std::string deepest = dir.str() + "deep";
  // Stays open until the chain is gone, as the starting point for removing it.
  int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::mkdirat(fd, "deep", 0755), 0);
  int cur = ::openat(fd, "deep", O_RDONLY | O_DIRECTORY);
  std::string firstUnopenable;
  // 25 levels of 201 characters each add 5025 to the path, more than the 4096 of PATH_MAX on
  // Linux, while a single name of 200 stays within the usual limit of 255.
  for (int level = 0; level < 25; ++level) {
    ASSERT_EQ(::mkdirat(cur, part.c_str(), 0755), 0);
    const int next = ::openat(cur, part.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(cur);
    cur = next;
    deepest += "/" + part;
    // Keeps the first path whose length plus one reaches PATH_MAX. With a start of 20 characters
    // and a PATH_MAX of 4096, level 20 has 4040 and level 21 has 4241, so level 21 is named. The
    // walk cannot go below it, so the whole chain gives one error line and lost.gba is never
    // listed.
    if (firstUnopenable.empty() && deepest.size() + 1 >= PATH_MAX) firstUnopenable = deepest;
  }
  ::close(::openat(cur, "lost.gba", O_CREAT | O_WRONLY, 0644));
  ::close(cur);

  bool unreadable = false;
  if (::geteuid() != 0) {  // the super-user reads every folder
    Touch("locked/inner.gba");
    fs::permissions(dir / "locked", fs::perms::none);
    unreadable = true;
  }
  session.ScanFolder(dir.str());
  // Access is restored and the chain removed before the checks, so a failing check leaves neither
  // a locked folder nor an unreachable path behind.
  if (unreadable) fs::permissions(dir / "locked", fs::perms::owner_all);
  RemoveDeepTree(fd, "deep");
  ::close(fd);

  std::vector<std::string> errors;
  for (const std::string& line : host.log) {
    // rfind from position 0 can match at the start only, which makes it a test for the prefix.
    if (line.rfind("ERROR: ", 0) == 0) errors.push_back(line);
  }
  std::vector<std::string> want = {"ERROR: Folder too deep to open: " + firstUnopenable};
  if (unreadable) {
    want.push_back("ERROR: Cannot read folder: " + (dir / "locked") + ": Permission denied");
  }
  // The two error lines come in listing order, so they are compared without order. top.gba shows
  // that the scan carries on after folders it cannot open.
  EXPECT_THAT(errors, UnorderedElementsAreArray(want));
  EXPECT_THAT(Names(session.RomList()), Contains("top.gba"));
#endif
}

}  // namespace
}  // namespace cw
