// The archive layer end to end: scans and trim runs of a session over ZIP, RAR and 7z archives.
#include "archive/archive_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archive_builders.h"
#include "core/base/text_util.h"
#include "core/catalogue/rom_catalogue.h"
#include "core/run/rom_session.h"
#include "fake_host.h"
#include "system_calls.h"
#include "temp_dir.h"
#include "text_match.h"

namespace cw {
namespace {

using test::Bytes;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

constexpr std::size_t kMiB = 1 << 20;

// A GBA image: 2 MiB of data, then 4 MiB of 0xFF filler.
Bytes GbaImage() {
  Bytes b = test::NoiseBytes(2 * kMiB);
  b.back() = 0;
  b.resize(6 * kMiB, 0xFF);
  return b;
}

enum class Kind { Zip, Rar, SevenZip };

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif
// Only the 7z tool writes an encrypted 7z archive (libarchive does not), and Windows has none here.
constexpr const char* kNoEncrypted7z = "no writer of encrypted 7z archives on Windows";

class ArchiveManagerTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(in);
    std::filesystem::create_directories(out);
    session.SetArchiveHandler(&manager);
    session.AppSettings().ScanInsideZips = true;
    session.AppSettings().FolderMode = FolderMode::OutputFolder;
    session.AppSettings().WriteFolder = test::JoinPath(out, "");
    session.AppSettings().SkipExistingRomss = false;
  }

