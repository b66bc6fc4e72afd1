// What an unpack gives back, and the line the run makes of it: each kind of result, produced by a
// real archive, logged by the run's step (and counted as an error where it says so).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/archive_manager.h"
#include "archive_builders.h"
#include "core/run/archive_steps.h"
#include "core/run/rom_session.h"
#include "fake_host.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::Bytes;
using ::testing::ElementsAreArray;
using Status = UnpackResult::Status;

// `text` with each '@' replaced by `archive`.
std::string WithArchive(const std::string& text, const std::string& archive) {
  // Built one character at a time, so inserted text is never scanned again and a path holding '@'
  // itself cannot expand twice. The missing-archive line has two '@' and gets the path at both
  // places.
  std::string out;
  for (const char c : text) {
    if (c == '@') {
      out += archive;
    } else {
      out += c;
    }
  }
  return out;
}

// Writes the same small archives into a fresh temporary folder before each test. Entry counts and
// sizes set up here are repeated as literals in the tests, so change both together.
class UnpackResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(in);
    // The good entries hold this image. Its 5000 bytes are what the unpack test sets as RomSize
    // and expects as the size of the written file.
    const Bytes image = test::NoiseBytes(5000, 21);
    Bytes damaged = image;
    // One flipped bit leaves the length at 5000, so a size check alone cannot notice the damage.
    damaged[100] ^= 0x01;
    test::ZipItem bad{"bad.gba", image, 0};
    // Replaces only the bytes put in the archive. The recorded CRC-32 stays that of `image`, and
    // that mismatch makes the entry damaged.
    bad.packed = damaged;
    test::WriteBytes(
        in + "/set.zip",
        test::BuildZip({{"good.gba", image}, bad, {"secret.nds", Bytes(4096, 1), 8, 1}}));
    Bytes rar = test::BuildStoredRar({{"good.gba", image}, {"bad.gba", image}});
    // Counting from the end avoids knowing the header sizes: the last entry's data is 5000 bytes,
    // so 3000 back lands in it as long as less than 3000 bytes follow the data.
    rar[rar.size() - 3000] ^= 0x01;  // inside the second entry's stored data
    test::WriteBytes(in + "/set.rar", rar);
    // The encrypted entry has an archive of its own, so set.rar keeps the two entries the listing
    // test counts.
    test::WriteBytes(in + "/locked.rar",
                     test::BuildStoredRar({{"secret.nds", Bytes(4096, 1), 3, 0100644, true}}));
    test::WriteBytes(in + "/set.7z", test::Build7z({{"good.gba", image}}));
  }

  test::TempDir dir;
  // Initialized from `dir`, so it must stay declared after it.
  const std::string in = dir / "in";
};

// What is at the target's name, and whether Stop was pressed, when the unpack starts.
enum class Before { Plain, Stopped, TargetThere };

