// verify, restore and trim --verify from the command line, with the user's own DS list (in the
// data folder) and DAT files written by the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "archive_builders.h"
#include "dump_builder.h"
#include "run_process.h"
#include "system_calls.h"
#include "temp_dir.h"
#include "text_match.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using test::Dump;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::size_t kKiB = 1024;

class VerifyCommandTest : public ::testing::Test {
 protected:
  VerifyCommandTest()
      : ds(test::DsDump("Q9ZE", 3, 300 * kKiB, 0xFF)),
        gba(test::DataThenFill(512 * kKiB, 100 * kKiB, 0xFF, 5)) {
    // The user's copy of the DS list replaces the built-in one.
    fs::create_directories(dir / "data/cartwhittler");
    test::WriteText(dir / "data/cartwhittler/ADVANsCEne_NDScrc.xml",
                    "<dat><games><game><imageNumber>9</imageNumber><releaseNumber>77"
                    "</releaseNumber><title>Cats &amp; Dogs</title><romSize>" +
                        std::to_string(ds.size()) + "</romSize><files><romCRC extension=\".nds\">" +
                        test::Hex8(test::ZlibCrc(ds)) +
                        "</romCRC></files><serial>NTR-Q9ZE-USA</serial></game></games></dat>");
    test::WriteText(dir / "data/cartwhittler/gba.dat",
                    test::LogiqxDat({{"Gba Game (Europe)", "g.gba", &gba}}));
  }

  test::ProcessResult Cli(std::vector<std::string> args) {
    return test::RunProcess(CW_CLI_PATH, args, {"LC_ALL=C", test::DataHomeEntry(dir / "data")});
  }

  Dump ds, gba;
  test::TempDir dir;
};

