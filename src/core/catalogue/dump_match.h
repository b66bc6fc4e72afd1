#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/catalogue/rom_catalogue.h"
#include "core/image/image_digest.h"
#include "core/platform/file_io.h"

namespace cw {

// The one hash of a dump a DAT gives that decides (its SHA-1, else its MD5), taken over an image's
// bytes as they come and then over the padding the dump has beyond them.
class DumpHasher {
 public:
  explicit DumpHasher(const DumpHashes& wanted);
  ~DumpHasher();
  DumpHasher(const DumpHasher&) = delete;
  DumpHasher& operator=(const DumpHasher&) = delete;

  // Whether this is the hash that decides for a dump listed with `hashes`.
  bool Decides(const DumpHashes& hashes) const;
  void Update(const void* data, std::size_t size);
  // After the image's `imageSize` bytes: adds the outcome's padding (a DS zero block, then the
  // fill) up to its full size and compares. The name of the hash when it differs, empty when it
  // agrees; nothing when `progress` stopped it.
  std::optional<std::string> Finish(std::int64_t imageSize, const VerifyOutcome& outcome,
                                    const ReadProgress& progress = {});

 private:
  struct Context;
  bool sha1_;
  std::unique_ptr<Context> ctx_;
};

// Whether the first `imageSize` bytes of the image, followed by padding of the outcome's fill up
// to its full size, have the SHA-1 its DAT gives (or, without one, the MD5): a CRC-32 is easily
// forged, so a DAT's stronger hash has the last word. Returns the name of the hash that differs
// ("SHA-1", "MD5"), empty when it agrees or the DAT gives none; nothing when `progress` stopped
// it. Throws std::system_error on read errors, or when the file shrank meanwhile.
std::optional<std::string> DumpHashDiffers(const File& f, std::int64_t imageSize,
                                           const VerifyOutcome& outcome,
                                           const ReadProgress& progress = {});

// The catalogue's decision for an image of `type` read as `digest`, with every padding its kind
// of dump may have.
VerifyOutcome DecideImage(const RomCatalogue& catalogue, RomTypes type, const ImageDigest& digest);

}  // namespace cw
