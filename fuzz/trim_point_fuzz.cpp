// libFuzzer entry for the trim-point calculators (DS/DSi, 3DS, GBA).
#include <cstddef>
#include <cstdint>

#include "trim_point_case.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cw::fuzz::RunTrimPointCase(data, size);
  return 0;
}
