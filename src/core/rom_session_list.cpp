// Changes to the lists beyond finding and filtering: removing entries.
#include <algorithm>
#include <filesystem>

#include "core/rom_session.h"

namespace cw {

std::string EntryKey(const RomFile& e) {
  const auto normal = [](const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
  };
  // A path cannot contain a NUL, so the archive's path and the entry's name cannot run together
  // into another entry's key.
  if (e.IsPacked) return normal(e.PackedFile) + '\0' + e.FileName;
  return normal(e.FileFullPath);
}

void RomSession::RemoveEntries(std::vector<std::size_t> shownRows) {
  if (busy_) return;
  std::sort(shownRows.begin(), shownRows.end());
  shownRows.erase(std::unique(shownRows.begin(), shownRows.end()), shownRows.end());
  while (!shownRows.empty() && shownRows.back() >= romList_.size()) shownRows.pop_back();
  if (shownRows.empty()) return;

  std::vector<bool> gone(romListBackUp_.size(), false);
  // Rows count in the filtered list; shownFrom_ gives each one's place in romListBackUp_.
  for (std::size_t row : shownRows) gone[shownFrom_[row]] = true;
  // New place of every kept entry of RomListBackUp.
  std::vector<std::size_t> moved(romListBackUp_.size(), 0);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < romListBackUp_.size(); ++i) {
    if (gone[i]) {
      // The key is built from the entry, so this comes before a later entry is moved into its
      // place.
      listed_.erase(EntryKey(romListBackUp_[i]));
      continue;
    }
    moved[i] = kept;
    if (kept != i) romListBackUp_[kept] = std::move(romListBackUp_[i]);
    ++kept;
  }
  romListBackUp_.resize(kept);

  std::size_t shown = 0;
  for (std::size_t row = 0; row < romList_.size(); ++row) {
    if (gone[shownFrom_[row]]) continue;
    // Removing entry 1 of four makes moved 0, 0, 1, 2, so a row that came from 3 now comes from 2.
    // shown never passes row, so nothing unread is overwritten.
    shownFrom_[shown] = moved[shownFrom_[row]];
    if (shown != row) romList_[shown] = std::move(romList_[row]);
    ++shown;
  }
  romList_.resize(shown);
  shownFrom_.resize(shown);
  ListShown(true);
  EnableStuff();
}

}  // namespace cw
