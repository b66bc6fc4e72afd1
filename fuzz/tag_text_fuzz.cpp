// libFuzzer entry for the tag-text reader and writer.
#include <cstddef>
#include <cstdint>

#include "tag_text_case.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cw::fuzz::RunTagTextCase(data, size);
  return 0;
}
