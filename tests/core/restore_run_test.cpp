// Restore runs and verified trims through a session: the log lines, the files they leave, and the
// shared steps (output folder, backup, dry run) doing for restore what they do for trim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "core/catalogue/rom_catalogue.h"
#include "core/run/rom_session.h"
#include "dump_builder.h"
#include "fake_host.h"
#include "system_calls.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::Dump;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The tests write dumps built in memory to a temporary folder, usually cut short, and list them in
// a session. A run then goes through that session, whose fake host keeps the log lines and
// captions, and the results are compared with the log, the counters and the bytes on disk. The
// fixture's catalogue knows only the DS dump, so the GBA one plays the image that no list vouches
// for. Settings and listed images stay in the session between runs, so a second run in a test
// starts from what the first one left.
constexpr std::size_t kKiB = 1024;

class RestoreRunTest : public ::testing::Test {
 protected:
  // The DS dump is 1024 KB with 300 KB used, and the GBA dump 512 KB with 100 KB used; the sizes
  // in the expected log lines follow from these. The catalogue entry describes the full DS dump,
  // not the cut one.
  RestoreRunTest()
      : ds(test::DsDump("ABCE", 3, 300 * kKiB, 0xFF)),
        gba(test::DataThenFill(512 * kKiB, 100 * kKiB, 0xFF, 5)) {
    catalogue.AddBuiltInList({test::ListedRelease(42, "Known", ds, "NTR-ABCE-USA")});
    session.AppSettings().FolderMode = FolderMode::InPlace;
  }

  // Writes the image and lists it with its present size. Rows follow the order of these calls,
  // which the RomList() indexes in the tests rely on.
  std::string Put(const std::string& name, const Dump& d) {
    const std::string path = dir / name;
    test::WriteBytes(path, d);
    session.AddRom(path, static_cast<std::int64_t>(d.size()));
    return path;
  }

  Dump ds, gba;
  RomCatalogue catalogue;
  test::TempDir dir;
  // Must stay above session, which is built on it and so has to be destroyed first.
  test::FakeHost host;
  RomSession session{host};
};

TEST_F(RestoreRunTest, InPlaceGivesTheDumpBackAndSaysHowItKnows) {
  const std::string known = Put("known.nds", test::Sliced(ds, 300 * kKiB));
  const std::string unknown = Put("unknown.gba", test::Sliced(gba, 100 * kKiB));
  const std::string full = Put("full.nds", ds);
  Dump noHeader = test::CtrDump(1024 * kKiB, 600 * kKiB);
  // Breaks the NCSD magic at 0x100. With no list entry and no usable header there is no size to
  // pad to, so this is an error even though unverified restores are allowed.
  noHeader[0x100] = 'X';
  const std::string bad = Put("bad.3ds", test::Sliced(noHeader, 600 * kKiB));
  session.RestoreRun(catalogue, true);
  // The known dump grows from 300 to 1024 KB, hence 724. The GBA image has no list entry and its
  // header tells no size, so it goes from 100 to the next power of two, 128, hence 28, and not to
  // its real 512.
  EXPECT_THAT(host.RunBody(), ElementsAre("Restored 724.00 KB: " + known + " = 0042 - Known",
                                          "Restored 28.00 KB: " + unknown + " (unverified)",
                                          "SKIP: Already full size: " + full,
                                          "ERROR: Cannot tell the full size: " + bad));
  EXPECT_EQ(test::ReadBytes(known), ds);
  // The list keeps the dump's title and shows the size on disk.
  EXPECT_EQ(session.RomList()[0].Title, "0042 - Known");
  EXPECT_EQ(session.RomList()[0].RomSize, static_cast<std::int64_t>(ds.size()));
  EXPECT_EQ(session.RomList()[1].Title, "");
  Dump gbaPadded = test::Sliced(gba, 100 * kKiB);
  gbaPadded.resize(128 * kKiB, 0xFF);
  EXPECT_EQ(test::ReadBytes(unknown), gbaPadded);
  EXPECT_EQ(session.counters().ErrorsCount, 1u);
  // The image that was already full counts here as skipped, while the summary and the captions
  // show it on its own and report 0 skipped.
  EXPECT_EQ(session.counters().SkippedCount, 1u);
  // A restore ends with its own summary and shows its own counts: nothing of a trim's.
  EXPECT_EQ(host.log[host.log.size() - 2], "");
  // A pattern, because the time taken differs from run to run.
  EXPECT_TRUE(std::regex_match(
      host.log.back(),
      std::regex(R"(Restored: 2, already full: 1, skipped: 0, errors: 1, took \d+ ms\.)")))
      << host.log.back();
  for (const std::string& line : host.log) {
    EXPECT_THAT(line, Not(AnyOf(HasSubstr("Trimming"), HasSubstr("Total Savings"),
                                HasSubstr("Processing Finished"))));
  }
  EXPECT_THAT(host.captions, ElementsAre("Restored: 2", "Errors: 1", "Files skipped: 0",
                                         "Files Processed: 4/4", "Already full: 1"));
}

