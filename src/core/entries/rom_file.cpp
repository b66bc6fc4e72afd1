#include "core/entries/rom_file.h"

#include "core/base/text_util.h"

namespace cw {

const std::string& EntryPathText(const RomFile& entry) {
  return entry.EntryPath.empty() ? entry.FileName : entry.EntryPath;
}

}  // namespace cw
