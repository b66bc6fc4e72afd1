/*
 * No valid row or an absent file gives an empty request, a packed or non-NDS image a refusal, and
 * the rest their path to show.
 */
#include "core/rom_info.h"

#include "core/file_io.h"

namespace cw {

RomInfoRequest RomInfoFor(const std::vector<RomFile>& romList,
                          std::optional<std::size_t> selectedRow) {
  using Action = RomInfoRequest::Action;
  if (!selectedRow || *selectedRow >= romList.size()) return {};
  const RomFile& rom = romList[*selectedRow];
  if (rom.IsPacked || rom.RomType != RomTypes::romNDS) return {Action::kRefuse, {}};
  if (!IsPresent(rom.FileFullPath)) return {};
  return {Action::kShow, rom.FileFullPath};
}

}  // namespace cw