// Without a list's word an image is not padded, unless the user asks for the header's guess.
TEST_F(RestoreRunTest, ImagesNoListKnowsArePaddedOnlyWhenAsked) {
  const Dump cutGba = test::Sliced(gba, 100 * kKiB);
  const std::string unknown = Put("unknown.gba", cutGba);
  Dump altered = test::Sliced(ds, 300 * kKiB);
  // The changed byte lies in the 300 KB that are kept, so no padding can bring the listed CRC
  // back.
  altered[0x2000] ^= 1;  // a known release, but no dump of it
  const std::string mismatch = Put("altered.nds", altered);
  session.RestoreRun(catalogue, false);
  EXPECT_THAT(host.RunBody(), ElementsAre("SKIP: Not a known dump, not restored: " + unknown,
                                          "SKIP: Not a known dump, not restored: " + mismatch));
  EXPECT_EQ(session.counters().SkippedCount, 2u);
  EXPECT_EQ(session.counters().ErrorsCount, 0u);
  EXPECT_EQ(test::ReadBytes(unknown), cutGba);
  EXPECT_EQ(test::ReadBytes(mismatch), altered);
  EXPECT_EQ(session.RomList()[0].Outcome.Kind, OutcomeKind::Skipped);
  EXPECT_EQ(session.RomList()[0].Outcome.Reason, OutcomeReason::NotKnownDump);

  // The same two rows again: the first run left both files cut, so only the flag differs.
  session.RestoreRun(catalogue, true);
  // The altered DS image still gets its full 724 KB, because its header tells the size.
  EXPECT_THAT(host.RunBody(), ElementsAre("Restored 28.00 KB: " + unknown + " (unverified)",
                                          "Restored 724.00 KB: " + mismatch + " (unverified)"));
}

