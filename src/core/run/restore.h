#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/catalogue/rom_catalogue.h"
#include "core/entries/rom_file.h"
#include "core/image/image_digest.h"

namespace cw {

// What restoring one image comes to, decided from one read of it.
struct RestorePlan {
  enum class Kind {
    Verified,     // a known dump: padded to its size with the padding that matched, then checked
    Unverified,   // no known dump: the size its header tells, padded with the chosen fill
    AlreadyFull,  // at (or above) its full size already
    NoSize,       // no known dump, and its header tells no full size
    NotKnown,     // no known dump, and images no list knows are not to be padded
  };
  Kind kind = Kind::NoSize;
  std::int64_t fromSize = 0;  // the image's size now
  std::int64_t fullSize = 0;
  std::uint8_t fill = 0xFF;
  std::int64_t zeroUntil = 0;  // a DS dump's zero block: 0x00 from fromSize up to here, then fill
  std::string title;           // Verified: the dump's title
  std::uint32_t imageCrc = 0;  // the image as it is now
  std::optional<std::uint32_t> expectedCrc;  // Verified: the dump's CRC, checked before commit
  VerifyOutcome dump;  // Verified: the catalogue's match, with the SHA-1/MD5 its DAT gives

  std::int64_t Added() const { return fullSize - fromSize; }
};

// A known dump decides size and padding. Without one, and only with `padUnknown`, the header
// gives the size and `fill` (0xFF when not given) the padding; otherwise the plan is NotKnown.
RestorePlan PlanRestore(RomTypes type, const ImageDigest& digest, const RomCatalogue& catalogue,
                        bool padUnknown, std::optional<std::uint8_t> fill);

enum class PadResult {
  Done,
  Stopped,      // the progress callback asked to stop
  CrcMismatch,  // the padded image did not give the dump's CRC
  Changed,      // the image's size is no longer the one the plan was made from
};

// Extends the image at `path` to the plan's full size with its padding and checks the result's
// CRC when the plan has one. On any failure (stop, wrong CRC, a write error such as a full disk)
// the image is cut back to its old length, so it is as it was. Write errors are thrown as
// std::system_error after that. A journal beside the image lets the next run cut it back when
// this process is killed meanwhile (restore_journal.h).
PadResult PadInPlace(const std::string& path, const RestorePlan& plan,
                     const ReadProgress& progress = {});

// Writes the restored image to `dest` (under a temporary name, renamed into place when complete
// and checked); `source` is only read. Nothing is left at `dest` on failure.
PadResult PadIntoCopy(const std::string& source, const std::string& dest, const RestorePlan& plan,
                      const ReadProgress& progress = {});

}  // namespace cw
