// libFuzzer entry for the DAT reader (Logiqx XML) and the decision over its dumps.
#include <cstddef>
#include <cstdint>

#include "dat_reader_case.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cw::fuzz::RunDatReaderCase(data, size);
  return 0;
}
