// libFuzzer entry for the tag-text reader and writer.
#include <cstddef>
#include <cstdint>

#include "lib_xml2_case.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cw::fuzz::RunLibXml2Case(data, size);
  return 0;
}
