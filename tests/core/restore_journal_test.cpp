// A restore in place that a killed run left half done: the journal it leaves beside the image, and
// the next run putting the image back as it was, but only an image the journal still describes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/catalogue/rom_catalogue.h"
#include "core/platform/file_io.h"
#include "core/run/restore_journal.h"
#include "core/run/rom_session.h"
#include "dump_builder.h"
#include "fake_host.h"
#include "temp_dir.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using test::Dump;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::size_t kKiB = 1024;
constexpr char kUndone[] = "INFO: Interrupted restore undone, image put back as it was: ";

std::string ReadText(const std::string& path) {
  const Dump bytes = test::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// What a restore killed half way through its padding leaves: the journal, and the image grown
// by part of its padding.
void LeaveHalfDone(const std::string& image, const Dump& original) {
  test::WriteBytes(image, original);
  const File f = File::OpenWrite(image);
  WriteRestoreJournal(image, f, static_cast<std::int64_t>(original.size()),
                      test::ZlibCrc(original));
  const std::vector<std::uint8_t> padding(64 * kKiB, 0xFF);
  f.WriteAt(static_cast<std::int64_t>(original.size()), padding.data(), padding.size());
}

class RestoreJournalTest : public ::testing::Test {
 protected:
  RestoreJournalTest() { session.AppSettings().FolderMode = FolderMode::InPlace; }

  const Dump original = test::Sliced(test::DsDump("JRNE", 3, 300 * kKiB, 0xFF), 300 * kKiB);
  test::TempDir dir;
  const std::string image = dir / "half.nds";
  const std::string journal = RestoreJournalPath(image);
  RomCatalogue catalogue;
  test::FakeHost host;
  RomSession session{host};
};

// Whichever run comes next, the image's own entry or only its folder: the image is put back
// and the log says so.
TEST_F(RestoreJournalTest, TheNextRunPutsTheImageBackAndSaysSo) {
  struct Case {
    const char* what;
    bool imageListed;  // else only another image of its folder is
    std::function<void(RomSession&, const RomCatalogue&)> run;
  };
  const std::vector<Case> cases = {
      {"trim", true, [](RomSession& s, const RomCatalogue&) { s.TrimRun(); }},
      {"restore", true, [](RomSession& s, const RomCatalogue& c) { s.RestoreRun(c, false); }},
      {"verify", true,
       [](RomSession& s, const RomCatalogue& c) { s.VerifyRun(c, [](const VerifyResult&) {}); }},
      {"a trim that writes into the folder", false,
       [](RomSession& s, const RomCatalogue&) { s.TrimRun(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session.Clear();
    host.log.clear();
    LeaveHalfDone(image, original);
    ASSERT_TRUE(fs::exists(journal));
    if (c.imageListed) {
      session.AddRom(image, FileSizeOrZero(image));
    } else {
      const Dump other = test::DataThenFill(256 * kKiB, 100 * kKiB, 0xFF, 5);
      test::WriteBytes(dir / "other.gba", other);
      session.AddRom(dir / "other.gba", static_cast<std::int64_t>(other.size()));
    }
    c.run(session, catalogue);
    EXPECT_THAT(host.log, Contains(kUndone + image));
    EXPECT_EQ(test::ReadBytes(image), original);
    EXPECT_FALSE(fs::exists(journal));
    fs::remove(dir / "other.gba");
  }
}

// A journal is only a record of what the image was: an image that is no longer that file, or no
// longer holds those bytes, is not cut; one that another run holds may be in the middle of its
// restore; a dry run changes nothing; and a file of the journal's name that is not one is the
// user's.
TEST_F(RestoreJournalTest, AnImageTheJournalNoLongerDescribesIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<void()> change;  // after the half-done restore
    bool dryRun;
    bool journalStays;
  };
  FileLock held;
  const std::vector<Case> cases = {
      {"replaced by another file",
       [&] {
         test::WriteBytes(dir / "new.nds", Dump(400 * kKiB, 0x42));
         fs::rename(dir / "new.nds", image);
       },
       false, false},
      {"its first bytes changed",
       [&] {
         Dump now = test::ReadBytes(image);
         now[0x1000] ^= 1;
         const File f = File::OpenWrite(image);
         f.WriteAt(0x1000, &now[0x1000], 1);
       },
       false, false},
      {"held by another run", [&] { ASSERT_EQ(held.TryLock(image), FileLock::Result::Locked); },
       false, true},
      {"a dry run", [] {}, true, true},
      {"a file of that name that is no journal",
       [&] { test::WriteText(journal, "my own notes about half.nds\n"); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session.Clear();
    host.log.clear();
    LeaveHalfDone(image, original);
    c.change();
    const Dump before = test::ReadBytes(image);
    const std::string journalBefore = ReadText(journal);
    session.AddRom(image, FileSizeOrZero(image));
    session.SetDryRun(c.dryRun);
    session.VerifyRun(catalogue, [](const VerifyResult&) {});
    session.SetDryRun(false);
    held.Unlock();
    EXPECT_THAT(host.log, Not(Contains(HasSubstr("Interrupted restore"))));
    EXPECT_EQ(test::ReadBytes(image), before);
    EXPECT_EQ(fs::exists(journal), c.journalStays);
    if (c.journalStays) {
      EXPECT_EQ(ReadText(journal), journalBefore);
    }
    fs::remove(journal);
  }
}

// Journals of long names stay within the name length limit and apart from each other.
TEST(RestoreJournalPathTest, LongNamesAreShortenedButKeptApart) {
  const std::string a = "/roms/" + std::string(250, 'a') + "1.nds";
  const std::string b = "/roms/" + std::string(250, 'a') + "2.nds";
  EXPECT_EQ(RestoreJournalPath("/roms/game.nds"), "/roms/.game.nds.cwrestore");
  EXPECT_LE(fs::path(RestoreJournalPath(a)).filename().string().size(), 255u);
  EXPECT_NE(RestoreJournalPath(a), RestoreJournalPath(b));
}

}  // namespace
}  // namespace cw