// Runs the unpack and then the logging step for one row at a time, and checks the result, the log,
// the error counter and what is left in the target folder.
TEST_F(UnpackResultTest, EachResultKindGivesItsLine) {
  const struct {
    const char* what;
    std::string archive, entry;
    Before before;
    Status status;
    ArchiveFailure failure;
    std::string line;  // none when empty; '@' stands for the archive's path
    // A 0 does not mean that nothing is logged: the encrypted rows expect a line, yet
    // LogUnpackFailure returns false and no error is counted.
    unsigned told;     // 1 when the line told the entry's outcome (an error, or a stop)
  } cases[] = {
      {"zip, unpacked", "set.zip", "good.gba", Before::Plain, Status::Done, ArchiveFailure::None,
       "", 0},
      {"zip, damaged", "set.zip", "bad.gba", Before::Plain, Status::Failed, ArchiveFailure::Damaged,
       "ERROR: Damaged entry in archive, not unpacked: @ [bad.gba]", 1},
      {"zip, encrypted", "set.zip", "secret.nds", Before::Plain, Status::Failed,
       ArchiveFailure::ZipError, "Zip error: @: Cannot process this file: secret.nds ", 0},
      {"zip, no such entry", "set.zip", "gone.gba", Before::Plain, Status::Failed,
       ArchiveFailure::Unspecified, "", 0},
      {"zip, stopped", "set.zip", "good.gba", Before::Stopped, Status::Stopped,
       ArchiveFailure::None, "ERROR: Unpack stopped, nothing written: @ [good.gba]", 1},
      {"zip, target taken", "set.zip", "good.gba", Before::TargetThere, Status::TargetTaken,
       ArchiveFailure::None, "", 0},
      {"rar, damaged", "set.rar", "bad.gba", Before::Plain, Status::Failed, ArchiveFailure::Damaged,
       "ERROR: Damaged entry in archive, not unpacked: @ [bad.gba]", 1},
      {"rar, encrypted", "locked.rar", "secret.nds", Before::Plain, Status::Failed,
       ArchiveFailure::RarError, "Rar error: @: Encrypted file: secret.nds", 0},
      {"rar, no such entry", "set.rar", "gone.gba", Before::Plain, Status::Failed,
       ArchiveFailure::RarNotUnpacked, "Rar Extraction Error: @ -> gone.gba", 0},
      {"rar, stopped", "set.rar", "good.gba", Before::Stopped, Status::Stopped,
       ArchiveFailure::None, "ERROR: Unpack stopped, nothing written: @ [good.gba]", 1},
      {"rar, target taken", "set.rar", "good.gba", Before::TargetThere, Status::TargetTaken,
       ArchiveFailure::None, "", 0},
      {"7z, unpacked", "set.7z", "good.gba", Before::Plain, Status::Done, ArchiveFailure::None, "",
       0},
      {"7z, no such entry", "set.7z", "gone.gba", Before::Plain, Status::Failed,
       ArchiveFailure::SevenZipNotUnpacked, "7zip Extraction Error: @ -> gone.gba", 0},
      {"7z, stopped", "set.7z", "good.gba", Before::Stopped, Status::Stopped, ArchiveFailure::None,
       "ERROR: Unpack stopped, nothing written: @ [good.gba]", 1},
      {"7z, target taken", "set.7z", "good.gba", Before::TargetThere, Status::TargetTaken,
       ArchiveFailure::None, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir / "out";
    // An earlier row may have left good.gba here, which would spoil the empty-folder check of a
    // later row.
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const bool targetThere = c.before == Before::TargetThere;
    // Ten bytes instead of 5000, so an overwritten target would show in the comparison below.
    if (targetThere) test::WriteBytes(out + "/" + c.entry, Bytes(10, 7));
    test::FakeHost host;
    RomSession session(host);
    if (c.before == Before::Stopped) session.Stop();
    // Cleared after the session is set up and perhaps stopped, so that only lines from the unpack
    // and its logging are compared.
    host.log.clear();
    ArchiveManager manager;
    // Filled by hand instead of from a listing, which lets a row ask for gone.gba, an entry the
    // archive does not hold.
    RomFile e;
    e.IsPacked = true;
    e.PackedFile = in + "/" + c.archive;
    e.PackType = PackTypeForName(e.PackedFile);
    e.FileName = c.entry;
    e.RomSize = 5000;

    // The last argument is false only in the rows that put a file at the target's name first;
    // those expect TargetTaken.
    const UnpackResult result = UnpackEntryInto(session, manager, e, out + "/", !targetThere);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.failure, c.failure);
    // Called after successful unpacks too, where it must return false and log nothing.
    EXPECT_EQ(LogUnpackFailure(session, e, result), c.told != 0);
    // Holds no line or one, so the comparison also fails on an extra line.
    std::vector<std::string> lines;
    if (!c.line.empty()) lines.push_back(WithArchive(c.line, e.PackedFile));
    EXPECT_THAT(host.log, ElementsAreArray(lines));
    // A stop is no error.
    EXPECT_EQ(session.counters().ErrorsCount, c.status == Status::Stopped ? 0u : c.told);
    // Only a done unpack leaves the entry; a taken target stays as it was.
    if (result.done()) {
      EXPECT_EQ(std::filesystem::file_size(out + "/" + c.entry), 5000u);
    } else if (targetThere) {
      EXPECT_EQ(test::ReadBytes(out + "/" + c.entry), Bytes(10, 7));
    } else {
      // Looks at the whole folder, not just the entry's name, so a leftover temporary file fails
      // the test too.
      EXPECT_TRUE(test::FolderNames(out).empty());
    }
  }
}

// A listing that fails says why in one line, before the entries it did list.
TEST_F(UnpackResultTest, ListingFailuresGiveTheirLine) {
  // Damaged and encrypted entries are still listed, so set.zip gives all 3 without a failure;
  // their trouble shows only on unpacking.
  const struct {
    std::string archive;
    ArchiveFailure failure;
    std::string line;  // none when empty; '@' stands for the archive's path
    std::size_t entries;
  } cases[] = {
      {"set.zip", ArchiveFailure::None, "", 3},
      {"missing.zip", ArchiveFailure::ZipError, "Zip error: @: File \"@\" not found!", 0},
      {"set.rar", ArchiveFailure::None, "", 2},
      {"set.7z", ArchiveFailure::None, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    test::FakeHost host;
    RomSession session(host);
    ArchiveManager manager;
    const std::string archive = in + "/" + c.archive;
    // Not const, because it is moved into the session below; the checks on it have to come before
    // that.
    ArchiveListing listing = manager.ScanArchive(PackTypeForName(archive), archive);
    EXPECT_EQ(listing.failure, c.failure);
    EXPECT_EQ(listing.entries.size(), c.entries);
    AddArchiveListing(session, archive, std::move(listing));
    std::vector<std::string> lines;
    if (!c.line.empty()) lines.push_back(WithArchive(c.line, archive));
    EXPECT_THAT(host.log, ElementsAreArray(lines));
    // The session began empty, so this shows that the listed entries all reached its list, and
    // that a missing archive added none.
    EXPECT_EQ(session.RomList().size(), c.entries);
  }
}

}  // namespace
}  // namespace cw
