/*
 * Picks the text that names an entry; a packed image reads like "/roms/a.zip [game.nds]", a plain
 * one is its full path.
 */
#include "core/entries/rom_file.h"

#include "core/base/text_util.h"

namespace cw {

const std::string& EntryPathText(const RomFile& entry) {
  return entry.EntryPath.empty() ? entry.FileName : entry.EntryPath;
}

std::string ImageText(const RomFile& entry) {
  return entry.IsPacked ? entry.PackedFile + " [" + entry.FileName + "]" : entry.FileFullPath;
}

}  // namespace cw
