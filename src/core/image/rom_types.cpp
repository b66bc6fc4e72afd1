#include "core/image/rom_types.h"

#include <algorithm>
#include <string>

#include "core/base/text_util.h"

namespace cw {

RomTypes RomTypeForName(std::string_view name) {
  // Every image extension has four characters, dot included: the name's last four are looked at.
  const std::string_view ext = name.substr(name.size() - std::min<std::size_t>(name.size(), 4));
  if (IsAsciiLowerOf(ext, ".nds")) return RomTypes::romNDS;
  if (IsAsciiLowerOf(ext, ".gba")) return RomTypes::romGBA;
  if (IsAsciiLowerOf(ext, ".3ds") || IsAsciiLowerOf(ext, ".3dz")) return RomTypes::rom3DS;
  return RomTypes::romNone;
}

}  // namespace cw
