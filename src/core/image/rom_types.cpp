#include "core/image/rom_types.h"

#include <string>

#include "core/base/text_util.h"

namespace cw {

RomTypes RomTypeForName(std::string_view name) {
  const std::string ext = AsciiLower(ExtractFileExt(name));
  if (ext == ".nds") return RomTypes::romNDS;
  if (ext == ".gba") return RomTypes::romGBA;
  if (ext == ".3ds" || ext == ".3dz") return RomTypes::rom3DS;
  return RomTypes::romNone;
}

}  // namespace cw