TEST_F(VerifyCommandTest, VerifyPrintsOneLinePerImageAndFailsOnAMismatch) {
  Dump altered = test::Sliced(ds, 300 * kKiB);
  altered[0x2000] ^= 1;
  test::WriteBytes(dir / "in/a.nds", test::Sliced(ds, 300 * kKiB));
  test::WriteBytes(dir / "in/b.nds", altered);
  test::WriteBytes(dir / "in/c.gba", gba);
  test::WriteBytes(dir / "in/d.gba", test::Sliced(gba, 1000));
  auto r = Cli({"verify", "--dat", "gba.dat", dir / "in"});  // found in the data folder
  EXPECT_EQ(r.exitCode, 1);
  std::vector<std::string> lines = r.OutLines();
  std::sort(lines.begin(), lines.end());
  EXPECT_THAT(lines, ElementsAre("mismatch\t" + (dir / "in/b.nds") + "\t0077 - Cats & Dogs\t" +
                                     test::HexUpper(test::ZlibCrc(altered)),
                                 "unknown\t" + (dir / "in/d.gba") + "\t\t" +
                                     test::HexUpper(test::ZlibCrc(test::Sliced(gba, 1000))),
                                 "verified\t" + (dir / "in/c.gba") + "\tGba Game (Europe)\t" +
                                     test::HexUpper(test::ZlibCrc(gba)),
                                 "verified-trimmed\t" + (dir / "in/a.nds") +
                                     "\t0077 - Cats & Dogs\t" + test::HexUpper(test::ZlibCrc(ds))));
  EXPECT_THAT(r.ErrLines(),
              Contains("1 verified, 1 verified-trimmed, 1 mismatch, 1 unknown, 0 unreadable"));

  // Without the mismatch: exit 0; and the same as JSON.
  fs::remove(dir / "in/b.nds");
  r = Cli({"verify", "--json", "--dat", dir / "data/cartwhittler/gba.dat", dir / "in/c.gba"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "[\n  {\"type\":\"GBA\",\"file\":" + nlohmann::json(dir / "in/c.gba").dump() +
                       ",\"entry\":null,\"size\":524288,\"state\":\"verified\",\"title\":\"Gba "
                       "Game (Europe)\",\"crc\":\"" +
                       test::HexUpper(test::ZlibCrc(gba)) +
                       "\",\"from_archive_records\":false}\n]\n");
}

// A dump the DS list and a DAT both know is named as the DAT names it.
TEST_F(VerifyCommandTest, TheDatsNameComesFirst) {
  test::WriteText(dir / "ds.dat", test::LogiqxDat({{"Cats and Dogs (USA)", "c.nds", &ds}}));
  test::WriteBytes(dir / "in/a.nds", test::Sliced(ds, 300 * kKiB));
  const auto r = Cli({"verify", "--dat", dir / "ds.dat", dir / "in/a.nds"});
  EXPECT_EQ(r.out, "verified-trimmed\t" + (dir / "in/a.nds") + "\tCats and Dogs (USA)\t" +
                       test::HexUpper(test::ZlibCrc(ds)) + "\n");
}

TEST_F(VerifyCommandTest, ADatThatIsNoDatStopsBeforeAnythingIsDone) {
  test::WriteText(dir / "notes.dat", "just some notes");
  test::WriteBytes(dir / "in/c.gba", gba);
  const auto r = Cli({"restore", "--dat", dir / "notes.dat", dir / "in"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_THAT(r.err, HasSubstr("Not a DAT file"));
  EXPECT_THAT(r.err, HasSubstr(dir / "notes.dat"));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Cli({"restore", "--unverified", "--fill", "7F", dir / "in"}).exitCode, 2);
  // A known dump's padding is the one that matched: --fill only goes with --unverified.
  EXPECT_EQ(Cli({"restore", "--fill", "00", dir / "in"}).exitCode, 2);
  EXPECT_EQ(Cli({"verify", "--unverified", dir / "in"}).exitCode, 2);
  EXPECT_EQ(Cli({"trim", "--unverified", dir / "in"}).exitCode, 2);
  EXPECT_EQ(Cli({"verify", "--backup", dir / "in"}).exitCode, 2);
  EXPECT_EQ(Cli({"list", "--verify", dir / "in"}).exitCode, 2);
}

// "verified" means the bytes were read: an archived image is unpacked and read, so an archive
// whose records promise a good dump over damaged data is not verified. --quick trusts the
// records, and every line it takes from them says so.
TEST_F(VerifyCommandTest, VerifyReadsArchivedImagesUnlessQuick) {
  // Stored, with no extra fields: the data begins right after the 30-byte header and the name.
  test::WriteBytes(dir / "in/good.zip", test::BuildZip({{"g.gba", gba, 0}}));
  fs::copy_file(dir / "in/good.zip", dir / "in/bad.zip");
  {
    // One byte of the stored data changed; the archive's records still name the dump.
    std::fstream zip(dir / "in/bad.zip", std::ios::in | std::ios::out | std::ios::binary);
    zip.seekp(30 + 5 + 1000);
    zip.put('\x5A');
  }
  const std::string crc = test::HexUpper(test::ZlibCrc(gba));
  const auto line = [&](const std::string& state, const std::string& zip) {
    return state + "\t" + test::JoinPath(dir / "in", zip) + " [g.gba]\tGba Game (Europe)\t" + crc;
  };
  auto r = Cli({"verify", "--dat", "gba.dat", dir / "in/good.zip"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.OutLines(), ElementsAre(line("verified", "good.zip")));
  r = Cli({"verify", "--dat", "gba.dat", dir / "in/bad.zip"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("verified")));
  EXPECT_THAT(r.ErrLines(),
              Contains("0 verified, 0 verified-trimmed, 0 mismatch, 0 unknown, 1 unreadable"));

  r = Cli({"verify", "--quick", "--dat", "gba.dat", dir / "in/bad.zip", dir / "in/good.zip"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.OutLines(),
              ElementsAre(line("verified-listed", "bad.zip"), line("verified-listed", "good.zip")));
  r = Cli({"verify", "--quick", "--json", "--dat", "gba.dat", dir / "in/good.zip"});
  EXPECT_THAT(r.out, HasSubstr("\"state\":\"verified\",\"title\":\"Gba Game (Europe)\",\"crc\":\"" +
                               crc + "\",\"from_archive_records\":true}"));
  // Loose images are read in quick mode too, and say nothing of records.
  test::WriteBytes(dir / "in/c.gba", gba);
  r = Cli({"verify", "--quick", "--dat", "gba.dat", dir / "in/c.gba"});
  EXPECT_EQ(r.out, "verified\t" + (dir / "in/c.gba") + "\tGba Game (Europe)\t" + crc + "\n");
  EXPECT_EQ(Cli({"restore", "--quick", dir / "in/c.gba"}).exitCode, 2);
}

// A DAT never ends the program: a damaged one is an error naming it and its line, exit 2.
TEST_F(VerifyCommandTest, ADamagedDatIsAnErrorWithItsLine) {
  test::WriteText(dir / "short.dat",
                  "<datafile>\n<game name=\"a\">\n<rom size=\"1\" crc=\"ABCD\"/>\n</game>\n"
                  "</datafile>\n");
  test::WriteBytes(dir / "in/c.gba", gba);
  const auto r = Cli({"verify", "--dat", dir / "short.dat", dir / "in"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "cartwhittler-cli: Bad size or crc of a rom of game \"a\" at line 3: " +
                       (dir / "short.dat") + "\n");
  EXPECT_EQ(r.out, "");
}

// A zipped DAT is read from its archive as the plain one is read; a ZIP with no DAT in it stops
// the command as any unusable DAT does.
TEST_F(VerifyCommandTest, AZippedDatIsReadFromTheArchive) {
  const std::string dat = test::LogiqxDat({{"Gba Game (Europe)", "g.gba", &gba}});
  test::WriteBytes(
      dir / "gba.zip",
      test::BuildZip({{"Gba Set (20240501).dat", test::Bytes(dat.begin(), dat.end())}}));
  test::WriteBytes(dir / "none.zip", test::BuildZip({{"readme.txt", test::Bytes(5, 'x')}}));
  test::WriteBytes(dir / "in/c.gba", test::Sliced(gba, 200 * kKiB));
  auto r = Cli({"verify", "--dat", dir / "gba.zip", dir / "in/c.gba"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("verified-trimmed\t" + (dir / "in/c.gba") + "\tGba Game (Europe)"));

  r = Cli({"verify", "--dat", dir / "none.zip", dir / "in/c.gba"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err,
            "cartwhittler-cli: No .dat or .xml file in ZIP archive: " + (dir / "none.zip") + "\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(VerifyCommandTest, RestoreInPlaceAndIntoAFolder) {
  const Dump cut = test::Sliced(ds, 300 * kKiB);
  test::WriteBytes(dir / "in/a.nds", cut);
  fs::create_directories(dir / "out");
  auto r = Cli({"restore", "--output", dir / "out", dir / "in/a.nds"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_THAT(r.OutLines(),
              Contains("Restored 724.00 KB: " + (dir / "in/a.nds") + " = 0077 - Cats & Dogs"));
  EXPECT_EQ(test::ReadBytes(dir / "out/a.nds"), ds);
  EXPECT_EQ(test::ReadBytes(dir / "in/a.nds"), cut);

  r = Cli({"restore", dir / "in/a.nds"});
  EXPECT_EQ(test::ReadBytes(dir / "in/a.nds"), ds);
  r = Cli({"restore", dir / "in/a.nds"});
  EXPECT_THAT(r.OutLines(), Contains("SKIP: Already full size: " + (dir / "in/a.nds")));
  // A restore's own summary and counters, none of a trim's.
  const std::vector<std::string> lines = r.OutLines();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_THAT(lines[lines.size() - 6],
              test::PrefixNumberSuffix("Restored: 0, already full: 1, skipped: 0, errors: 0, took ",
                                       " ms."));
  EXPECT_THAT(std::vector<std::string>(lines.end() - 5, lines.end()),
              ElementsAre("Restored: 0", "Errors: 0", "Files skipped: 0", "Files Processed: 1/1",
                          "Already full: 1"));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("Trimming took")));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("Total Savings")));
}

TEST_F(VerifyCommandTest, RestorePadsAnImageNoListKnowsOnlyWithUnverified) {
  const Dump cut = test::Sliced(gba, 100 * kKiB);
  test::WriteBytes(dir / "in/g.gba", cut);  // gba.dat is not named: no list knows it
  auto r = Cli({"restore", dir / "in/g.gba"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_THAT(r.OutLines(),
              Contains("SKIP: Not a known dump, not restored: " + (dir / "in/g.gba")));
  EXPECT_EQ(test::ReadBytes(dir / "in/g.gba"), cut);

  r = Cli({"restore", "--unverified", "--fill", "00", dir / "in/g.gba"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_THAT(r.OutLines(), Contains("Restored 28.00 KB: " + (dir / "in/g.gba") + " (unverified)"));
  Dump zeros = cut;
  zeros.resize(128 * kKiB, 0x00);
  EXPECT_EQ(test::ReadBytes(dir / "in/g.gba"), zeros);
}

TEST_F(VerifyCommandTest, TrimVerifyNamesTheDumpBeforeCutting) {
  test::WriteBytes(dir / "in/a.nds", ds);
  Dump dirty = ds;
  dirty[1000 * kKiB] = 0;
  test::WriteBytes(dir / "in/b.nds", dirty);
  const auto r = Cli({"trim", "--verify", dir / "in"});
  EXPECT_EQ(r.exitCode, 1);
  const auto lines = r.OutLines();
  const auto verified = std::find(lines.begin(), lines.end(), "INFO: Verified: 0077 - Cats & Dogs");
  ASSERT_NE(verified, lines.end()) << r.out;
  EXPECT_EQ(*(verified + 1), "Trimmed 724.00 KB: a.nds");
  EXPECT_THAT(lines, Contains("ERROR: Not only padding after the trim point, not trimmed: " +
                              (dir / "in/b.nds")));
  EXPECT_EQ(test::ReadBytes(dir / "in/b.nds"), dirty);
  EXPECT_EQ(fs::file_size(dir / "in/a.nds"), 300 * kKiB);
}

}  // namespace
}  // namespace cw
