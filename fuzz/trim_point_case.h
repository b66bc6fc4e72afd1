#pragma once

#include <cstddef>
#include <cstdint>

namespace cw::fuzz {

// One fuzz input for the three trim-point calculators:
//   byte 0      the system: 0 DS/DSi, 1 3DS, 2 GBA (taken modulo 3)
//   byte 1      options: bit 0 "Skip DSi roms", bit 1 "Skip 3DS Card1/2 roms"
//   bytes 2..5  a little-endian count of zero bytes appended to the image (sparse, so large
//               images cost nothing; capped per system, see the .cpp)
//   the rest    the start of the image
// The image is decided from a memory buffer and the options alone. Aborts when the decision breaks
// an invariant (a cut into the header, past the end, of data); the sanitizers catch the rest. Also
// run over the kept inputs by the ordinary tests.
void RunTrimPointCase(const std::uint8_t* data, std::size_t size);

}  // namespace cw::fuzz