// A DAT's SHA-1 (or MD5) decides over a CRC-32 match: an image whose CRC-32 is the dump's but
// whose stronger hash is not, is no dump the list knows.
TEST_F(RestoreRunTest, ADatsStrongerHashMustAgreeWithTheCrcMatch) {
  const Dump cutGba = test::Sliced(gba, 100 * kKiB);
  const std::string image = Put("game.gba", cutGba);
  struct Case {
    const char* hash;  // the attribute the DAT adds to the rom
    bool restored;
  };
  const Case cases[] = {
      {"sha1=\"0000000000000000000000000000000000000000\"", false},
      {"md5=\"00000000000000000000000000000000\"", false},
      {"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hash);
    // Written anew each round, since a round that restores pads the file in place. The catalogue
    // is new too, so that no entry carries over from the round before.
    test::WriteBytes(image, cutGba);
    RomCatalogue dat;
    // Size and CRC are those of the full dump, so the cut image matches only once its padding is
    // counted in.
    dat.AddDatText("<datafile><game name=\"Game\"><rom name=\"game.gba\" size=\"" +
                       std::to_string(gba.size()) + "\" crc=\"" + test::Hex8(test::ZlibCrc(gba)) +
                       "\" " + c.hash + "/></game></datafile>",
                   "game.dat");
    session.RestoreRun(dat, false);
    if (c.restored) {
      // 412 is 512 less 100: the list's size is used, not the 128 KB guessed without a list.
      EXPECT_THAT(host.RunBody(), ElementsAre("Restored 412.00 KB: " + image + " = Game"));
      EXPECT_EQ(test::ReadBytes(image), gba);
    } else {
      EXPECT_THAT(host.RunBody(),
                  ElementsAre(::testing::StartsWith("INFO: The CRC-32 of Game, but not its "),
                              "SKIP: Not a known dump, not restored: " + image));
      EXPECT_EQ(test::ReadBytes(image), cutGba);
    }
  }
}

// The round trip the program promises: what a trim cut off, a restore puts back, for every
// padding real dumps have; and a verify names the trimmed image as the dump.
TEST(RestoreRoundTrip, TrimThenRestoreGivesTheDumpBack) {
  struct Case {
    const char* name;
    Dump dump;
  };
  const std::vector<Case> cases = {
      {"zeroblock.nds", test::DsDumpWithZeroBlock("ZBLE", 3, 300 * kKiB)},
      {"ff.nds", test::DsDump("FFPE", 3, 300 * kKiB, 0xFF, 2)},
      {"zeros.nds", test::DsDump("ZZPE", 2, 200 * kKiB, 0x00, 3)},
      {"ff.gba", test::DataThenFill(512 * kKiB, 100 * kKiB, 0xFF, 5)},
      {"card.3ds", test::CtrDump(2048 * kKiB, 700 * kKiB)},
  };
  test::TempDir dir;
  test::FakeHost host;
  RomSession session{host};
  session.AppSettings().FolderMode = FolderMode::InPlace;
  std::vector<test::DatGame> games;
  for (const Case& c : cases) {
    // The entry holds a pointer to the dump inside cases, so that vector must not change or go
    // away before LogiqxDat has used it.
    games.push_back({c.name, c.name, &c.dump});
    test::WriteBytes(dir / c.name, c.dump);
    session.AddRom(dir / c.name, static_cast<std::int64_t>(c.dump.size()));
  }
  RomCatalogue catalogue;
  catalogue.AddDatText(test::LogiqxDat(games), "dumps.dat");

  session.TrimRun();
  std::vector<VerifyState> states;
  // Has to run between trim and restore, while the files are cut. Results are gathered in list
  // order, so states[i] belongs to cases[i].
  session.VerifyRun(catalogue, [&](const VerifyResult& r) { states.push_back(r.Outcome.State); });
  session.RestoreRun(catalogue, false);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Stops before reading past the end should the verify report fewer images than were listed.
    ASSERT_LT(i, states.size());
    EXPECT_EQ(states[i], VerifyState::VerifiedTrimmed);
    EXPECT_EQ(test::ReadBytes(dir / cases[i].name), cases[i].dump);
  }
  EXPECT_EQ(session.counters().ErrorsCount, 0u);
  // An image found already full would count as skipped, so zero also shows that the trim had cut
  // all five.
  EXPECT_EQ(session.counters().SkippedCount, 0u);
}

TEST_F(RestoreRunTest, IntoAFolderTheSourceStaysAndTheFillCanBeChosen) {
  const Dump cut = test::Sliced(gba, 100 * kKiB);
  const std::string source = Put("unknown.gba", cut);
  std::filesystem::create_directories(dir / "out");
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "out";
  // The image is on no list, so the flag must be true for it to be padded at all. The last
  // argument replaces the 0xFF fill that the other unverified restores get.
  session.RestoreRun(catalogue, true, 0x00);
  Dump zeros = cut;
  zeros.resize(128 * kKiB, 0x00);
  EXPECT_EQ(test::ReadBytes(dir / "out/unknown.gba"), zeros);
  EXPECT_EQ(test::ReadBytes(source), cut);
}

TEST_F(RestoreRunTest, DryRunAndBackupUseTheTrimRunsSteps) {
  const Dump cut = test::Sliced(ds, 300 * kKiB);
  const std::string image = Put("known.nds", cut);
  session.SetDryRun(true);
  session.RestoreRun(catalogue, false);
  EXPECT_THAT(host.RunBody(), ElementsAre("Would restore 724.00 KB: " + image + " = 0042 - Known"));
  EXPECT_THAT(host.log.back(), StartsWith("Would restore: 1, already full: 0, skipped: 0, "
                                          "errors: 0, took "));
  EXPECT_EQ(host.captions[0], "Would restore: 1");
  EXPECT_EQ(test::ReadBytes(image), cut);

  session.SetDryRun(false);
  session.AppSettings().BackupRoms = true;
  // Works on the same row because the dry run left the file cut. The backup must hold the cut
  // image, so it has to be taken before the padding is written.
  session.RestoreRun(catalogue, false);
  EXPECT_EQ(test::ReadBytes(image + ".bak"), cut);
  EXPECT_EQ(test::ReadBytes(image), ds);
}

