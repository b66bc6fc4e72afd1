// What the archive layer says when it cannot or must not unpack: damaged data, 7z archives whose
// headers cannot be read, and RAR volume sets, which it reads as one archive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/archive_manager.h"
#include "archive/rar_access.h"
#include "archive_builders.h"
#include "core/run/archive_steps.h"
#include "core/run/rom_session.h"
#include "fake_host.h"
#include "fixtures.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::Bytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

std::string Fixture(const std::string& name) {
  return std::string(CW_FIXTURES_DIR) + "/" + name;
}

class ArchiveRefusalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(in);
    std::filesystem::create_directories(out);
    session.SetArchiveHandler(&manager);
    session.AppSettings().ScanInsideZips = true;
    session.AppSettings().FolderMode = FolderMode::OutputFolder;
    session.AppSettings().WriteFolder = out + "/";
  }

  test::TempDir dir;
  const std::string in = dir / "in";
  const std::string out = dir / "out";
  test::FakeHost host;
  RomSession session{host};
  ArchiveManager manager;
};

// Data that fails its CRC-32 is removed, logged as a damaged entry and counted once; the trim run
// adds no line of its own.
TEST_F(ArchiveRefusalTest, DamagedEntriesAreLoggedOnceAndLeaveNothing) {
  const Bytes image = test::NoiseBytes(70000, 11);
  Bytes damaged = image;
  damaged[1234] ^= 0x40;
  test::ZipItem stored{"stored.gba", image, 0};
  stored.packed = damaged;
  test::ZipItem deflated{"deflated.gba", image, 8};
  deflated.packed = test::RawDeflate(damaged);
  test::WriteBytes(in + "/set.zip", test::BuildZip({stored, deflated}));
  Bytes rar = test::BuildStoredRar({{"rar.gba", image}});
  rar[rar.size() - 2000] ^= 0x40;  // inside the stored data
  test::WriteBytes(in + "/set.rar", rar);
  Bytes rar5 = test::BuildStoredRar5({{"rar5.gba", image}});
  rar5[rar5.size() - 2000] ^= 0x40;
  test::WriteBytes(in + "/set5.rar", rar5);

  // A 7z archive with its data stored, one byte of it changed.
  Bytes seven = test::Build7z({{"seven.gba", image}}, true);
  seven[32 + 5000] ^= 0x40;  // the data follows the 32-byte signature header
  test::WriteBytes(in + "/set.7z", seven);

  session.ScanFolder(in);
  ASSERT_THAT(session.RomList(), SizeIs(5));
  session.TrimRun();
  EXPECT_THAT(
      host.RunBody(),
      UnorderedElementsAre(
          "ERROR: Damaged entry in archive, not unpacked: " + test::JoinPath(in, "set.rar") +
              " [rar.gba]",
          "ERROR: Damaged entry in archive, not unpacked: " + test::JoinPath(in, "set5.rar") +
              " [rar5.gba]",
          "ERROR: Damaged entry in archive, not unpacked: " + test::JoinPath(in, "set.7z") +
              " [seven.gba]",
          "ERROR: Damaged entry in archive, not unpacked: " + test::JoinPath(in, "set.zip") +
              " [stored.gba]",
          "ERROR: Damaged entry in archive, not unpacked: " + test::JoinPath(in, "set.zip") +
              " [deflated.gba]"));
  EXPECT_EQ(session.counters().ErrorsCount, 5u);
  EXPECT_THAT(test::FolderNames(out), IsEmpty());
}

