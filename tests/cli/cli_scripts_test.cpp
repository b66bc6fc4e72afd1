// cartwhittler-cli as a part of scripts: data on standard output only, JSON, missing paths and
// output folders, usage errors, and standard output that cannot be written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "archive_builders.h"
#include "core/run/rom_session.h"
#include "fake_host.h"
#include "image_builder.h"
#include "run_process.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using test::WriteGba;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

test::ProcessResult Cli(const std::vector<std::string>& args) {
  return test::RunProcess(CW_CLI_PATH, args, {"LC_ALL=C"});
}

// Runs the program with standard output on a pipe whose reading end is already closed, with
// SIGPIPE left at its default action or ignored (as some parents start their children).
test::ProcessResult CliIntoClosedPipe(const std::vector<std::string>& args, bool ignoreSigpipe) {
  return test::RunProcessIntoClosedPipe(CW_CLI_PATH, args, ignoreSigpipe);
}

TEST(CliScripts, UsageErrorsSayWhatIsWrongInOneLine) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{}, "missing command"},
      {{"trim"}, "missing PATH"},
      {{"frobnicate", "x"}, "unknown command: frobnicate"},
      {{"trim", "--bogus", "x"}, "unknown option: --bogus"},
      {{"trim", "--output"}, "option --output needs a value"},
      {{"trim", "--json", "x"}, "option --json is for list and verify"},
      {{"info"}, "missing FILE"},
      {{"info", "a.nds", "b.nds"}, "info takes one FILE"},
  };
  for (const Case& c : cases) {
    const auto r = Cli(c.args);
    EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.err,
              std::string("cartwhittler-cli: ") + c.error + "\nTry 'cartwhittler-cli --help'.\n");
    EXPECT_THAT(r.out, IsEmpty());
  }
}

TEST(CliScripts, ListPrintsOnlyDataOnStandardOutput) {
  test::TempDir dir;
  WriteGba(dir / "roms/a.gba", 4096, 100);
  fs::create_directories(dir / "roms/bad");
  const std::string broken = "Rar!\x1a\x07\x00xx";
  test::WriteBytes(dir / "roms/bad/broken.rar", {broken.begin(), broken.end()});

  const auto r = Cli({"list", dir / "roms"});
  EXPECT_EQ(r.exitCode, 1);  // the damaged archive is an error
  EXPECT_EQ(r.out, "GBA\t" + (dir / "roms/a.gba") + "\t4096\n");
  EXPECT_THAT(r.ErrLines(),
              AllOf(Contains("File Scan Started."), Contains("1 roms found"),
                    Contains(HasSubstr("Rar error: " + (dir / "roms/bad/broken.rar")))));
}

// Rows are written as the images are found: the same rows in the same order as the list the scan
// ends with (the window's), also for a folder given twice and under a filter, as text and as JSON.
TEST(CliScripts, ListRowsComeInTheOrderOfTheList) {
  test::TempDir dir;
  for (int i = 0; i < 60; ++i) {
    WriteGba(dir / ("d" + std::to_string(i % 5) + "/g" + std::to_string(i) + ".gba"), 4096, 100);
  }
  WriteGba(dir / "top1.gba", 8192, 100);
  for (const std::string filter : {"", "1"}) {
    test::FakeHost host;
    RomSession session(host);
    session.AddCommandLinePaths({dir.str(), dir / "d1"});
    session.SetFilterText(filter);
    std::string rows;
    std::vector<std::string> files;
    for (const RomFile& e : session.RomList()) {
      rows += "GBA\t" + e.FileFullPath + "\t" + std::to_string(e.RomSize) + "\n";
      files.push_back(e.FileFullPath);
    }
    ASSERT_GE(files.size(), filter.empty() ? 61u : 13u);

    std::vector<std::string> args = {"list", dir.str(), dir / "d1"};
    if (!filter.empty()) args.insert(args.begin() + 1, {"--filter", filter});
    auto r = Cli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, rows) << filter;

    args.insert(args.begin() + 1, "--json");
    r = Cli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> jsonFiles;
    for (const auto& row : nlohmann::json::parse(r.out)) jsonFiles.push_back(row.at("file"));
    EXPECT_EQ(jsonFiles, files) << filter;
  }
}

