/*
 * Gives an entry's path, or its file name when it has none, and maps a name's extension to a ROM
 * type, romNone when unrecognised.
 */
#include "core/rom_file.h"

#include "core/text_util.h"

namespace cw {

const std::string& EntryPathText(const RomFile& entry) {
  return entry.EntryPath.empty() ? entry.FileName : entry.EntryPath;
}

RomTypes RomTypeForName(std::string_view name) {
  const std::string ext = AsciiLower(ExtractFileExt(name));
  if (ext == ".nds") return RomTypes::romNDS;
  if (ext == ".gba") return RomTypes::romGBA;
  if (ext == ".3ds" || ext == ".3dz") return RomTypes::rom3DS;
  return RomTypes::romNone;
}

}  // namespace cw
