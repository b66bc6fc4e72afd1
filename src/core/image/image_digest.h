#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/image/rom_types.h"
#include "core/platform/file_io.h"

namespace cw {

// A DS dump holds a block of this many bytes right after its used size (header word 0x80), zero
// unless the game keeps wifi data there, and 0xFF after that.
constexpr std::int64_t kDsZeroBlock = 136;

// What one read of an image gives: its size, its CRC-32 and the first bytes of its header.
struct ImageDigest {
  std::int64_t Size = 0;
  std::uint32_t Crc = 0;
  std::array<std::uint8_t, 0x200> Head{};  // zeros past the end of a short image
  // Set when the bytes from FillFrom to the end are all one value: that value. FillFrom is the
  // offset asked for; with no such offset (or past the end) nothing is set.
  std::optional<std::uint8_t> TailFill;
};

// Called between blocks of a long read with the bytes read so far; returning false stops the
// read (the digest is then incomplete and the caller discards it).
using ReadProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// Reads the whole image once. `fillFrom` (when >= 0) also checks that the bytes from there to the
// end are one repeated value, in the same read. Returns nothing when `progress` stopped it.
// Throws std::system_error on read errors, or when the file shrinks meanwhile.
std::optional<ImageDigest> ReadImageDigest(const File& f, std::int64_t fillFrom = -1,
                                           const ReadProgress& progress = {});

// An image's digest taken from its bytes as they come, e.g. unpacked from an archive: Add every
// block in order, then read Digest. No tail check.
class DigestBuilder {
 public:
  void Add(const void* data, std::size_t size);
  const ImageDigest& Digest() const { return d_; }

 private:
  ImageDigest d_;
};

// The CRC-32 of the bytes from `from` up to `to` (exclusive), continued from `crc`.
std::uint32_t CrcOfRange(const File& f, std::uint32_t crc, std::int64_t from, std::int64_t to);

// The DS game code (header 0x0C, 4 bytes) when it is printable ASCII, else empty.
std::string DsGameCode(const std::array<std::uint8_t, 0x200>& head);

// For a DS image that ends at its used size (header word 0x80) or inside the zero block after it:
// the end of that block, where a dump's 0xFF padding starts. Else 0.
std::int64_t DsZeroBlockEnd(RomTypes type, const ImageDigest& digest);

// The full size of an image as its header tells it: DS 128 KiB << byte 0x14; 3DS the NCSD image
// size at 0x104 in media units; GBA the next power of two of its size (itself when it is one).
// Nothing when the header does not tell (no NCSD magic, a capacity beyond 4 GiB, an empty file).
std::optional<std::int64_t> FullSizeFromHeader(RomTypes type, const ImageDigest& digest);

}  // namespace cw
