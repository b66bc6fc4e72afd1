#pragma once

#include <cstddef>
#include <cstdint>

namespace cw::fuzz {

// One fuzz input for the tag-text reader and writer: "<flags><node name>\n<item name>\n<document>".
// Aborts when an invariant breaks; the sanitizers catch the rest. Also run over the kept inputs
// by the ordinary tests.
void RunTagTextCase(const std::uint8_t* data, std::size_t size);

}  // namespace cw::fuzz
