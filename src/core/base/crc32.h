#pragma once

#include <cstddef>
#include <cstdint>

namespace cw {

// The CRC-32 of ZIP, RAR and the ROM lists (zlib's crc32 convention: start with 0, feed the
// previous result back in to continue). Uses carry-less multiplication where the processor has
// it: checking a large image then costs a fraction of reading it.
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size);

// The CRC-32 of the data whose CRC is `crc` followed by `count` bytes of `fill`, without touching
// those bytes: O(log count) arithmetic. This is how an image is matched against the size it had
// before its padding was cut off.
std::uint32_t Crc32AppendRun(std::uint32_t crc, std::uint64_t count, std::uint8_t fill);

// The CRC-32 of `count` bytes of `fill`.
inline std::uint32_t Crc32OfRun(std::uint64_t count, std::uint8_t fill) {
  return Crc32AppendRun(0, count, fill);
}

}  // namespace cw
