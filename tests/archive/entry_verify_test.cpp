// Verifying images inside archives: by unpacking into a private folder that goes away again, or
// in a quick verify a ZIP entry from the CRC its directory records (nothing unpacked).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_manager.h"
#include "archive_builders.h"
#include "core/catalogue/rom_catalogue.h"
#include "core/run/rom_session.h"
#include "dump_builder.h"
#include "fake_host.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw {
namespace {

constexpr std::size_t kKiB = 1024;

class EntryVerifyTest : public ::testing::Test {
 protected:
  EntryVerifyTest() : full(test::DsDump("ABCE", 3, 300 * kKiB, 0xFF)) {
    catalogue.AddBuiltInList({test::ListedRelease(1234, "Zipped", full, "NTR-ABCE-EUR")});
    session.SetArchiveHandler(&manager);
    session.AppSettings().ScanInsideZips = true;
  }

  // Each entry's state and title; " (listed)" after those a quick verify took from the records.
  std::map<std::string, std::string> Verify(bool quick = false) {
    std::map<std::string, std::string> seen;
    session.VerifyRun(
        catalogue,
        [&](const VerifyResult& r) {
          seen[VerifyPathText(*r.Entry)] =
              !r.Unreadable ? std::string(VerifyStateText(r.Outcome.State)) + " " +
                                  r.Outcome.Title + (r.FromArchiveRecords ? " (listed)" : "")
                            : "error";
        },
        quick);
    return seen;
  }

  bool Unpacked() const {
    for (const std::string& s : host.statusTexts) {
      if (s.rfind("Unpacking", 0) == 0) return true;
    }
    return false;
  }

  test::Dump full;
  RomCatalogue catalogue;
  test::TempDir dir;
  test::FakeHost host;
  RomSession session{host};
  ArchiveManager manager;
};

TEST_F(EntryVerifyTest, ZipEntriesAreVerifiedFromTheirDirectory) {
  const test::Dump cut = test::Sliced(full, 300 * kKiB);
  test::Dump altered = cut;
  altered[0x2000] ^= 1;
  const std::string zip = dir / "set.zip";
  test::WriteBytes(
      zip, test::BuildZip(
               {{"deflated.nds", cut, 8}, {"stored.nds", cut, 0}, {"altered.nds", altered, 8}}));
  session.AddRom(zip, 1);
  const auto seen = Verify(true);
  EXPECT_EQ(seen.at(zip + " [deflated.nds]"), "verified-trimmed 1234 - Zipped (listed)");
  EXPECT_EQ(seen.at(zip + " [stored.nds]"), "verified-trimmed 1234 - Zipped (listed)");
  // The game code comes from the entry's first bytes, inflated without the rest.
  EXPECT_EQ(seen.at(zip + " [altered.nds]"), "mismatch 1234 - Zipped (listed)");
  EXPECT_FALSE(Unpacked());
  // Without quick the same answers, from the bytes.
  const auto read = Verify();
  EXPECT_EQ(read.at(zip + " [deflated.nds]"), "verified-trimmed 1234 - Zipped");
  EXPECT_EQ(read.at(zip + " [stored.nds]"), "verified-trimmed 1234 - Zipped");
  EXPECT_EQ(read.at(zip + " [altered.nds]"), "mismatch 1234 - Zipped");
  EXPECT_TRUE(Unpacked());
}

// Only a quick verify takes the directory's word: a recorded CRC that differs from the data
// decides there, which shows that the data was not read; by default the data is read and the lie
// found.
TEST_F(EntryVerifyTest, TheRecordedCrcDecidesForAZipEntryOnlyInAQuickVerify) {
  test::Dump cut = test::Sliced(full, 300 * kKiB);
  test::ZipItem item("a.nds", cut, 0);
  cut[0x3000] ^= 1;
  item.packed = cut;  // the stored data differs from the CRC recorded for it
  const std::string zip = dir / "lie.zip";
  test::WriteBytes(zip, test::BuildZip({item}));
  session.AddRom(zip, 1);
  EXPECT_EQ(Verify(true).at(zip + " [a.nds]"), "verified-trimmed 1234 - Zipped (listed)");
  EXPECT_NE(Verify().at(zip + " [a.nds]").rfind("verified", 0), 0u);
}

// Entries of one name are told apart by their place in the listing, and an archive rewritten
// between two verifies is answered as it is now.
TEST_F(EntryVerifyTest, EachZipEntryIsAnsweredAsItselfFromTheArchiveAsItIsNow) {
  const test::Dump cut = test::Sliced(full, 300 * kKiB);
  test::Dump altered = cut;
  altered[0x2000] ^= 1;
  const std::string zip = dir / "twins.zip";
  const auto verifyStates = [&](bool quick) {
    std::vector<std::string> states;
    session.VerifyRun(
        catalogue,
        [&](const VerifyResult& r) {
          states.push_back(!r.Unreadable ? VerifyStateText(r.Outcome.State) : "error");
        },
        quick);
    return states;
  };
  const std::vector<std::string> inOrder{"verified-trimmed", "mismatch"};
  const std::vector<std::string> swapped{"mismatch", "verified-trimmed"};
  test::WriteBytes(zip, test::BuildZip({{"x.nds", cut, 0}, {"x.nds", altered, 0}}));
  session.AddRom(zip, 1);
  ASSERT_EQ(session.RomList().size(), 2u);
  // From the records and from the bytes, each run right after the archive was rewritten with the
  // same length and names in the other order.
  for (const bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "quick" : "reading");
    test::WriteBytes(zip, test::BuildZip({{"x.nds", cut, 0}, {"x.nds", altered, 0}}));
    EXPECT_EQ(verifyStates(quick), inOrder);
    test::WriteBytes(zip, test::BuildZip({{"x.nds", altered, 0}, {"x.nds", cut, 0}}));
    EXPECT_EQ(verifyStates(quick), swapped);
  }
}

