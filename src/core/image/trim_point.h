#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/image/byte_source.h"
#include "core/image/rom_types.h"

namespace cw {

// The options the trim-point calculators read.
struct TrimOptions {
  bool SkipDSi = false;        // a DSi-enhanced DS image is skipped, not cut
  bool Skip3DSCard12 = false;  // a 3DS Card1/2 image is skipped, not cut
};

// Asked while the GBA calculator scans its filler run backwards (per block read, and once more
// with `done` true when the scan is over); false stops the calculator.
using ScanCheck = std::function<bool(bool done)>;

// What a calculator decided about one image.
enum class TrimKind : std::uint8_t {
  Cut,             // cut to NewSize
  AlreadyTrimmed,  // nothing to cut
  Skip,            // left alone because the options say so
  Error,           // the image is not what it should be (or could not be read)
  Stopped,         // the scan check said stop; nothing is decided
};

enum class TrimReason : std::uint8_t {
  None,
  WifiStatusUnknown,  // already trimmed: a DS image ending at its used size
  WifiDataFound,      // already trimmed: a DS image ending after a wifi block with data
  DsiRom,             // skipped: DSi-enhanced
  Card12,             // skipped: a 3DS Card1/2 image
  IncorrectFile,      // shorter than any image
  SizeMismatch,       // the used size lies outside the image or inside its header
  DamagedHeader,      // the used size ends before a part the header places (Detail names it)
  PreviousTrimWrong,  // an earlier cut went into the data
  UnsupportedFormat,  // a 3DS image without the NCSD magic (Detail: its four bytes as text)
  TooLargeForGba,
  CannotRead,  // a read failed (Detail: the system's text)
};

// What the run tells before the outcome, in this order.
enum class TrimNote : std::uint8_t {
  PossibleBricker,      // a DS image of a size known from harmful homebrew
  DsiRom,               // a DSi-enhanced DS image that is cut
  Card12,               // a 3DS Card1/2 image that is cut
  HomebrewOrRetrimmed,  // padding of an odd length: homebrew or an earlier wrong trim
  EmptyWifiBlock,       // a DS image ending after an empty wifi block, which is cut off
  WifiGame,             // a DS image whose wifi block holds data, which is kept
};

struct TrimDecision {
  TrimKind Kind = TrimKind::Error;
  TrimReason Reason = TrimReason::None;
  std::uint32_t NewSize = 0;  // Cut: the length to cut to
  bool HasWifi = false;       // DS: the block after the used size holds wifi data
  std::vector<TrimNote> Notes;
  std::string Detail;
  // SizeMismatch: the image's size and the offset its header gave.
  std::int64_t ImageSize = 0;
  std::uint64_t Offset = 0;
};

// The trim-point calculators: pure functions of an image's bytes and the options. They read, and
// nothing else: telling, counting and asking is the run's part. A read failure is an Error of
// reason CannotRead, with the notes found before it.
TrimDecision DecideNdsTrim(const ByteSource& image, const TrimOptions& options);
TrimDecision Decide3dsTrim(const ByteSource& image, const TrimOptions& options);
TrimDecision DecideGbaTrim(const ByteSource& image, const ScanCheck& check = {});
// The calculator of the image's kind (an Error of IncorrectFile for romNone).
TrimDecision DecideTrimPoint(RomTypes type, const ByteSource& image, const TrimOptions& options,
                             const ScanCheck& check = {});

}  // namespace cw