  // An archive of the parameter's kind holding `files` (path inside the archive, content).
  std::string Make(const std::string& stem, const std::vector<std::pair<std::string, Bytes>>& files,
                   bool encrypted = false) {
    switch (GetParam()) {
      case Kind::Zip: {
        std::vector<test::ZipItem> items;
        for (const auto& [name, data] : files) {
          items.emplace_back(name, data, 8, encrypted ? 1 : 0);
        }
        return Write(stem + ".zip", test::BuildZip(items));
      }
      case Kind::Rar: {
        std::vector<test::RarItem> items;
        for (const auto& [name, data] : files) {
          items.emplace_back(name, data, 3, 0100644, encrypted);
        }
        return Write(stem + ".rar", test::BuildStoredRar(items));
      }
      case Kind::SevenZip:
        break;
    }
    if (!encrypted) {
      std::vector<test::ArchiveFile> items;
      for (const auto& [name, data] : files) items.emplace_back(name, data);
      return Write(stem + ".7z", test::Build7z(items));
    }
    // libarchive writes no encrypted 7z archive: the 7z tool makes it from files in a staging
    // folder, with their paths as given.
    const std::string staging = stage + "/" + stem;
    std::string list;
    for (const auto& [name, data] : files) {
      test::WriteBytes(staging + "/" + name, data);
      list += " " + test::Quote(name);
    }
    const std::string archive = test::JoinPath(in, stem + ".7z");
    std::filesystem::remove(archive);
    EXPECT_EQ(test::Run("cd " + test::Quote(staging) + " && 7z a -bd -spf -psecret " +
                        test::Quote(archive) + list),
              0);
    return archive;
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = test::JoinPath(in, name);
    test::WriteBytes(path, bytes);
    return path;
  }
  std::vector<std::string> ListedNames() {
    std::vector<std::string> names;
    for (const RomFile& e : session.RomList()) names.push_back(e.FileName);
    return names;
  }
  // Every file under the test's folder, outside the input and staging folders.
  std::vector<std::string> FilesWritten() {
    std::vector<std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(dir.path());
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      if (it->path() == std::filesystem::path(in) || it->path() == std::filesystem::path(stage)) {
        it.disable_recursion_pending();
        continue;
      }
      if (!it->is_directory()) {
        files.push_back(std::filesystem::relative(it->path(), dir.path()).generic_string());
      }
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  test::TempDir dir;
  const std::string in = dir / "in";
  const std::string out = dir / "out";
  const std::string stage = dir / "stage";
  test::FakeHost host;
  RomSession session{host};
  ArchiveManager manager;
};

TEST_P(ArchiveManagerTest, ScanListsTheImageEntriesWithTheirSizes) {
  const std::string archive = Make("set", {{"game.NDS", Bytes(1000, 1)},
                                           {"sub/b.gba", Bytes(2000, 2)},
                                           {"a.nd", Bytes(10, 3)},
                                           {"x.zip", Bytes(10, 4)},
                                           {".nds", Bytes(10, 5)}});
  session.ScanFolder(in);
  const std::vector<std::string> expected[] = {
      {"game.NDS", "sub/b.gba"},       // ZIP: whole names; ".nds" is too short
      {"game.NDS", "b.gba", ".nds"},   // RAR: names without folders
      {"game.NDS", "b.gba", ".nds"}};  // 7z: the same
  const auto& names = expected[static_cast<int>(GetParam())];
  if (GetParam() == Kind::SevenZip) {
    EXPECT_THAT(ListedNames(), UnorderedElementsAreArray(names));  // 7z orders items itself
  } else {
    EXPECT_THAT(ListedNames(), ElementsAreArray(names));
  }
  const RomFile& b = *std::find_if(session.RomList().begin(), session.RomList().end(),
                                   [](const RomFile& e) { return e.RomType == RomTypes::romGBA; });
  EXPECT_EQ(b.RomSize, 2000);
  EXPECT_TRUE(b.IsPacked);
  EXPECT_EQ(b.PackedFile, archive);
  EXPECT_EQ(b.RomType, RomTypes::romGBA);
  EXPECT_THAT(host.log, IsEmpty());
}

TEST_P(ArchiveManagerTest, TrimUnpacksReplacingAnOldFileAndTrims) {
  const Bytes image = GbaImage();
  const std::string archive = Make("big", {{"roms/big.gba", image}});
  const Bytes archiveBytes = test::ReadBytes(archive);
  session.ScanFolder(in);
  ASSERT_EQ(session.RomList().size(), 1u);
  const std::string name = session.RomList()[0].FileName;
  EXPECT_EQ(name, GetParam() == Kind::Zip ? "roms/big.gba" : "big.gba");
  test::WriteBytes(test::JoinPath(out, name), Bytes(100, 7));  // an old result is replaced

  int pumpsAtStart = 0;
  host.onPump = [&](int n) {
    if (pumpsAtStart == 0) pumpsAtStart = n;
  };
  const int singleUpdatesBefore = host.singleUpdates;
  session.TrimRun();

  EXPECT_THAT(host.log, Contains("Trimmed 4.00 MB: " + name));
  EXPECT_EQ(session.counters().ErrorsCount, 0u);
  EXPECT_EQ(test::ReadBytes(test::JoinPath(out, name)),
            Bytes(image.begin(), image.begin() + 2 * kMiB));
  // The list keeps the entry as found (the archive's), with what the run told of it.
  EXPECT_EQ(session.RomList()[0].PackedFile, archive);
  EXPECT_EQ(session.RomList()[0].Outcome.Kind, OutcomeKind::Trimmed);
  EXPECT_EQ(test::ReadBytes(archive), archiveBytes);
  EXPECT_THAT(FilesWritten(), ElementsAre("out/" + name));
  // The bar moved while unpacking, at most once per MiB, and ended full.
  // Not counting the start (2), the end (1) and, for 7z, the announced total (1).
  const int moves =
      host.singleUpdates - singleUpdatesBefore - (GetParam() == Kind::SevenZip ? 4 : 3);
  EXPECT_GE(moves, 1);
  EXPECT_LE(moves, 6);
  EXPECT_LE(host.pumps - pumpsAtStart, 6 + 1);  // + the GBA calculator's own
  EXPECT_EQ(host.singleMax, static_cast<std::int64_t>(image.size()));
  EXPECT_EQ(host.singlePos, host.singleMax);
}

TEST_P(ArchiveManagerTest, HostileNamesNeverWriteOutsideTheOutputFolder) {
  const Bytes image = GbaImage();
  std::vector<std::pair<std::string, Bytes>> files = {{"../evil.gba", image},
                                                      {stage + "/abs.gba", image}};
  if (GetParam() == Kind::Zip) {
    files.push_back({"C:drive.gba", image});
    files.push_back({"a\\b.gba", image});
    files.push_back({"sub/../../up.gba", image});
    files.push_back({std::string("nul\0.gba", 8), image});
  }
  Make("h", files);
  session.ScanFolder(in);
  session.TrimRun();

  if (GetParam() == Kind::Zip) {
    // Each refused with one line and one error; nothing unpacked.
    EXPECT_EQ(session.counters().ErrorsCount, 6u);
    for (const RomFile& e : session.RomList()) {
      // The log shows control characters in names escaped.
      EXPECT_THAT(host.log, Contains(test::RefusalLine(
                                "ERROR: Unsafe name in archive, not unpacked: " + e.PackedFile +
                                " [" + EscapeControlChars(e.FileName) + "]")));
    }
    EXPECT_THAT(FilesWritten(), IsEmpty());
  } else {
    // Listed and unpacked by their names without folders, inside the output folder.
    EXPECT_EQ(session.counters().ErrorsCount, 0u);
    EXPECT_THAT(FilesWritten(), ElementsAre("out/abs.gba", "out/evil.gba"));
  }
}

TEST_P(ArchiveManagerTest, EncryptedEntriesFailWithOneLineAndNoFile) {
  if (kWindows && GetParam() == Kind::SevenZip) GTEST_SKIP() << kNoEncrypted7z;
  const std::string archive = Make("locked", {{"secret.nds", Bytes(4096, 1)}}, true);
  session.ScanFolder(in);
  ASSERT_EQ(session.RomList().size(), 1u);
  session.TrimRun();
  const std::string lines[] = {"Zip error: " + archive + ": Cannot process this file: secret.nds ",
                               "Rar error: " + archive + ": Encrypted file: secret.nds",
                               "7zip Extraction Error: " + archive + " -> secret.nds"};
  EXPECT_THAT(host.log, Contains(lines[static_cast<int>(GetParam())]));
  EXPECT_THAT(host.log, Contains("Unpack failed: " + archive + " [secret.nds]"));
  EXPECT_EQ(session.counters().ErrorsCount, 1u);
  EXPECT_THAT(FilesWritten(), IsEmpty());
}

// A file already under the target's name is left as it was, and is not taken for the entry.
TEST_P(ArchiveManagerTest, FailedUnpackOverAnOlderFileIsReportedAndLeavesItAlone) {
  if (kWindows && GetParam() == Kind::SevenZip) GTEST_SKIP() << kNoEncrypted7z;
  const std::string archive = Make("locked", {{"secret.gba", GbaImage()}}, true);
  session.ScanFolder(in);
  ASSERT_EQ(session.RomList().size(), 1u);
  const Bytes older = GbaImage();
  test::WriteBytes(test::JoinPath(out, "secret.gba"), older);
  session.TrimRun();
  EXPECT_THAT(host.log, Contains("Unpack failed: " + archive + " [secret.gba]"));
  EXPECT_EQ(session.counters().ErrorsCount, 1u);
  EXPECT_TRUE(test::ReadBytes(test::JoinPath(out, "secret.gba")) == older);
  EXPECT_THAT(FilesWritten(), ElementsAre("out/secret.gba"));
}

TEST_P(ArchiveManagerTest, EntryGoneSinceTheScanIsReported) {
  const std::string archive = Make("gone", {{"first.gba", GbaImage()}});
  session.ScanFolder(in);
  Make("gone", {{"other.gba", Bytes(600, 1)}});
  session.TrimRun();
  std::vector<std::string> expected;
  if (GetParam() == Kind::Rar)
    expected.push_back("Rar Extraction Error: " + archive + " -> first.gba");
  if (GetParam() == Kind::SevenZip) {
    expected.push_back("7zip Extraction Error: " + archive + " -> first.gba");
  }
  expected.push_back("Unpack failed: " + archive + " [first.gba]");
  EXPECT_THAT(std::vector<std::string>(host.log.begin() + 3, host.log.end() - 3),
              ElementsAreArray(expected));
  EXPECT_EQ(session.counters().ErrorsCount, 1u);
}

// A stop request seen while an entry is unpacked ends the unpack: nothing is written, nothing is
// left, one line says so, and the run ends.
TEST_P(ArchiveManagerTest, StopWhileUnpackingWritesNothing) {
  const std::string archive = Make("big", {{"big.gba", GbaImage()}, {"next.gba", GbaImage()}});
  session.ScanFolder(in);
  ASSERT_EQ(session.RomList().size(), 2u);
  manager.SetPumpInterval(std::chrono::milliseconds(0));
  bool stopped = false;
  host.onPump = [&](int) {
    if (!stopped && !host.statusTexts.empty() &&
        host.statusTexts.back().rfind("Unpacking rom.. ", 0) == 0) {
      stopped = true;
      session.Stop();
    }
  };
  session.TrimRun();
  ASSERT_TRUE(stopped);
  const std::string first = session.RomList()[0].FileName;
  EXPECT_THAT(
      host.RunBody(),
      ElementsAre("Halt Requested. Stopping Operations...", "Operations Halted",
                  "ERROR: Unpack stopped, nothing written: " + archive + " [" + first + "]"));
  // A stop, not an error.
  EXPECT_EQ(session.counters().ErrorsCount, 0u);
  EXPECT_EQ(session.RomList()[0].Outcome.Kind, OutcomeKind::Stopped);
  EXPECT_THAT(FilesWritten(), IsEmpty());
}

// Beside the archive, a file that takes the entry's name while it is unpacked (another run
// unpacking the same entry, say) is never replaced: the entry is skipped as if it had been there.
TEST_P(ArchiveManagerTest, NameTakenWhileUnpackingBesideTheArchiveIsLeftAlone) {
  const std::string archive = Make("race", {{"race.gba", GbaImage()}});
  session.ScanFolder(in);
  ASSERT_EQ(session.RomList().size(), 1u);
  session.AppSettings().FolderMode = FolderMode::InPlace;
  manager.SetPumpInterval(std::chrono::milliseconds(0));
  const std::string target = test::JoinPath(in, "race.gba");
  const Bytes theirs(300, 9);
  host.onPump = [&](int) {
    if (!std::filesystem::exists(target) && !host.statusTexts.empty() &&
        host.statusTexts.back().rfind("Unpacking rom.. ", 0) == 0) {
      test::WriteBytes(target, theirs);
    }
  };
  session.TrimRun();
  EXPECT_THAT(host.RunBody(), ElementsAre("SKIP: File exists, not unpacked: " + target));
  EXPECT_EQ(session.counters().SkippedCount, 1u);
  EXPECT_EQ(session.counters().ErrorsCount, 0u);
  EXPECT_EQ(test::ReadBytes(target), theirs);
  EXPECT_THAT(FilesWritten(), IsEmpty());
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(in), std::filesystem::directory_iterator()),
      2);  // the archive and their file, no temporary file
}