// The heads of many small entries are read in shared blocks of the file: each entry's game code
// must still be its own, wherever its header and data fall against a block's end.
TEST_F(EntryVerifyTest, HeadsOfManySmallEntriesAreEachTheirOwn) {
  std::vector<test::ZipItem> items;
  std::map<std::string, std::string> expected;
  const std::string zip = dir / "many.zip";
  for (unsigned i = 0; i < 600; ++i) {
    const bool listedCode = i % 3 == 0;
    const std::string code = listedCode ? "ABCE" : "Z" + std::to_string(100 + i % 900);
    const test::Dump image =
        test::Sliced(test::DsDump(code.c_str(), 0, 2048, 0xFF, i + 7), 520 + (i % 11) * 37);
    const std::string name = "e" + std::to_string(i) + std::string(i % 13, '_') + ".nds";
    items.emplace_back(name, image, static_cast<std::uint16_t>(i % 2 == 0 ? 8 : 0));
    expected[zip + " [" + name + "]"] =
        listedCode ? "mismatch 1234 - Zipped (listed)" : "unknown  (listed)";
  }
  test::WriteBytes(zip, test::BuildZip(items));
  ASSERT_GT(std::filesystem::file_size(zip), 4u * 64 * kKiB);
  session.AddRom(zip, 1);
  // With a core to spare the records are read and decided ahead on a second thread; on one job
  // they are not. The answers are the same.
  for (const unsigned jobs : {0u, 1u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    session.SetJobs(jobs);
    EXPECT_EQ(Verify(true), expected);
  }
  EXPECT_FALSE(Unpacked());

  // A stop part way ends the run there, the thread reading ahead with it.
  session.SetJobs(0);
  const int pumped = host.pumps;
  host.onPump = [&](int pump) {
    if (pump == pumped + 100) session.Stop();
  };
  const auto seen = Verify(true);
  EXPECT_GT(seen.size(), 50u);
  EXPECT_LT(seen.size(), 200u);
  for (const auto& [entry, answer] : seen) EXPECT_EQ(answer, expected.at(entry)) << entry;
}

TEST_F(EntryVerifyTest, OtherArchivesAreUnpackedIntoAFolderThatGoesAway) {
  const std::string scratch = dir / "tmp";
  std::filesystem::create_directories(scratch);
  const char* oldTmp = std::getenv(test::kTempFolderVariable);
  const std::string saved = oldTmp != nullptr ? oldTmp : "";
  test::SetEnv(test::kTempFolderVariable, scratch);
  const std::string rar = dir / "set.rar";
  test::WriteBytes(rar, test::BuildStoredRar({{"in.nds", test::Sliced(full, 300 * kKiB)}}));
  session.AddRom(rar, 1);
  const auto seen = Verify();
  if (oldTmp != nullptr) {
    test::SetEnv(test::kTempFolderVariable, saved);
  } else {
    test::UnsetEnv(test::kTempFolderVariable);
  }
  EXPECT_EQ(seen.at(rar + " [in.nds]"), "verified-trimmed 1234 - Zipped");
  EXPECT_TRUE(Unpacked());
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // rar, tmp
}

}  // namespace
}  // namespace cw