// Data shorter than its archive lists is a damaged entry, whatever CRC it carries: never trimmed
// with the gap taken for filler.
TEST_F(ArchiveRefusalTest, EntriesShorterThanListedAreDamagedAndNeverTrimmed) {
  Bytes image = test::NoiseBytes(40000, 13);
  image.resize(70000, 0xFF);
  // The headers list the whole image, the data stops before its filler; the CRC-32 recorded is
  // that of the data there is.
  const Bytes data(image.begin(), image.begin() + 40000);
  test::RarItem rar4{"rar4.gba", data};
  rar4.recordedSize = 70000;
  test::WriteBytes(in + "/set4.rar", test::BuildStoredRar({rar4}));
  test::WriteBytes(in + "/set5.rar",
                   test::BuildStoredRar5Items(
                       {{"rar5.gba", data, true, 70000}, {"nocrc.gba", data, false, 70000}}));
  test::WriteBytes(in + "/set.zip",
                   test::BuildZip({{"deflated.gba", data, 8, 0, 0x20, false, 70000},
                                   {"stored.gba", data, 0, 0, 0x20, false, 70000}}));
  session.ScanFolder(in);
  ASSERT_THAT(session.RomList(), SizeIs(5));
  session.TrimRun();
  EXPECT_THAT(
      host.RunBody(),
      UnorderedElementsAre(
          "ERROR: Damaged entry in archive, not unpacked: " + test::JoinPath(in, "set4.rar") +
              " [rar4.gba]",
          "ERROR: Damaged entry in archive, not unpacked: " + test::JoinPath(in, "set5.rar") +
              " [rar5.gba]",
          "ERROR: Damaged entry in archive, not unpacked: " + test::JoinPath(in, "set5.rar") +
              " [nocrc.gba]",
          "ERROR: Damaged entry in archive, not unpacked: " + test::JoinPath(in, "set.zip") +
              " [deflated.gba]",
          "ERROR: Damaged entry in archive, not unpacked: " + test::JoinPath(in, "set.zip") +
              " [stored.gba]"));
  EXPECT_EQ(session.counters().ErrorsCount, 5u);
  EXPECT_THAT(test::FolderNames(out), IsEmpty());
}