// Two entries in different folders share a name: each is unpacked as itself, not the first twice.
TEST_P(ArchiveManagerTest, EntriesThatShareANameAreUnpackedEachAsItself) {
  Bytes first = GbaImage();
  Bytes second = GbaImage();
  second[0] = 0x55;
  second.resize(3 * kMiB, 0xFF);  // other content, other length
  // ZIP lists whole names, so two entries of one name must share the whole name.
  const bool zip = GetParam() == Kind::Zip;
  const std::string archive =
      Make("dups", {{zip ? "x.gba" : "a/x.gba", first}, {zip ? "x.gba" : "b/x.gba", second}});
  session.ScanFolder(in);
  ASSERT_EQ(session.RomList().size(), 2u);
  ASSERT_EQ(session.RomList()[0].FileName, "x.gba");
  ASSERT_EQ(session.RomList()[1].FileName, "x.gba");
  // 7z may order its items itself: the listing says which is which.
  const bool secondFirst = session.RomList()[0].RomSize == static_cast<std::int64_t>(second.size());
  session.AppSettings().ProcessOnlySelected = true;
  host.selectedRows = {1};
  session.TrimRun();
  EXPECT_THAT(host.RunBody(),
              ElementsAre(secondFirst ? "Trimmed 4.00 MB: x.gba" : "Trimmed 1.00 MB: x.gba"));
  const Bytes& expected = secondFirst ? first : second;
  EXPECT_EQ(test::ReadBytes(test::JoinPath(out, "x.gba")),
            Bytes(expected.begin(), expected.begin() + 2 * kMiB));
}

