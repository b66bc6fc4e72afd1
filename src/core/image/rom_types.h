#pragma once

#include <cstdint>
#include <string_view>

namespace cw {

enum class RomTypes : std::uint8_t { romNone = 0, rom3DS = 1, romNDS = 2, romGBA = 3 };

// The image kind for a file name by its extension (ASCII letters folded); romNone for any other.
RomTypes RomTypeForName(std::string_view name);

}  // namespace cw