// Real archives whose data comes up short: a RAR volume set without its last volume (or with only
// its first), and 7z data that cannot be decoded. (The fixtures are read in place, through links.)
TEST_F(ArchiveRefusalTest, ArchivesCutShortGiveADamagedEntry) {
  CW_SKIP_WITHOUT_FIXTURES();
  const struct {
    const char* what;
    PackTypes kind;
    std::vector<std::pair<std::string, std::string>> links;  // name in `in`, fixture
    std::string entry;
    std::int64_t index, size;
  } cases[] = {
      {"RAR5 set without its last volume",
       PackTypes::packRAR,
       {{"v5.part1.rar", "rar/rar5-vols.part1.rar"}, {"v5.part2.rar", "rar/rar5-vols.part2.rar"}},
       "bigfile.txt",
       0,
       205000},
      {"RAR5 first volume alone",
       PackTypes::packRAR,
       {{"solo.part1.rar", "rar/rar5-vols.part1.rar"}},
       "bigfile.txt",
       0,
       205000},
      {"RAR 3 set without its last volume",
       PackTypes::packRAR,
       {{"v3.part1.rar", "rar/rar3-vols.part1.rar"}, {"v3.part2.rar", "rar/rar3-vols.part2.rar"}},
       "bigfile.txt",
       0,
       205000},
      {"7z data that cannot be decoded",
       PackTypes::pack7Zip,
       {{"bad.7z", "7z/data_corrupted.7z"}},
       "py7zr",
       1,
       111},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(in);
    std::filesystem::create_directories(in);
    for (const auto& [name, fixture] : c.links) {
#ifdef _WIN32  // links need a privilege there: a copy serves as well
      std::filesystem::copy_file(Fixture(fixture), in + "/" + name);
      // The fixtures are read-only, and Windows removes no read-only file: the copy may go.
      std::filesystem::permissions(in + "/" + name, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
#else
      std::filesystem::create_symlink(Fixture(fixture), in + "/" + name);
#endif
    }
    const std::string archive = in + "/" + c.links[0].first;
    UnpackRequest request;
    request.kind = c.kind;
    request.archivePath = archive;
    request.entryName = c.entry;
    request.entryIndex = c.index;
    request.destFolder = out + "/";
    request.entrySize = c.size;
    SessionUnpackObserver observer(session);
    const UnpackResult result = manager.ExtractRom(request, observer);
    EXPECT_EQ(result.status, UnpackResult::Status::Failed);
    EXPECT_EQ(result.failure, ArchiveFailure::Damaged);
    EXPECT_THAT(test::FolderNames(out), IsEmpty());
  }
}

// A 7z archive whose headers cannot be read (encrypted, cut off) says so in one line naming it;
// a file that is no 7z archive at all stays silent.
TEST_F(ArchiveRefusalTest, SevenZipArchivesWithUnreadableHeadersSayWhy) {
  CW_SKIP_WITHOUT_FIXTURES();
  const Bytes bytes = test::Build7z({{"a.nds", test::NoiseBytes(100000, 12)}});
  test::WriteBytes(in + "/cut.7z", Bytes(bytes.begin(), bytes.end() - 40));
  test::WriteBytes(in + "/locked.7z", test::ReadBytes(Fixture("7z/filename_encryption.7z")));
  test::WriteBytes(in + "/text.7z", Bytes(300, 'x'));

  for (const char* name : {"cut.7z", "locked.7z", "text.7z"}) {
    SCOPED_TRACE(name);
    host.log.clear();
    session.AddRom(in + "/" + name, 0);
    if (std::string(name) == "text.7z") {
      EXPECT_THAT(host.log, IsEmpty());
      continue;
    }
    const std::string lead = "ERROR: Cannot read archive: " + in + "/" + name + ": ";
    ASSERT_THAT(host.log, ElementsAre(StartsWith(lead)));
    EXPECT_GT(host.log[0].size(), lead.size());  // a reason follows
  }
  EXPECT_THAT(session.RomList(), IsEmpty());
}

// A volume set is one archive: listed from its first volume (the later ones add nothing, named
// either way), unpacked through all of them.
TEST_F(ArchiveRefusalTest, RarVolumeSetsAreReadThroughAllTheirVolumes) {
  CW_SKIP_WITHOUT_FIXTURES();
  const struct {
    const char* fixture;
    std::vector<std::string> names;  // the copies' names, first volume first
  } cases[] = {
      {"rar3-vols", {"v3.part1.rar", "v3.part2.rar", "v3.part3.rar"}},
      {"rar5-vols", {"v5.part1.rar", "v5.part2.rar", "v5.part3.rar"}},
      {"rar3-vols", {"old.rar", "old.r00", "old.r01"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names[0]);
    std::filesystem::remove_all(in);
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    for (std::size_t part = 0; part < c.names.size(); ++part) {
      test::WriteBytes(in + "/" + c.names[part],
                       test::ReadBytes(Fixture("rar/" + std::string(c.fixture) + ".part" +
                                               std::to_string(part + 1) + ".rar")));
    }
    const std::string first = in + "/" + c.names[0];
    std::vector<std::string> names;
    fSizesArray sizes;
    RarListFiles(first, names, sizes, false);
    EXPECT_THAT(names, ElementsAre("vols/bigfile.txt", "vols/smallfile.txt"));
    EXPECT_THAT(sizes, ElementsAre(205000, 2050));
    // The first entry runs through every volume, the second lies in the last one.
    ASSERT_TRUE(RarExtractFile(first, "bigfile.txt", out, ""));
    ASSERT_TRUE(RarExtractFile(first, "smallfile.txt", out, "", {}, 1));
    EXPECT_EQ(std::filesystem::file_size(out + "/bigfile.txt"), 205000u);
    EXPECT_EQ(std::filesystem::file_size(out + "/smallfile.txt"), 2050u);

    // Scanning every volume: the later ones say nothing and add nothing.
    for (std::size_t part = 0; part < c.names.size(); ++part) {
      const ArchiveListing listing =
          manager.ScanArchive(PackTypes::packRAR, in + "/" + c.names[part]);
      EXPECT_EQ(listing.failure, ArchiveFailure::None);
      EXPECT_THAT(listing.entries, SizeIs(part == 0 ? 2 : 0));
    }

    // The entry's data is stored: one damaged byte in the middle volume is found by the whole
    // entry's CRC, which its last part records, and nothing is written. The entry in the last
    // volume is unharmed.
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    test::Bytes middle = test::ReadBytes(in + "/" + c.names[1]);
    middle[middle.size() / 2] ^= 0x55;
    test::WriteBytes(in + "/" + c.names[1], middle);
    EXPECT_THROW(RarExtractFile(first, "bigfile.txt", out, ""), RarDamagedEntry);
    EXPECT_TRUE(RarExtractFile(first, "smallfile.txt", out, "", {}, 1));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(out)) {
      left.push_back(e.path().filename().string());
    }
    EXPECT_THAT(left, ElementsAre("smallfile.txt"));
  }
}

}  // namespace
}  // namespace cw
