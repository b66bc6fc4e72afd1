#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/image_check.h"
#include "core/rom_catalogue.h"
#include "core/rom_file.h"

namespace cw {

// What restoring one image comes to, decided from one read of it.
struct RestorePlan {
  enum class Kind {
    Verified,     // a known dump: padded to its size with the fill that matched, then checked
    Unverified,   // no known dump: the size its header tells, padded with the chosen fill
    AlreadyFull,  // at (or above) its full size already
    NoSize,       // no known dump, and its header tells no full size
  };
  Kind kind = Kind::NoSize;
  std::int64_t fromSize = 0;  // the image's size now
  std::int64_t fullSize = 0;
  std::uint8_t fill = 0xFF;
  std::string title;                         // Verified: the dump's title
  std::uint32_t imageCrc = 0;                // the image as it is now
  std::optional<std::uint32_t> expectedCrc;  // Verified: the dump's CRC, checked before commit

  std::int64_t Added() const { return fullSize - fromSize; }
};

// A known dump decides size and fill; without one the header gives the size and `fill` (0xFF
// when not given) the padding.
RestorePlan PlanRestore(RomTypes type, const ImageDigest& digest, const RomCatalogue& catalogue,
                        std::optional<std::uint8_t> fill);

enum class PadResult {
  Done,
  Stopped,      // the progress callback asked to stop
  CrcMismatch,  // the padded image did not give the dump's CRC
  Changed,      // the image's size is no longer the one the plan was made from
};

// Extends the image at `path` to the plan's full size with its fill and checks the result's CRC
// when the plan has one. On any failure (stop, wrong CRC, a write error such as a full disk) the
// image is cut back to its old length, so it is as it was. Write errors are thrown as
// std::system_error after that.
PadResult PadInPlace(const std::string& path, const RestorePlan& plan,
                     const ReadProgress& progress = {});

// Writes the restored image to `dest` (under a temporary name, renamed into place when complete
// and checked); `source` is only read. Nothing is left at `dest` on failure.
PadResult PadIntoCopy(const std::string& source, const std::string& dest, const RestorePlan& plan,
                      const ReadProgress& progress = {});

}  // namespace cw
