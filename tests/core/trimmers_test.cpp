/*
 * Checks where the trim decision puts the cut for NDS, 3DS and GBA images, and what it logs and
 * counts on the way. Tests build small damaged or well-formed images in a temporary folder, or
 * copy a fixture there, then pass the entry through the decide step and compare the resulting trim
 * size, the whole log and the session's counters. No image is cut here; only the decision is
 * looked at. One session and one fake host serve all cases of a test, so their log and counters
 * must be cleared between decisions.
 */
#include "core/image/trim_point.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/run/rom_session.h"
#include "fake_host.h"
#include "fixtures.h"
#include "image_builder.h"
#include "temp_dir.h"

namespace cw {
namespace {

using test::Filled;
using test::Le32;
using test::Patch;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The used size claimed by most NDS images below. It lies well under the 16777216-byte file size
// and is no whole number of MiB, so a file cut near it is told apart from a padded one.
constexpr std::uint32_t kUsed = 12000000;

// What one decision must leave behind. A trimSize of 0 means there is nothing to cut, because of
// either a skip or an error; the counters tell which. Counters left out of an initializer are
// expected to be 0, so {kUsed, {}} asks for a silent cut.
struct Outcome {
  std::uint32_t trimSize;
  std::vector<std::string> log;  // "P" stands for the image's full path, "N" for its name
  std::uint32_t errors = 0;
  std::uint32_t skipped = 0;
  std::uint32_t wifi = 0;
};

// Shared fixture: Entry names an image, the test writes it, Decide runs the decision and Expect
// compares. Loops call Reset first, since Expect compares totals and the complete log.
class TrimPointTest : public ::testing::Test {
 protected:
  // The session is built on the host, which works because host is declared before session and
  // members are constructed in that order.
  TrimPointTest() : session(host) {}

  // Fills in only the path and name; the file itself must be created by the test, or left out on
  // purpose to provoke a read error.
  RomFile Entry(const std::string& name) {
    RomFile e;
    e.FileFullPath = dir / name;
    e.FileName = name;
    return e;
  }

  // Replaces a final " P" by the image's full path and a final " N" by its name.
  static std::vector<std::string> Expand(const std::vector<std::string>& lines, const RomFile& e) {
    std::vector<std::string> out;
    for (std::string line : lines) {
      // Captures line by reference, so the second check below sees the text after the first
      // replacement. The space in the tail keeps ordinary words ending in P or N untouched.
      const auto ends = [&](const char* tail) { return line.ends_with(tail); };
      if (ends(" P")) line.replace(line.size() - 1, 1, e.FileFullPath);
      if (ends(" N")) line.replace(line.size() - 1, 1, e.FileName);
      out.push_back(line);
    }
    return out;
  }

  // Compares the log as a whole and in order, so an extra, missing or swapped line fails the case.
  // The label is attached to each failure inside, which is what identifies the case in a table
  // loop.
  void Expect(const RomFile& e, const Outcome& want, const std::string& label) {
    SCOPED_TRACE(label);
    EXPECT_EQ(e.TrimSize, want.trimSize);
    EXPECT_THAT(host.log, ElementsAreArray(Expand(want.log, e)));
    EXPECT_EQ(session.counters().ErrorsCount, want.errors);
    EXPECT_EQ(session.counters().SkippedCount, want.skipped);
    EXPECT_EQ(session.counters().WifiGamesCount, want.wifi);
  }

  // The run's decide step on one entry, as a trim run takes it.
  void Decide(RomFile& e) {
    // The type comes from the file name and must be set before the decision, as Entry leaves it at
    // its default.
    e.RomType = RomTypeForName(e.FileFullPath);
    session.DecideTrim(e);
  }

  // Clears what Expect and the message checks compare. Settings, files in dir and host.pumps stay
  // as they are: loops that depend on a setting assign it for every case, images are written again
  // under the same name, and pumps are compared by difference.
  void Reset() {
    host.log.clear();
    host.messages.clear();
    session.counters() = RunCounters{};
  }