// Verify names an archived image by its path inside the archive: two entries of one name in
// different folders are told apart in every line, and each is read as itself.
TEST_P(ArchiveManagerTest, VerifyTellsEntriesOfOneNameApartByTheirFolders) {
  Bytes second = GbaImage();
  second[0] = 0x55;
  const std::string archive = Make("dups", {{"a/x.gba", GbaImage()}, {"b/x.gba", second}});
  session.ScanFolder(in);
  ASSERT_EQ(session.RomList().size(), 2u);
  std::vector<std::string> lines;
  std::set<std::uint32_t> crcs;
  session.VerifyRun(RomCatalogue(), [&](const VerifyResult& r) {
    lines.push_back(OutcomeLogLine(r.Entry->Outcome));
    crcs.insert(r.Outcome.Crc);
  });
  EXPECT_THAT(lines, UnorderedElementsAreArray({"Unknown: " + archive + " [a/x.gba]",
                                                "Unknown: " + archive + " [b/x.gba]"}));
  EXPECT_EQ(crcs.size(), 2u);
}

const char* const kKindNames[] = {"Zip", "Rar", "SevenZip"};

std::string KindName(const ::testing::TestParamInfo<Kind>& kind) {
  return kKindNames[static_cast<int>(kind.param)];
}

void PrintTo(Kind kind, std::ostream* os) {
  *os << kKindNames[static_cast<int>(kind)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveManagerTest,
                         ::testing::Values(Kind::Zip, Kind::Rar, Kind::SevenZip), KindName);

class ZipFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(in);
    session.SetArchiveHandler(&manager);
    session.AppSettings().ScanInsideZips = true;
  }
  test::TempDir dir;
  const std::string in = dir / "in";
  test::FakeHost host;
  RomSession session{host};
  ArchiveManager manager;
};