TEST(CliScripts, ListTellsImagesOfOneNameInDifferentArchivesApart) {
  test::TempDir dir;
  WriteGba(dir / "pack/Zipped Game.gba", 8192, 100);
  fs::create_directories(dir / "roms");
  for (const char* set : {"one", "two", "three"}) {
    test::WriteBytes(
        dir / ("roms/" + std::string(set) + ".zip"),
        test::BuildZip({{"Zipped Game.gba", test::ReadBytes(dir / "pack/Zipped Game.gba")}}));
  }
  const auto r = Cli({"list", dir / "roms"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The type has no padding; the path names the archive and the entry, as verify does.
  EXPECT_THAT(r.OutLines(), UnorderedElementsAre(
                                "(GBA)\t" + (dir / "roms/one.zip") + " [Zipped Game.gba]\t8192",
                                "(GBA)\t" + (dir / "roms/two.zip") + " [Zipped Game.gba]\t8192",
                                "(GBA)\t" + (dir / "roms/three.zip") + " [Zipped Game.gba]\t8192"));
  EXPECT_EQ(Cli({"list", "--human", "--json", dir / "roms"}).exitCode, 2);
  EXPECT_EQ(Cli({"trim", "--human", dir / "roms"}).exitCode, 2);
}

TEST(CliScripts, ListAsJson) {
  test::TempDir dir;
  WriteGba(dir / "roms/a.gba", 4096, 100);
  WriteGba(dir / "pack/inner.gba", 8192, 100);
  test::WriteBytes(dir / "pack/notes.txt", {'x'});
  test::WriteBytes(dir / "roms/set.zip",
                   test::BuildZip({{"inner.gba", test::ReadBytes(dir / "pack/inner.gba")},
                                   {"notes.txt", test::ReadBytes(dir / "pack/notes.txt")}}));

  auto r = Cli({"list", "--json", dir / "roms"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json rows = nlohmann::json::parse(r.out);
  ASSERT_TRUE(rows.is_array());
  std::vector<std::string> dumped;
  for (const auto& row : rows) dumped.push_back(row.dump());
  EXPECT_THAT(dumped, UnorderedElementsAre(nlohmann::json{{"type", "GBA"},
                                                          {"file", dir / "roms/a.gba"},
                                                          {"entry", nullptr},
                                                          {"size", 4096}}
                                               .dump(),
                                           nlohmann::json{{"type", "(GBA)"},
                                                          {"file", dir / "roms/set.zip"},
                                                          {"entry", "inner.gba"},
                                                          {"size", 8192}}
                                               .dump()));
  // Keys in a fixed order, so that a reader by eye finds them where it expects.
  EXPECT_THAT(r.out, HasSubstr(R"({"type":"GBA","file":)"));

  r = Cli({"list", "--json", "--filter", "nothing like it", dir / "roms"});
  EXPECT_EQ(r.out, "[]\n");

  // RAR and 7z entries are named by their path inside the archive: two of one name differ.
  WriteGba(dir / "stage/a/x.gba", 4096, 100);
  WriteGba(dir / "stage/b/x.gba", 8192, 100);
  test::WriteBytes(dir / "sets/dups.7z",
                   test::Build7z({test::ArchiveFile::Folder("a"),
                                  {"a/x.gba", test::ReadBytes(dir / "stage/a/x.gba")},
                                  test::ArchiveFile::Folder("b"),
                                  {"b/x.gba", test::ReadBytes(dir / "stage/b/x.gba")}}));
  r = Cli({"list", "--json", dir / "sets"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> entries;
  for (const auto& row : nlohmann::json::parse(r.out)) entries.push_back(row.at("entry"));
  EXPECT_THAT(entries, UnorderedElementsAre("a/x.gba", "b/x.gba"));
}

// A file name that is not UTF-8 is given exactly: each byte that is no part of a UTF-8 character
// as the lone surrogate U+DC00 + byte, as Python's "surrogateescape" reads it. Two names that
// differ only there never share one "file" value. Controls, C1 controls and U+2028 are escaped.
TEST(CliScripts, JsonGivesEveryNameExactly) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16: a name that is not UTF-8, or holds '\"' or '\\', "
                  "cannot be made there";
#endif
  test::TempDir dir;
  WriteGba(dir / "odd/caf\xE9.gba", 4096, 100);
  WriteGba(dir / "odd/caf\xE8.gba", 4096, 100);
  WriteGba(dir / "odd/\xC3\xA9t\xC3.gba", 4096, 100);
  WriteGba(dir / "odd/x\x1B\xC2\x9B\xE2\x80\xA8\"\\.gba", 4096, 100);
  const auto r = Cli({"list", "--json", dir / "odd"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string folder = dir / "odd/";
  for (const char* name : {"caf\\udce9.gba", "caf\\udce8.gba", "\xC3\xA9t\\udcc3.gba",
                           "x\\u001b\\u009b\\u2028\\\"\\\\.gba"}) {
    EXPECT_THAT(r.out, HasSubstr("\"file\":\"" + folder + name + '"')) << name;
  }
  EXPECT_THAT(r.out, Not(HasSubstr("\xEF\xBF\xBD")));

  // The rows escape the C1 control and the line separator as the log does.
  EXPECT_THAT(Cli({"list", dir / "odd"}).OutLines(),
              Contains("GBA\t" + folder + "x\\x1B\\u009B\\u2028\"\\.gba\t4096"));
}

TEST(CliScripts, MissingPathIsAnErrorAndTheOthersAreStillDone) {
  test::TempDir dir;
  WriteGba(dir / "a.gba", 4096, 100);
  const std::string missing = dir / "gone";

  auto r = Cli({"trim", missing, dir / "a.gba"});
  EXPECT_EQ(r.exitCode, 1);
  auto lines = r.OutLines();
  ASSERT_GE(lines.size(), 4u) << r.out;
  EXPECT_THAT(
      std::vector<std::string>(lines.begin(), lines.begin() + 4),
      ElementsAre("ERROR: No such file or folder: " + missing, "Files dragged Scan Finished.",
                  "0 roms found", "Files dragged Scan Finished."));
  EXPECT_THAT(lines, Contains("Trimmed 3.90 KB: a.gba"));
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 100u);
  EXPECT_THAT(r.err, IsEmpty());

  // Data commands say it on standard error; a relative PATH is shown as given.
  WriteGba(dir / "b.gba", 4096, 100);
  r = test::RunProcessIn(dir.str(), CW_CLI_PATH, {"list", "nope", "b.gba"}, {"LC_ALL=C"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "GBA\t" + (dir / "b.gba") + "\t4096\n");
  EXPECT_THAT(r.ErrLines(), Contains("ERROR: No such file or folder: nope"));
}

// A FIFO, a socket or a device is no image: an error line and exit status 1, never read.
TEST(CliScripts, PathThatIsNeitherFileNorFolderIsAnError) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs, no sockets in folders and no /dev/null";
#else
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.nds").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir / "sock.gba";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  for (const std::string& path : {dir / "pipe.nds", socketPath, std::string("/dev/null")}) {
    auto r = Cli({"trim", path});
    EXPECT_EQ(r.exitCode, 1) << path;
    EXPECT_THAT(r.OutLines(), Contains("ERROR: Not a file or folder: " + path));
    r = Cli({"list", path});
    EXPECT_EQ(r.exitCode, 1) << path;
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.ErrLines(), Contains("ERROR: Not a file or folder: " + path));
  }
  ::close(sock);
#endif
}

TEST(CliScripts, MissingOutputFolderStopsBeforeAnything) {
  test::TempDir dir;
  WriteGba(dir / "a.gba", 4096, 100);
  WriteGba(dir / "b.gba", 4096, 100);
  test::WriteBytes(dir / "file", {'x'});
  for (const std::string& out : {dir / "none", dir / "file"}) {
    const auto r = Cli({"trim", "--output", out, dir / "a.gba", dir / "b.gba"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "Output folder doesn't exist: " + out + "\n");
    EXPECT_THAT(r.out, IsEmpty());
  }
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 4096u);
  EXPECT_FALSE(fs::exists(dir / "none"));
}

TEST(CliScripts, StandardOutputThatCannotBeWritten) {
  test::TempDir dir;
  WriteGba(dir / "a.gba", 4096, 100);
#ifndef _WIN32  // Windows has neither /dev/full nor SIGPIPE
  const std::string cli = CW_CLI_PATH;
  for (const std::string& command :
       {"list '" + dir.str() + "'", std::string("--help"), "trim --dry-run '" + dir.str() + "'"}) {
    const auto r =
        test::RunProcess("/bin/sh", {"-c", "exec '" + cli + "' " + command + " >/dev/full"});
    EXPECT_EQ(r.exitCode, 1) << command;
    EXPECT_THAT(r.err, HasSubstr("cartwhittler-cli: cannot write to standard output: No space "
                                 "left on device"))
        << command;
  }

  // A reader that went away: the default SIGPIPE ends a data command without a word ...
  auto r = CliIntoClosedPipe({"list", dir.str()}, false);
  EXPECT_EQ(r.exitCode, 128 + SIGPIPE);
  EXPECT_THAT(r.err, Not(HasSubstr("cannot write")));
#else
  test::ProcessResult r;
#endif
  // ... and where the parent ignores SIGPIPE, the failed write is reported.
  r = CliIntoClosedPipe({"list", dir.str()}, true);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("cannot write to standard output: Broken pipe"));

  // A trim run whose log cannot be written stops as Ctrl-C would stop it: nothing is trimmed
  // without its log line.
  r = CliIntoClosedPipe({"trim", dir.str()}, false);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("cannot write to standard output: Broken pipe"));
  EXPECT_EQ(fs::file_size(dir / "a.gba"), 4096u);
}

TEST(CliScripts, RomListFromTheDataFolders) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no list of data folders like XDG_DATA_DIRS to search";
#endif
  test::TempDir data;
  const auto saveList = [&](const std::string& folder, const std::string& version) {
    const std::string list = "<dat><configuration><datVersion>" + version +
                             "</datVersion></configuration>"
                             "<game><imageNumber>5</imageNumber><title>Saved In " +
                             folder + "</title></game></dat>";
    test::WriteBytes(data / (folder + "/cartwhittler/ADVANsCEne_NDScrc.xml"),
                     {list.begin(), list.end()});
  };
  const std::vector<std::string> env{"LC_ALL=C", "XDG_DATA_HOME=" + (data / "user"),
                                     "XDG_DATA_DIRS=" + (data / "local") + ":" + (data / "sys")};

  // A list shipped by a package in a system folder serves ...
  saveList("sys", "76");
  auto r = test::RunProcess(CW_CLI_PATH, {"romdb"}, env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // ... and romdb writes only the rows on standard output.
  EXPECT_THAT(r.OutLines(), ElementsAre("0005\tSaved In sys\t0 Bytes\t\t\t\t\t\t"));
  EXPECT_THAT(r.ErrLines(), ElementsAre("RomsDB: 1 roms.", "Rom list by ADVANsCEne ver. 76"));
  // An earlier system folder, then the user's own folder, take its place.
  saveList("local", "77");
  r = test::RunProcess(CW_CLI_PATH, {"romdb"}, env);
  EXPECT_THAT(r.ErrLines(), Contains("Rom list by ADVANsCEne ver. 77"));
  saveList("user", "78");
  r = test::RunProcess(CW_CLI_PATH, {"romdb"}, env);
  EXPECT_THAT(r.ErrLines(), Contains("Rom list by ADVANsCEne ver. 78"));

  // --help names the folders as they are here, in that order, beside the program last.
  r = test::RunProcess(CW_CLI_PATH, {"--help"}, env);
  const std::string program = fs::path(CW_CLI_PATH).parent_path().string();
  EXPECT_THAT(r.out, HasSubstr("\n  " + (data / "user/cartwhittler/") + "\n  " +
                               (data / "local/cartwhittler/") + "\n  " +
                               (data / "sys/cartwhittler/") + "\n  " + program + "/\n"));
}

}  // namespace
}  // namespace cw