  test::TempDir dir;
  // Must stay above session, which is constructed with it and destroyed before it.
  test::FakeHost host;
  RomSession session;
};

// The trailing P in these two is the placeholder that Expand replaces, so they fit only in
// expected logs that go through Expect.
const std::string kDsiWarning = "WARNING: DSi rom: P";
const std::string kHomebrewWarning =
    "WARNING: File was previously trimmed incorrectly (or rom is homebrew). Proceeding to fix: P";

// One NDS image and its outcome. size is the length of the file and used the size its header
// claims; how far the first exceeds the second, 0, under 136, exactly 136 or more, selects most of
// the outcomes.
struct NdsCase {
  const char* label;
  std::uint64_t size;
  std::uint32_t used;
  std::vector<std::uint8_t> wifi;
  std::vector<Patch> more;
  bool skipDsi;
  Outcome want;
  bool hasWifi;
};

TEST_F(TrimPointTest, NdsOutcomes) {
  // A single byte other than 0xFF is enough to make the 136-byte block count as data, while blocks
  // wholly 0xFF or wholly 0x00 count as empty.
  std::vector<std::uint8_t> data = Filled(136, 0xFF);
  data[5] = 0x12;
  std::vector<std::uint8_t> half = Filled(136, 0x00);
  for (int i = 68; i < 136; ++i) half[i] = 0xFF;  // sums to 17340: counts as data

  // A DSi image: NTR region ends at 0x104000, TWL region at 0x500000.
  const std::vector<Patch> dsi = {{0x1E0, Le32(0x4000)},
                                  {0x1E4, Le32(0x100000)},
                                  {0x1E8, Le32(0x200000)},
                                  {0x1EC, Le32(0x300000)}};
  // The block sits at the end of the TWL region, 0x200000 + 0x300000 = 0x500000, since for a DSi
  // image that is the used size, not word 0x80.
  std::vector<Patch> dsiWithWifi = dsi;
  dsiWithWifi.push_back({0x500000, data});

  // A block with data moves the cut from 12000000 to 12000136; an empty one is cut off. A file
  // ending at 12000100 has lost part of the block, so it can't be told whether that held data, and
  // it is refused. The header sets the lower limit: 0x1FF is an error and 0x200 is accepted, while
  // a DSi image is already refused at 0xFFF. In these cases the homebrew warning comes with padded
  // files whose size is not a whole number of MiB, such as 12000200.
  const std::vector<NdsCase> cases = {
      {"empty wifi block", 16777216, kUsed, Filled(136, 0xFF), {}, false, {kUsed, {}}, false},
      {"wifi data",
       16777216,
       kUsed,
       data,
       {},
       false,
       {kUsed + 136, {"INFO: Wifi game: P"}, 0, 0, 1},
       true},
      {"half 00 half FF is data",
       16777216,
       kUsed,
       half,
       {},
       false,
       {kUsed + 136, {"INFO: Wifi game: P"}, 0, 0, 1},
       true},
      {"trimmed with wifi",
       kUsed + 136,
       kUsed,
       data,
       {},
       false,
       {0, {"SKIP: File already trimmed (WIFI data found): P"}, 0, 1},
       true},
      {"trimmed with empty wifi",
       kUsed + 136,
       kUsed,
       Filled(136, 0),
       {},
       false,
       {kUsed,
        {"WARNING: File was previously trimmed incorrectly (empty wifi block). Proceeding to fix: "
         "P"}},
       false},
      {"homebrew padding",
       kUsed + 200,
       kUsed,
       Filled(136, 0xFF),
       {},
       false,
       {kUsed, {kHomebrewWarning}},
       false},
      {"ends inside wifi block",
       kUsed + 100,
       kUsed,
       {},
       {},
       false,
       {0, {"ERROR: Previous trimming was wrong. Untrimmed source rom needed: P"}, 1},
       false},
      {"already trimmed",
       kUsed,
       kUsed,
       {},
       {},
       false,
       {0, {"SKIP: File already trimmed (wifi status unknown): P"}, 0, 1},
       false},
      {"used size zero",
       4194304,
       0,
       {},
       {},
       false,
       {0,
        {"ERROR: File size mismatch or previously overtrimmed: P", "Stream Size: 4194304",
         "TrimOffset: 0"},
        1},
       false},
      {"used size beyond end",
       4194304,
       4194305,
       {},
       {},
       false,
       {0,
        {"ERROR: File size mismatch or previously overtrimmed: P", "Stream Size: 4194304",
         "TrimOffset: 4194305"},
        1},
       false},
      {"used size ending inside the header",
       4194304,
       0x1FF,
       {},
       {},
       false,
       {0,
        {"ERROR: File size mismatch or previously overtrimmed: P", "Stream Size: 4194304",
         "TrimOffset: 511"},
        1},
       false},
      {"used size right at the header's end",
       0x400 + 136,
       0x200,
       {},
       {},
       false,
       {0x200, {kHomebrewWarning}},
       false},
      {"dsi used size ending inside the DSi header",
       0x2000000,
       0xFFF,
       {},
       {{0x012, {0x02}}},
       false,
       {0,
        {kDsiWarning, "ERROR: File size mismatch or previously overtrimmed: P",
         "Stream Size: 33554432", "TrimOffset: 4095"},
        1},
       false},
      {"too small", 511, 100, {}, {}, false, {0, {"ERROR: Incorrect File: N"}, 1}, false},
      {"dsi cut at TWL end", 0x2000000, 0x1000, {}, dsi, false, {0x500000, {kDsiWarning}}, false},
      {"dsi skipped before size checks",
       0x2000000,
       0x1000,
       {},
       dsi,
       true,
       {0, {"SKIP: DSi rom, skipping trimming: P"}, 0, 1},
       false},
      {"dsi ending right after a wifi block with data",
       0x500000 + 136,
       0x1000,
       {},
       dsiWithWifi,
       false,
       {0x500000 + 136, {kDsiWarning, kHomebrewWarning, "INFO: Wifi game: P"}, 0, 0, 1},
       true},
  };

  for (const NdsCase& c : cases) {
    Reset();
    // Set for every case because Reset leaves settings alone; otherwise the one case that skips
    // DSi images would affect those after it.
    session.AppSettings().SkipDSi = c.skipDsi;
    RomFile e = Entry("game.nds");
    test::WriteNds(e.FileFullPath, c.size, c.used, c.wifi, c.more);
    Decide(e);
    Expect(e, c.want, c.label);
    EXPECT_EQ(e.HasWifi, c.hasWifi) << c.label;
    // The warnings and errors of this table go to the log only; none may reach the user as a
    // message.
    EXPECT_THAT(host.messages, IsEmpty()) << c.label;
  }
}

// This file size raises a message to the user as well as a log line, yet the image is still cut at
// 100000 because its wifi block is all zeros. The homebrew warning follows since 151361 is not a
// whole number of MiB.
TEST_F(TrimPointTest, NdsBrickerSizeWarnsAndCarriesOn) {
  RomFile e = Entry("x.nds");
  test::WriteNds(e.FileFullPath, 151361, 100000, Filled(136, 0));
  Decide(e);
  Expect(e, {100000, {"WARNING: POSSIBLE BRICKER: N", kHomebrewWarning}}, "bricker");
  EXPECT_THAT(host.messages,
              ElementsAre("WARNING: POSSIBLE BRICKER DETECTED!!! CHECK LOG! (x.nds)"));
}

// Homebrew DSi images built without digests: only the unit code and the total used size at 0x210
// say where the DSi area ends.
TEST_F(TrimPointTest, NdsDsiWithoutDigestsKeepsItsDsiArea) {
  CW_SKIP_WITHOUT_FIXTURES();
  const std::string fixture = std::string(CW_FIXTURES_DIR) + "/nds/GodMode9i.nds";
  RomFile e = Entry("GodMode9i.nds");
  std::filesystem::copy_file(fixture, e.FileFullPath);
  Decide(e);
  // The published file already ends at its used size. Without the DSi area in the sum, the
  // decision would find a smaller used size and cut real data off.
  Expect(e, {0, {kDsiWarning, "SKIP: File already trimmed (wifi status unknown): P"}, 0, 1},
         "as published");

  Reset();
  // Growing the file appends zeros, so the same header must now lead back to the end at 0x36600
  // (222720 bytes). The entry is reused, which also shows that the second decision replaces the
  // trim size of 0 left by the first.
  std::filesystem::resize_file(e.FileFullPath, 1048576);
  Decide(e);
  Expect(e, {0x36600, {kDsiWarning}}, "padded to 1 MiB");
}

// The header claims 39936 bytes but the file has 39433, 503 fewer. That must be reported as an
// error and not be taken for a file trimmed already.
TEST_F(TrimPointTest, NdsWordAt0x80BeyondTheFileIsAMismatch) {
  CW_SKIP_WITHOUT_FIXTURES();
  const std::string fixture = std::string(CW_FIXTURES_DIR) + "/nds/rockwrestler.nds";
  RomFile e = Entry("rockwrestler.nds");
  std::filesystem::copy_file(fixture, e.FileFullPath);
  Decide(e);
  Expect(e,
         {0,
          {"ERROR: File size mismatch or previously overtrimmed: P", "Stream Size: 39433",
           "TrimOffset: 39936"},
          1},
         "rockwrestler");
}

// One name per format, none of them created. The error line ends in the bare name with no space
// before it, so Expand leaves it alone.
TEST_F(TrimPointTest, UnreadableImagesAreOneErrorEach) {
  for (const char* name : {"missing.nds", "missing.3ds", "missing.gba"}) {
    Reset();
    RomFile e = Entry(name);
    // A leftover value from an earlier decision: the failed one must set it to 0, or a later step
    // could cut by a stale size.
    e.TrimSize = 77;
    Decide(e);
    Expect(e, {0, {std::string("ERROR: Cannot access file: No such file or directory:") + name}, 1},
           name);
  }
}

// One 3DS image and its outcome. messages lists what the user must be shown besides the log, and
// is compared exactly, so an empty list demands silence.
struct CtrCase {
  const char* label;
  std::uint64_t size;
  std::vector<Patch> patches;
  bool skipCard12;
  Outcome want;
  std::vector<std::string> messages;
};

// The cut is the filled size stored at 0x300, and the word at 0x200 tells Card1/2 images apart:
// 0xFFFFFFFF gives no warning, 0x1000 does. In the 600-byte image the word at 0x300 (768) lies
// past the end, so the filled size counts as 0 and is refused. A filled size of 0xFFF is refused
// as well, although it is inside the file.
TEST_F(TrimPointTest, CtrOutcomes) {
  const std::vector<std::uint8_t> magic = {'N', 'C', 'S', 'D'};
  const std::uint32_t filled = 0x1234567;
  // Builds the smallest header the decision accepts: the magic, the writable address and the
  // filled size.
  auto image = [&](std::uint32_t used, std::uint32_t writable) {
    return std::vector<Patch>{{0x100, magic}, {0x200, Le32(writable)}, {0x300, Le32(used)}};
  };
  const std::string card12Warning = "WARNING: Card1/2 rom detected: P";
  const std::vector<CtrCase> cases = {
      {"already trimmed",
       filled,
       image(filled, 0xFFFFFFFF),
       false,
       {0, {"SKIP: File already trimmed: P"}, 0, 1},
       {}},
      {"padded to whole MiB", 0x2000000, image(filled, 0xFFFFFFFF), false, {filled, {}}, {}},
      {"padded to odd size",
       0x2000001,
       image(filled, 0xFFFFFFFF),
       false,
       {filled, {kHomebrewWarning}},
       {}},
      {"card1/2 trimmed with warning",
       0x2000000,
       image(filled, 0x1000),
       false,
       {filled, {card12Warning}},
       {}},
      {"card1/2 skipped",
       0x2000000,
       image(filled, 0x1000),
       true,
       {0, {"SKIP: Card1/2, skipping trimming: P"}, 0, 1},
       {}},
      {"lower-case magic",
       0x2000000,
       {{0x100, {'n', 'c', 's', 'd'}}},
       false,
       {0, {"ERROR: Rom format unsupported or corrupted: P"}, 1},
       {"ncsd"}},
      // The writable-address word reads 0 here too, which marks a Card1/2 image.
      {"filled size past the end reads as zero",
       600,
       {{0x100, magic}},
       false,
       {0,
        {card12Warning, "ERROR: File size mismatch or previously overtrimmed: P",
         "Stream Size: 600", "TrimOffset: 0"},
        1},
       {}},
      {"filled size ending inside the header",
       0x100000,
       image(0xFFF, 0xFFFFFFFF),
       false,
       {0,
        {"ERROR: File size mismatch or previously overtrimmed: P", "Stream Size: 1048576",
         "TrimOffset: 4095"},
        1},
       {}},
      {"filled size beyond the file",
       0x100000,
       image(0x100001, 0xFFFFFFFF),
       false,
       {0,
        {"ERROR: File size mismatch or previously overtrimmed: P", "Stream Size: 1048576",
         "TrimOffset: 1048577"},
        1},
       {}},
      {"too small", 511, {}, false, {0, {"ERROR: Incorrect File: N"}, 1}, {}},
  };
  // Both extensions must lead to the same decisions, so the whole table runs once for each.
  for (const char* name : {"game.3ds", "game.3dz"}) {
    for (const CtrCase& c : cases) {
      Reset();
      session.AppSettings().Skip3DSCard12 = c.skipCard12;
      RomFile e = Entry(name);
      test::WriteImage(e.FileFullPath, c.size, c.patches);
      Decide(e);
      Expect(e, c.want, std::string(name) + ": " + c.label);
      EXPECT_EQ(host.messages, c.messages) << c.label;
    }
  }
}

// A real image whose filled size equals its length, as a check on the header offsets that the
// built images above take for granted.
TEST_F(TrimPointTest, CtrPublishedHomebrewIsAlreadyTrimmed) {
  CW_SKIP_WITHOUT_FIXTURES();
  RomFile e = Entry("homebrew.3ds");
  std::filesystem::copy_file(std::string(CW_FIXTURES_DIR) + "/3ds/homebrew.3ds", e.FileFullPath);
  Decide(e);
  Expect(e, {0, {"SKIP: File already trimmed: P"}, 0, 1}, "homebrew.3ds");
}

// One GBA image and its outcome. There is no used size to state here, since the end of the data
// has to be found from the bytes themselves.
struct GbaCase {
  const char* label;
  std::uint64_t size;
  std::vector<Patch> patches;
  Outcome want;
};

// The end is found by scanning back over the run of equal 0x00 or 0xFF bytes at the file's end.
// Zeros at 500 to 699 before a zero filler can't be told from it and go too, giving 500, while a
// zero at 699 before a 0xFF filler stays, giving 700. A run of one or two bytes counts as already
// trimmed. If nothing or only the first byte would remain, the image is refused.
TEST_F(TrimPointTest, GbaOutcomes) {
  const std::string wrong = "ERROR: Previous trimming was wrong. Untrimmed source rom needed: P";
  const std::string trimmed = "SKIP: File already trimmed: P";
  // A filler run longer than one read block, so the backward scan crosses block boundaries.
  const std::vector<GbaCase> cases = {
      {"data then 0xFF",
       300000,
       {{0, Filled(1000, 0x11)}, {1000, Filled(299000, 0xFF)}},
       {1000, {}}},
      {"data then 0x00", 4096, {{0, Filled(700, 0x22)}}, {700, {}}},
      {"0x00 data bytes go with a 0x00 filler",
       4096,
       {{0, Filled(700, 0x22)}, {500, Filled(200, 0)}},
       {500, {}}},
      {"0x00 data byte kept before a 0xFF filler",
       4096,
       {{0, Filled(699, 0x22)}, {699, {0x00}}, {700, Filled(3396, 0xFF)}},
       {700, {}}},
      {"ends FF FF 00",
       1024,
       {{0, Filled(1021, 0x33)}, {1021, {0xFF, 0xFF, 0x00}}},
       {0, {trimmed}, 0, 1}},
      {"only two filler bytes",
       1024,
       {{0, Filled(1022, 0x33)}, {1022, {0xFF, 0xFF}}},
       {0, {trimmed}, 0, 1}},
      {"all filler", 1024, {{0, Filled(1024, 0xFF)}}, {0, {wrong}, 1}},
      {"only the first byte differs", 1024, {{0, {0x01}}}, {0, {wrong}, 1}},
      {"too small", 511, {}, {0, {"ERROR: Incorrect File: N"}, 1}},
  };
  for (const GbaCase& c : cases) {
    Reset();
    RomFile e = Entry("game.gba");
    test::WriteImage(e.FileFullPath, c.size, c.patches);
    // Reset does not clear the pump count, so the check takes the difference: one pump for an
    // image that is scanned, none for one refused for being under 512 bytes.
    const int pumpsBefore = host.pumps;
    Decide(e);
    Expect(e, c.want, c.label);
    EXPECT_EQ(host.pumps - pumpsBefore, c.size < 512 ? 0 : 1) << c.label;
  }
}

// A real image: the cut at 8811 is not aligned to anything, as the scan works to the byte.
TEST_F(TrimPointTest, GbaFixturesLoseTheirZeroTail) {
  CW_SKIP_WITHOUT_FIXTURES();
  RomFile e = Entry("arm.gba");
  std::filesystem::copy_file(std::string(CW_FIXTURES_DIR) + "/gba/arm.gba", e.FileFullPath);
  Decide(e);
  Expect(e, {8811, {}}, "arm.gba");
}

// 0x100000000 is the first size that no longer fits in 32 bits, where it would become 0. The
// refusal has to come before the size is narrowed to that width.
TEST_F(TrimPointTest, GbaOf4GiBOrMoreIsRefused) {
  RomFile e = Entry("huge.gba");
  test::WriteImage(e.FileFullPath, 0x100000000ULL, {{0, {0x01, 0x02}}});
  Decide(e);
  Expect(e, {0, {"ERROR: File too large for a GBA rom: P"}, 1}, "4 GiB");
}

// Damaged DSi headers: region ends are summed in 64 bits (a wrapped sum once cut a 32 MiB image
// to a few KiB), and the header's own used sizes count too.
TEST_F(TrimPointTest, NdsDsiUsedSizeIsTheFurthestEndIn64Bits) {
  struct Case {
    const char* label;
    std::vector<Patch> header;
    Outcome want;
  };
  // Takes the offset in 64 bits so that the expected log shows the unwrapped sum. The stream size
  // in the text is the 0x2000000 bytes that the loop below writes, so the two must change
  // together.
  const auto mismatch = [](std::uint64_t offset) {
    return Outcome{0,
                   {kDsiWarning, "ERROR: File size mismatch or previously overtrimmed: P",
                    "Stream Size: 33554432", "TrimOffset: " + std::to_string(offset)},
                   1};
  };
  // 0xFFFFF000 + 0x2000 is 0x100001000; in 32 bits it would be 0x1000, a believable cut at 4 KiB.
  // Where the regions end at 0x9000, a larger word 0x80 or 0x210 wins, and a winner beyond the
  // file, such as 0x3000000, is an error and not limited to the file size.
  const std::vector<Case> cases = {
      {"NTR region end wraps",
       {{0x1E0, Le32(0xFFFFF000)},
        {0x1E4, Le32(0x2000)},
        {0x1E8, Le32(0x4000)},
        {0x1EC, Le32(0x1000)}},
       mismatch(0x100001000ULL)},
      {"TWL region end wraps",
       {{0x1E0, Le32(0x4000)},
        {0x1E4, Le32(0x1000)},
        {0x1E8, Le32(0xFFFFFF00)},
        {0x1EC, Le32(0x200)}},
       mismatch(0x100000100ULL)},
      {"word 0x80 beyond the regions",
       {{0x80, Le32(0x800000)},
        {0x1E0, Le32(0x4000)},
        {0x1E4, Le32(0x1000)},
        {0x1E8, Le32(0x8000)},
        {0x1EC, Le32(0x1000)}},
       {0x800000, {kDsiWarning}}},
      {"word 0x210 beyond the regions",
       {{0x1E0, Le32(0x4000)},
        {0x1E4, Le32(0x1000)},
        {0x1E8, Le32(0x8000)},
        {0x1EC, Le32(0x1000)},
        {0x210, Le32(0x900000)}},
       {0x900000, {kDsiWarning}}},
      {"word 0x80 beyond the file",
       {{0x80, Le32(0x3000000)}, {0x1E8, Le32(0x8000)}, {0x1EC, Le32(0x1000)}},
       mismatch(0x3000000)},
  };
  for (const Case& c : cases) {
    Reset();
    RomFile e = Entry("dsi.nds");
    // Written without a claimed used size, so word 0x80 reads 0 unless the case sets it and the
    // region words decide alone.
    test::WriteImage(e.FileFullPath, 0x2000000, c.header);
    Decide(e);
    Expect(e, c.want, c.label);
  }
}

// A used size that ends before a part the header itself places (code, file tables, banner) is a
// damaged header: one error, nothing cut. A part ending right at the used size is whole.
TEST_F(TrimPointTest, NdsUsedSizeMustCoverWhatTheHeaderPlaces) {
  constexpr std::uint32_t kDsUsed = 0x100000;
  constexpr std::uint64_t kSize = 0x400000;
  // Header positions of the two words that place a part. The name must match the log text, because
  // damaged() builds the expected error from it.
  struct Part {
    const char* name;
    std::uint64_t offsetWord, lengthWord;
  };
  const Part parts[] = {
      {"ARM9 binary", 0x020, 0x02C},        {"ARM7 binary", 0x030, 0x03C},
      {"file name table", 0x040, 0x044},    {"FAT", 0x048, 0x04C},
      {"ARM9 overlay table", 0x050, 0x054}, {"ARM7 overlay table", 0x058, 0x05C},
  };
  // A well-formed layout, every part inside the used size; the banner (version 1, 0x840 bytes)
  // last.
  const std::vector<Patch> layout = {
      {0x020, Le32(0x4000)},  {0x02C, Le32(0x8000)},  {0x030, Le32(0x20000)}, {0x03C, Le32(0x4000)},
      {0x040, Le32(0x30000)}, {0x044, Le32(0x100)},   {0x048, Le32(0x30200)}, {0x04C, Le32(0x80)},
      {0x050, Le32(0x30400)}, {0x054, Le32(0x40)},    {0x058, Le32(0x30500)}, {0x05C, Le32(0x20)},
      {0x068, Le32(0x31000)}, {0x31000, {0x01, 0x00}}};
  const auto damaged = [](const std::string& part) {
    return Outcome{0, {"ERROR: Damaged header, used size ends before its " + part + ": P"}, 1};
  };
  const Outcome whole{kDsUsed, {}};

  struct Case {
    std::string label;
    std::vector<Patch> patches;
    std::vector<std::uint8_t> wifi;
    Outcome want;
  };
  std::vector<Case> cases = {{"every part inside", {}, {}, whole}};
  // Tests the limit from both sides for each part: with length 0x100, offset 0xFFF00 ends exactly
  // at 0x100000 and passes, while 0xFFF01 ends one byte later and is refused.
  for (const Part& p : parts) {
    const std::uint32_t length = 0x100;
    cases.push_back({std::string(p.name) + " ending at the used size",
                     {{p.offsetWord, Le32(kDsUsed - length)}, {p.lengthWord, Le32(length)}},
                     {},
                     whole});
    cases.push_back({std::string(p.name) + " one byte past it",
                     {{p.offsetWord, Le32(kDsUsed - length + 1)}, {p.lengthWord, Le32(length)}},
                     {},
                     damaged(p.name)});
  }
  // Data in the wifi block raises the trim size to 0x100088, but the header's parts are still held
  // to 0x100000: one ending at 0x100080 is refused even though the cut would keep it.
  const std::vector<std::uint8_t> wifiData = Filled(136, 0x42);
  // The banner has no length word; its version gives the length, so at the same offset version 1
  // just fits and version 0x0103 runs past the used size. With a length of 0 the offset is
  // ignored, however high it is.
  cases.insert(cases.end(),
               {
                   {"banner ending at the used size",
                    {{0x068, Le32(kDsUsed - 0x840)}, {kDsUsed - 0x840, {0x01, 0x00}}},
                    {},
                    whole},
                   {"a DSi banner is longer",
                    {{0x068, Le32(kDsUsed - 0x840)}, {kDsUsed - 0x840, {0x03, 0x01}}},
                    {},
                    damaged("banner")},
                   {"banner beyond the file", {{0x068, Le32(0xFFFFFF00)}}, {}, damaged("banner")},
                   {"offset and length of the highest values do not wrap",
                    {{0x048, Le32(0xFFFFFFFF)}, {0x04C, Le32(0xFFFFFFFF)}},
                    {},
                    damaged("FAT")},
                   {"a part of length 0 is absent",
                    {{0x040, Le32(0xFFFFFFF0)}, {0x044, Le32(0)}},
                    {},
                    whole},
                   {"a part inside the wifi block of a wifi game",
                    {{0x030, Le32(kDsUsed)}, {0x03C, Le32(0x80)}},
                    wifiData,
                    damaged("ARM7 binary")},
                   {"wifi game, every part inside",
                    {},
                    wifiData,
                    {kDsUsed + 136, {"INFO: Wifi game: P"}, 0, 0, 1}},
               });
  for (const Case& c : cases) {
    Reset();
    RomFile e = Entry("game.nds");
    std::vector<Patch> patches = layout;
    // The case's patches go after the layout so that they overwrite its words; in the other order
    // the sound layout would hide the damage.
    patches.insert(patches.end(), c.patches.begin(), c.patches.end());
    test::WriteNds(e.FileFullPath, kSize, kDsUsed, c.wifi, patches);
    Decide(e);
    Expect(e, c.want, c.label);
  }

  // DSi-enhanced: the used size is the end of the TWL region (0x200000), past word 0x80
  // (0x100000); the DSi binaries must lie inside it too.
  const std::vector<Patch> dsi = {{0x1E0, Le32(0x4000)},
                                  {0x1E4, Le32(kDsUsed - 0x4000)},
                                  {0x1E8, Le32(kDsUsed)},
                                  {0x1EC, Le32(kDsUsed)}};
  // The regions end at 0x4000 + 0xFC000 = 0x100000 and 0x100000 + 0x100000 = 0x200000. The ARM7i
  // binary at 0x1F0000 with length 0x10000 ends right at that limit and passes; at 0x200000 a
  // length of 1 is already too much. The ARM9i binary at 0x1FF000 ends at 0x201000 and is refused.
  const std::vector<Case> dsiCases = {
      {"DSi binaries past word 0x80, inside the TWL region",
       {{0x1C0, Le32(0x180000)},
        {0x1CC, Le32(0x10000)},
        {0x1D0, Le32(0x1F0000)},
        {0x1DC, Le32(0x10000)},
        {0x068, Le32(0x1FD000)},
        {0x1FD000, {0x03, 0x01}}},
       {},
       {0x200000, {kDsiWarning}}},
      {"ARM9i binary past the TWL region",
       {{0x1C0, Le32(0x1FF000)}, {0x1CC, Le32(0x2000)}},
       {},
       {0, {kDsiWarning, "ERROR: Damaged header, used size ends before its ARM9i binary: P"}, 1}},
      {"ARM7i binary past the TWL region",
       {{0x1D0, Le32(0x200000)}, {0x1DC, Le32(1)}},
       {},
       {0, {kDsiWarning, "ERROR: Damaged header, used size ends before its ARM7i binary: P"}, 1}},
  };
  for (const Case& c : dsiCases) {
    Reset();
    RomFile e = Entry("dsi.nds");
    std::vector<Patch> patches = layout;
    // Order matters: the DSi regions come on top of the layout, and the case's words last, so that
    // its banner offset replaces the one in the layout.
    patches.insert(patches.end(), dsi.begin(), dsi.end());
    patches.insert(patches.end(), c.patches.begin(), c.patches.end());
    test::WriteNds(e.FileFullPath, kSize, kDsUsed, c.wifi, patches);
    Decide(e);
    Expect(e, c.want, c.label);
  }
}

// The filled size must cover every partition of the NCSD table (media units of 0x200 << byte
// 0x18E); a filled size that ends before the last partition would cut it off.
TEST_F(TrimPointTest, CtrFilledSizeMustCoverThePartitionTable) {
  // One NCSD table with the filled size beside it. Partitions fill the table's slots in order, so
  // a later slot is reached by putting {0, 0} in those before it.
  struct Case {
    const char* label;
    std::uint8_t unitShift;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> partitions;  // offset, length in units
    std::uint32_t filled;
    Outcome want;
  };
  // The offset reported is the filled size that falls short, not the partition end that it misses.
  const auto mismatch = [](std::uint32_t offset) {
    return Outcome{0,
                   {"ERROR: File size mismatch or previously overtrimmed: P",
                    "Stream Size: 16777216", "TrimOffset: " + std::to_string(offset)},
                   1};
  };
  // Offset 0x20 plus length 0x1000 is 0x1020 units, and 0x1020 * 0x200 = 0x204000. With a shift of
  // 1 the unit is 0x400 and the same partition ends at 0x408000, so 0x204000 falls short. In the
  // last case 0xFFFFFFF0 + 0x100 would wrap to 0xF0 units in 32 bits, an end of 0x1E000 that would
  // wrongly pass.
  const std::vector<Case> cases = {
      {"filled size at the end of the last partition",
       0,
       {{0x20, 0x1000}},
       0x204000,
       {0x204000, {}}},
      {"filled size beyond the partitions",
       0,
       {{0x20, 0x1000}, {0x1020, 0x100}},
       0x300000,
       {0x300000, {}}},
      {"last partition cut off",
       0,
       {{0x20, 0x1000}, {0x1020, 0x100}},
       0x204000,
       mismatch(0x204000)},
      {"larger media unit", 1, {{0x20, 0x1000}}, 0x204000, mismatch(0x204000)},
      {"partition in a later slot",
       0,
       {{0x20, 0x100}, {0, 0}, {0, 0}, {0x6000, 0x10}},
       0x200000,
       mismatch(0x200000)},
      {"unused slot with an offset", 0, {{0x20, 0x1000}, {0x7000, 0}}, 0x204000, {0x204000, {}}},
      {"partition end past 4 GiB", 0, {{0xFFFFFFF0, 0x100}}, 0x200000, mismatch(0x200000)},
  };
  for (const Case& c : cases) {
    Reset();
    RomFile e = Entry("game.3ds");
    // The 0xFFFFFFFF at 0x200 keeps the Card1/2 warning out of the log, so a sound table leaves it
    // empty.
    std::vector<Patch> header = {{0x100, {'N', 'C', 'S', 'D'}},
                                 {0x18E, {c.unitShift}},
                                 {0x200, Le32(0xFFFFFFFF)},
                                 {0x300, Le32(c.filled)}};
    for (std::size_t i = 0; i < c.partitions.size(); ++i) {
      // Each slot takes 8 bytes, the offset word and then the length word: slot 3 has them at
      // 0x138 and 0x13C.
      header.push_back({0x120 + 8 * i, Le32(c.partitions[i].first)});
      header.push_back({0x124 + 8 * i, Le32(c.partitions[i].second)});
    }
    test::WriteImage(e.FileFullPath, 0x1000000, header);
    Decide(e);
    Expect(e, c.want, c.label);
  }
}

}  // namespace
}  // namespace cw