TEST_F(ZipFoldersTest, EntryInFoldersIsUnpackedIntoTheSameFoldersBesideTheArchive) {
  const Bytes image = GbaImage();
  const std::string archive = test::JoinPath(in, "set.zip");
  test::WriteBytes(archive, test::BuildZip({{"roms/deep/a.gba", image}}));
  session.ScanFolder(in);
  session.TrimRun();
  EXPECT_THAT(host.log, Contains("Trimmed 4.00 MB: roms/deep/a.gba"));
  EXPECT_EQ(std::filesystem::file_size(test::JoinPath(in, "roms/deep/a.gba")), 2 * kMiB);
}

// Names some tools write ("./" in front, doubled slashes) stay inside the folder and are unpacked.
TEST_F(ZipFoldersTest, DotAndEmptyFolderPartsAreHarmless) {
  const std::string archive = test::JoinPath(in, "set.zip");
  test::WriteBytes(archive,
                   test::BuildZip({{"./roms/a.gba", GbaImage()}, {"roms//b.gba", GbaImage()}}));
  session.ScanFolder(in);
  session.TrimRun();
  EXPECT_THAT(host.log, Contains("Trimmed 4.00 MB: ./roms/a.gba"));
  EXPECT_THAT(host.log, Contains("Trimmed 4.00 MB: roms//b.gba"));
  EXPECT_EQ(session.counters().ErrorsCount, 0u);
  EXPECT_EQ(std::filesystem::file_size(test::JoinPath(in, "roms/a.gba")), 2 * kMiB);
  EXPECT_EQ(std::filesystem::file_size(test::JoinPath(in, "roms/b.gba")), 2 * kMiB);
}

