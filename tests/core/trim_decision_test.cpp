// The trim-point calculators as pure functions: bytes in memory and options in, a decision out.
// The lines a run makes of the decisions are tested in trimmers_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "core/image/trim_point.h"
#include "image_builder.h"

namespace cw {
namespace {

using test::Filled;
using test::Le32;
using test::Patch;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The patched bytes of an image; what lies past the last patch reads as zeros up to `size`.
std::vector<std::uint8_t> Stored(const std::vector<Patch>& patches) {
  // Grows to the end of the furthest patch, with zeros in the gaps. Patches may come in any order,
  // and where two overlap the later one wins. No patches give an empty vector, which the row for
  // the too small GBA image uses.
  std::vector<std::uint8_t> bytes;
  for (const Patch& p : patches) {
    if (bytes.size() < p.offset + p.bytes.size()) bytes.resize(p.offset + p.bytes.size());
    std::copy(p.bytes.begin(), p.bytes.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(p.offset));
  }
  return bytes;
}

TEST(TrimDecision, KindsReasonsAndNotesFromBytesAlone) {
  // These bytes stand right behind the game data, so a cut that keeps them ends 136 bytes later:
  // 0x100000 + 136 is 1048712.
  const std::vector<std::uint8_t> wifi = Filled(136, 0x42);
  // The words at 0x1E8 and 0x1EC add up to 0x10000, which is where the wifi bytes are placed. The
  // expected end is therefore 0x10000 + 136, or 65672, far beyond what the word at 0x80 alone
  // would give.
  const std::vector<Patch> dsiWithWifi = {{0x80, Le32(0x1000)},  {0x1E0, Le32(0x4000)},
                                          {0x1E4, Le32(0x1000)}, {0x1E8, Le32(0x8000)},
                                          {0x1EC, Le32(0x8000)}, {0x10000, wifi}};
  const std::vector<std::uint8_t> ncsd = {'N', 'C', 'S', 'D'};
  struct Case {
    const char* label;
    RomTypes type;
    // The length the image claims to have, usually far more than the patches fill, so large images
    // cost little memory.
    std::int64_t size;
    std::vector<Patch> patches;
    TrimOptions options;
    TrimKind kind;
    TrimReason reason;
    // Stays 0 unless the decision is a cut; callers have to look at the kind before using it.
    std::uint32_t newSize;
    std::vector<TrimNote> notes;
    std::string detail;
  };
  // Some rows differ in one detail. The DSi image that already has its final length is still a
  // cut, with a note, while the plain DS image of exactly 0x100000 bytes is already trimmed, its
  // wifi status unknown because nothing follows the data. In the damaged header the FAT starts at
  // 0x100000 and is 1 byte long, so it ends one byte past the used size. The Card1/2 rows share
  // their bytes, and only the option turns a cut into a skip.
  const std::vector<Case> cases = {
      {"DS cut with wifi",
       RomTypes::romNDS,
       0x400000,
       {{0x80, Le32(0x100000)}, {0x100000, wifi}},
       {},
       TrimKind::Cut,
       TrimReason::None,
       0x100000 + 136,
       {TrimNote::WifiGame},
       ""},
      {"DSi notes in order",
       RomTypes::romNDS,
       0x10000 + 136,
       dsiWithWifi,
       {},
       TrimKind::Cut,
       TrimReason::None,
       0x10000 + 136,
       {TrimNote::DsiRom, TrimNote::HomebrewOrRetrimmed, TrimNote::WifiGame},
       ""},
      {"DSi skipped",
       RomTypes::romNDS,
       0x400000,
       dsiWithWifi,
       {true, false},
       TrimKind::Skip,
       TrimReason::DsiRom,
       0,
       {},
       ""},
      {"bricker size noted, image still cut",
       RomTypes::romNDS,
       151361,
       {{0x80, Le32(100000)}},
       {},
       TrimKind::Cut,
       TrimReason::None,
       100000,
       {TrimNote::PossibleBricker, TrimNote::HomebrewOrRetrimmed},
       ""},
      {"damaged header names its part",
       RomTypes::romNDS,
       0x400000,
       {{0x80, Le32(0x100000)}, {0x048, Le32(0x100000)}, {0x04C, Le32(1)}},
       {},
       TrimKind::Error,
       TrimReason::DamagedHeader,
       0,
       {},
       "FAT"},
      {"DS already trimmed",
       RomTypes::romNDS,
       0x100000,
       {{0x80, Le32(0x100000)}},
       {},
       TrimKind::AlreadyTrimmed,
       TrimReason::WifiStatusUnknown,
       0,
       {},
       ""},
      {"3DS Card1/2 noted and cut",
       RomTypes::rom3DS,
       0x200000,
       {{0x100, ncsd}, {0x200, Le32(0x1000)}, {0x300, Le32(0x100000)}},
       {},
       TrimKind::Cut,
       TrimReason::None,
       0x100000,
       {TrimNote::Card12},
       ""},
      {"3DS Card1/2 skipped",
       RomTypes::rom3DS,
       0x200000,
       {{0x100, ncsd}, {0x200, Le32(0x1000)}, {0x300, Le32(0x100000)}},
       {false, true},
       TrimKind::Skip,
       TrimReason::Card12,
       0,
       {},
       ""},
      {"3DS magic told as text",
       RomTypes::rom3DS,
       0x200000,
       {{0x100, {'n', 'c', 's', 'd'}}},
       {},
       TrimKind::Error,
       TrimReason::UnsupportedFormat,
       0,
       {},
       "ncsd"},
      {"GBA data then zeros",
       RomTypes::romGBA,
       4096,
       {{0, Filled(700, 0x22)}},
       {},
       TrimKind::Cut,
       TrimReason::None,
       700,
       {},
       ""},
      {"GBA without a filler run",
       RomTypes::romGBA,
       1024,
       {{0, Filled(1024, 0x33)}},
       {},
       TrimKind::AlreadyTrimmed,
       TrimReason::None,
       0,
       {},
       ""},
      {"GBA too small",
       RomTypes::romGBA,
       100,
       {},
       {},
       TrimKind::Error,
       TrimReason::IncorrectFile,
       0,
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<std::uint8_t> bytes = Stored(c.patches);
    const TrimDecision d = DecideTrimPoint(c.type, MemoryBytes(bytes, c.size), c.options);
    EXPECT_EQ(d.Kind, c.kind);
    EXPECT_EQ(d.Reason, c.reason);
    EXPECT_EQ(d.NewSize, c.newSize);
    // Compares order as well as content, since the notes are expected in the sequence in which
    // they were found.
    EXPECT_THAT(d.Notes, ElementsAreArray(c.notes));
    EXPECT_EQ(d.Detail, c.detail);
  }
}

TEST(TrimDecision, SizeMismatchCarriesSizeAndOffset) {
  // The header claims 0x500000 used bytes in an image of 0x400000, so no cut is possible. The
  // decision carries both numbers, the real length in ImageSize and the claimed end in Offset.
  const std::vector<std::uint8_t> bytes = Stored({{0x80, Le32(0x500000)}});
  const TrimDecision d = DecideNdsTrim(MemoryBytes(bytes, 0x400000), {});
  EXPECT_EQ(d.Kind, TrimKind::Error);
  EXPECT_EQ(d.Reason, TrimReason::SizeMismatch);
  EXPECT_EQ(d.ImageSize, 0x400000);
  EXPECT_EQ(d.Offset, 0x500000u);
}

// The GBA scan asks the check per block and once at its end; a "stop" there decides nothing.
TEST(TrimDecision, GbaScanStopsWhenTheCheckSaysSo) {
  const std::vector<std::uint8_t> bytes = Filled(1000, 0x11);
  // Data ends at 1000 and the rest up to 300000 reads as zeros, long enough for the scan to need
  // several blocks.
  const MemoryBytes image(bytes, 300000);
  for (const bool stopAtEnd : {false, true}) {
    SCOPED_TRACE(stopAtEnd ? "at the end" : "during the scan");
    int asked = 0;
    bool sawEnd = false;
    const TrimDecision d = DecideGbaTrim(image, [&](bool done) {
      ++asked;
      sawEnd = sawEnd || done;
      // With stopAtEnd the blocks pass and only the final question is refused; without it the very
      // first block is.
      return stopAtEnd ? !done : false;
    });
    EXPECT_EQ(d.Kind, TrimKind::Stopped);
    EXPECT_EQ(d.NewSize, 0u);
    EXPECT_EQ(sawEnd, stopAtEnd);
    // 300000 bytes are four full blocks of 65536, together 262144, and a fifth of 37856. With the
    // question at the end that makes six.
    EXPECT_EQ(asked, stopAtEnd ? 6 : 1);  // five blocks of 64 KiB, then the end
  }
  int ends = 0;
  const TrimDecision d = DecideGbaTrim(image, [&](bool done) {
    // Adds 1 only for the final question, so the count shows that it is asked once in a complete
    // scan.
    ends += done;
    return true;
  });
  EXPECT_EQ(d.Kind, TrimKind::Cut);
  EXPECT_EQ(d.NewSize, 1000u);
  EXPECT_EQ(ends, 1);
}

// A source that fails after the first read: the decision keeps the notes found before it.
class FailingBytes : public ByteSource {
 public:
  // Size answers while ReadAt throws on each call, so a calculator can learn nothing but the
  // length.
  explicit FailingBytes(std::int64_t size) : size_(size) {}
  std::int64_t Size() const override { return size_; }
  std::size_t ReadAt(std::int64_t, void*, std::size_t) const override {
    throw std::system_error(EIO, std::generic_category());
  }

 private:
  std::int64_t size_;
};

TEST(TrimDecision, AReadFailureIsAnErrorWithTheNotesBeforeIt) {
  // The length 151361 alone earns the bricker note, before a byte is read. The note has to survive
  // the failure that follows, while the GBA calculator has nothing to note from a length.
  const TrimDecision d = DecideNdsTrim(FailingBytes(151361), {});
  EXPECT_EQ(d.Kind, TrimKind::Error);
  EXPECT_EQ(d.Reason, TrimReason::CannotRead);
  // Asked of the same category instead of written out, because the wording of system messages
  // differs between platforms.
  EXPECT_EQ(d.Detail, std::generic_category().message(EIO));
  EXPECT_THAT(d.Notes, ElementsAre(TrimNote::PossibleBricker));
  EXPECT_THAT(DecideGbaTrim(FailingBytes(4096)).Notes, IsEmpty());
}

}  // namespace
}  // namespace cw