// As with trim, a link is never written through in place: its target may lie anywhere. A copy
// into an output folder reads through it.
TEST_F(RestoreRunTest, LinksAreReadButNeverRestoredInPlace) {
  const Dump cut = test::Sliced(ds, 300 * kKiB);
  test::WriteBytes(dir / "elsewhere/real.nds", cut);
  std::filesystem::create_directories(dir / "roms");
  CW_MAKE_LINK_OR_SKIP(
      std::filesystem::create_symlink(dir / "elsewhere/real.nds", dir / "roms/link.nds"));
  // The row names the link but carries the size of its target.
  session.AddRom(dir / "roms/link.nds", static_cast<std::int64_t>(cut.size()));
  session.RestoreRun(catalogue, false);
  EXPECT_THAT(host.RunBody(),
              ElementsAre("SKIP: Link, not restored in place: " + (dir / "roms/link.nds")));
  EXPECT_EQ(session.counters().SkippedCount, 1u);
  EXPECT_THAT(host.log.back(), StartsWith("Restored: 0, already full: 0, skipped: 1, errors: 0, "));
  EXPECT_EQ(host.captions[2], "Files skipped: 1");
  EXPECT_EQ(test::ReadBytes(dir / "elsewhere/real.nds"), cut);

  std::filesystem::create_directories(dir / "out");
  session.AppSettings().FolderMode = FolderMode::OutputFolder;
  session.AppSettings().WriteFolder = dir / "out";
  session.RestoreRun(catalogue, false);
  // The copy takes the link's name, not the target's, and holds the full dump, while the target
  // itself stays cut.
  EXPECT_EQ(test::ReadBytes(dir / "out/link.nds"), ds);
  EXPECT_EQ(test::ReadBytes(dir / "elsewhere/real.nds"), cut);
}

// With a verify catalogue the trim run reads the part it cuts off first.
TEST_F(RestoreRunTest, VerifiedTrimCutsOnlyPaddingAndNamesTheDump) {
  const std::string known = Put("known.nds", ds);
  Dump altered = ds;
  // This byte is in the used part, so the tail is still pure padding: the image is trimmed and
  // only the verdict changes.
  altered[0x3000] ^= 1;
  const std::string bad = Put("altered.nds", altered);
  Dump dirty = ds;
  // 900 KB lies past the trim point at 300 KB, so cutting there would lose this byte; the image
  // must stay whole.
  dirty[900 * kKiB] = 0x12;  // data where padding should be
  const std::string notPadding = Put("dirty.nds", dirty);
  const std::string gbaImage = Put("g.gba", gba);
  // The session is given a pointer, so the catalogue has to live until the run is over.
  session.SetTrimVerify(&catalogue);
  session.TrimRun();
  const std::vector<std::string> body = host.RunBody();
  EXPECT_THAT(body, ::testing::Contains("INFO: Verified: 0042 - Known"));
  EXPECT_THAT(body, ::testing::Contains("INFO: CRC mismatch, bad or altered dump: " + bad));
  EXPECT_THAT(body,
              ::testing::Contains("ERROR: Not only padding after the trim point, not trimmed: " +
                                  notPadding));
  EXPECT_EQ(std::filesystem::file_size(known), 300 * kKiB);
  EXPECT_EQ(std::filesystem::file_size(bad), 300 * kKiB);
  EXPECT_EQ(test::ReadBytes(notPadding), dirty);
  // No list knows this image, yet it is trimmed: a missing match does not stop the cut, only data
  // in the tail does.
  EXPECT_EQ(std::filesystem::file_size(gbaImage), 100 * kKiB);
  // The verdict comes before the image's Trimmed line.
  const auto info = std::find(body.begin(), body.end(), "INFO: Verified: 0042 - Known");
  ASSERT_NE(info, body.end());
  // Searches only from the verdict onwards, so a Trimmed line logged before it would not be found.
  EXPECT_THAT(std::vector<std::string>(info, body.end()),
              ::testing::Contains("Trimmed 724.00 KB: known.nds"));
}

}  // namespace
}  // namespace cw
