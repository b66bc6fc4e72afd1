#pragma once

#include <cstddef>
#include <cstdint>

namespace cw {

// The CRC-32 of ZIP and RAR (zlib's crc32 convention: start with 0, feed the previous result back
// in to continue). Uses carry-less multiplication where the processor has it: checking a large
// stored entry then costs a fraction of writing it.
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace cw