// Two unpacks of one run into the same new folders, at once: the one that finds a folder the
// other has just made takes it as found (and does not count it as its own to remove).
TEST_F(ZipFoldersTest, FoldersMadeAtOnceByTwoUnpacksAreTakenByBoth) {
  for (int round = 0; round < 50; ++round) {
    const std::string base = dir / ("round" + std::to_string(round));
    std::filesystem::create_directories(base);
    std::vector<std::string> made[2];
    std::string failed[2];
    std::vector<std::thread> unpacks;
    for (int k = 0; k < 2; ++k) {
      unpacks.emplace_back([&, k] {
        try {
          made[k] = CreateSubfolders(base, "set/deep/x" + std::to_string(k) + ".gba");
        } catch (const std::exception& e) {
          failed[k] = e.what();
        }
      });
    }
    for (std::thread& t : unpacks) t.join();
    EXPECT_EQ(failed[0] + failed[1], "") << "round " << round;
    EXPECT_EQ(made[0].size() + made[1].size(), 2u) << "round " << round;
    EXPECT_TRUE(std::filesystem::is_directory(base + "/set/deep"));
  }
}

// A run keeps the archive it unpacks from open from one entry to the next; once it ends, nothing
// holds the archive open (it may be moved, replaced or deleted).
TEST_F(ZipFoldersTest, NoArchiveIsHeldOpenOnceTheRunHasEnded) {
#ifdef _WIN32
  GTEST_SKIP() << "the open files are looked for in /proc";
#endif
  const std::string archive = test::JoinPath(in, "set.zip");
  test::WriteBytes(archive, test::BuildZip({{"roms/a.gba", GbaImage()},
                                            {"roms/b.gba", GbaImage()},
                                            {"roms/c.gba", GbaImage()}}));
  const auto heldOpen = [&] {
    int held = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (std::filesystem::read_symlink(fd.path(), error) == archive) ++held;
    }
    return held;
  };
  session.ScanFolder(in);
  RomCatalogue catalogue;
  for (const bool quick : {true, false}) {
    session.VerifyRun(
        catalogue, [](const VerifyResult&) {}, quick);
    EXPECT_EQ(heldOpen(), 0) << (quick ? "quick verify" : "verify");
  }
  session.TrimRun();
  EXPECT_EQ(session.counters().ErrorsCount, 0u);
  EXPECT_EQ(heldOpen(), 0) << "trim";
}

TEST_F(ZipFoldersTest, FolderThatIsALinkIsNotFollowed) {
  const std::string elsewhere = dir / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  CW_MAKE_LINK_OR_SKIP(
      std::filesystem::create_directory_symlink(elsewhere, test::JoinPath(in, "roms")));
  const std::string archive = test::JoinPath(in, "set.zip");
  test::WriteBytes(archive, test::BuildZip({{"roms/a.gba", GbaImage()}}));
  session.ScanFolder(in);
  session.TrimRun();
  EXPECT_THAT(host.log, Contains("Zip error: " + archive + ": " + test::JoinPath(in, "roms") +
                                 ": Not a directory"));
  EXPECT_THAT(host.log, Contains("Unpack failed: " + archive + " [roms/a.gba]"));
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(ZipFoldersTest, FoldersMadeForAFailedUnpackAreRemovedAgain) {
  const std::string archive = test::JoinPath(in, "set.zip");
  test::WriteBytes(archive, test::BuildZip({{"new/deeper/a.gba", GbaImage(), 8, 1}}));
  session.ScanFolder(in);
  session.TrimRun();
  EXPECT_FALSE(std::filesystem::exists(test::JoinPath(in, "new")));
  EXPECT_EQ(session.counters().ErrorsCount, 1u);
}

TEST_F(ZipFoldersTest, ArchivesThatCannotBeReadAddNothing) {
  const std::string rar = test::JoinPath(in, "bad.rar");
  test::WriteBytes(rar, Bytes(300, 'x'));
  test::WriteBytes(test::JoinPath(in, "bad.zip"), Bytes(300, 'x'));
  test::WriteBytes(test::JoinPath(in, "bad.7z"), Bytes(300, 'x'));
  session.ScanFolder(in);
#ifndef _WIN32  // Windows has no FIFOs
  // Pipes (a scan skips them, a drop does not) are not opened, which would wait for a writer.
  for (const char* name : {"pipe.zip", "pipe.7z"}) {
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
    session.AddRom(dir / name, 0);
  }
#endif
  EXPECT_THAT(session.RomList(), IsEmpty());
  // Only the RAR access reports it, naming the archive once.
  EXPECT_THAT(host.log, ElementsAre("Rar error: " + rar + " is not RAR archive"));
}

}  // namespace
}  // namespace cw
