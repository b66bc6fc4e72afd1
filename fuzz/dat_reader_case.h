#pragma once

#include <cstddef>
#include <cstdint>

namespace cw::fuzz {

// One fuzz input for the DAT reader and the decision over its dumps:
//   bytes 0..7   a little-endian image size to decide (signed 64-bit)
//   bytes 8..11  the image's CRC-32
//   the rest     the DAT file's text
// Aborts when a decision contradicts itself (see the .cpp); the sanitizers catch the rest. Also
// run over the kept inputs by the ordinary tests.
void RunDatReaderCase(const std::uint8_t* data, std::size_t size);

}  // namespace cw::fuzz
