// Changes to the lists beyond finding and filtering: removing entries, and the outcome of a run
// kept on each entry.
#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>

#include "core/platform/file_io.h"
#include "core/run/output_mode.h"
#include "core/run/rom_session.h"

namespace cw {

std::string EntryKey(const RomFile& e) {
  // An archive may hold two entries of one name; its listing position tells them apart.
  if (e.IsPacked) {
    return NormalPath(e.PackedFile) + '\0' + e.FileName + '\0' + std::to_string(e.EntryIndex);
  }
  return NormalPath(e.FileFullPath);
}

void RomSession::RemoveEntries(std::vector<std::size_t> shownRows) {
  if (busy_) return;
  std::sort(shownRows.begin(), shownRows.end());
  shownRows.erase(std::unique(shownRows.begin(), shownRows.end()), shownRows.end());
  while (!shownRows.empty() && shownRows.back() >= shown_.size()) shownRows.pop_back();
  if (shownRows.empty()) return;

  std::vector<bool> gone(found_.size(), false);
  for (std::size_t row : shownRows) gone[shown_[row]] = true;
  // New place of every kept entry of the found list.
  std::vector<std::size_t> moved;
  found_.Remove(gone, moved);
  std::size_t shown = 0;
  for (const std::uint32_t place : shown_) {
    if (!gone[place]) shown_[shown++] = static_cast<std::uint32_t>(moved[place]);
  }
  shown_.resize(shown);
  ListShown(true);
  EnableStuff();
}

std::optional<std::vector<bool>> RomSession::RowsTaken(const CartwhittlerSettings& options) {
  std::vector<bool> rows(shown_.size(), true);
  if (rowScope_ == RowScope::All ||
      (rowScope_ == RowScope::ByOption && !options.ProcessOnlySelected))
    return rows;
  bool anySelected = false;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row] = host_.IsRowSelected(row);
    anySelected = anySelected || rows[row];
  }
  if (anySelected) return rows;
  if (rowScope_ == RowScope::SelectionOrAll) return std::vector<bool>(shown_.size(), true);
  return std::nullopt;
}

std::vector<std::size_t> RomSession::RowsOfNextRun() {
  std::vector<std::size_t> rows;
  if (const std::optional<std::vector<bool>> taken = RowsTaken(settings_)) {
    for (std::size_t row = 0; row < taken->size(); ++row) {
      if ((*taken)[row]) rows.push_back(row);
    }
  }
  return rows;
}

bool RomSession::SelectionAllowsRun() {
  // The run works on what it takes now: the window stays usable meanwhile, and a selection or an
  // option changed then must neither drop nor add a row, nor change where results go.
  runOptions_ = settings_;
  std::optional<std::vector<bool>> rows = RowsTaken(runOptions_);
  if (!rows) {
    // A run over no row would report every entry processed and do nothing.
    host_.ShowNote(MakeMessage(CoreMessage::Id::NoRomsSelected));
    return false;
  }
  runRows_ = std::move(*rows);
  // The order the user sees the rows in; anything but an order of every shown row is no order.
  runOrder_ = host_.RowOrder();
  std::vector<bool> seen(shown_.size(), false);
  bool whole = runOrder_.size() == shown_.size();
  for (std::size_t k = 0; whole && k < runOrder_.size(); ++k) {
    whole = runOrder_[k] < seen.size() && !seen[runOrder_[k]];
    if (whole) seen[runOrder_[k]] = true;
  }
  if (!whole) {
    runOrder_.resize(shown_.size());
    std::iota(runOrder_.begin(), runOrder_.end(), std::size_t{0});
  }
  return true;
}

bool RomSession::RowInRun(std::size_t row) const {
  return row < runRows_.size() && runRows_[row];
}

bool RomSession::CutsOwnImageInPlace(std::size_t row) const {
  return row < shown_.size() && CutsImageInPlace(settings_, ShownEntry(row));
}

void RomSession::KeepOutcome(const RomOutcome& outcome) {
  if (Working() != nullptr && DeferToCommit([this, outcome] { KeepOutcome(outcome); })) return;
  // The first outcome told is the entry's: what follows (a backup removed again, an archive's
  // second word on it) does not replace it.
  if (!outcomeEntry_ || outcomeTold_ || *outcomeEntry_ >= shown_.size()) return;
  outcomeTold_ = true;
  const std::size_t place = shown_[*outcomeEntry_];
  found_.SetOutcome(place, outcome);
  // The list shows the size on disk: a plain image cut or padded in place has a new size.
  if ((outcome.Kind == OutcomeKind::Trimmed || outcome.Kind == OutcomeKind::Restored) &&
      !found_[place].IsPacked()) {
    const std::string path = found_.FullPath(place);
    if (IsPresent(path)) found_.SetSize(place, FileSizeOrZero(path));
  }
}

void RomSession::KeepTitle(const std::string& title) {
  if (Working() != nullptr && DeferToCommit([this, title] { KeepTitle(title); })) return;
  if (!outcomeEntry_ || *outcomeEntry_ >= shown_.size()) return;
  found_.SetTitle(shown_[*outcomeEntry_], title);
}

void RomSession::BeginEntryOutcome(std::size_t shownRow) {
  outcomeEntry_ = shownRow;
  outcomeTold_ = false;
  if (shownRow >= shown_.size()) return;
  const std::size_t place = shown_[shownRow];
  if (found_.Outcome(place).Kind != OutcomeKind::None) found_.SetOutcome(place, RomOutcome{});
}

void RomSession::EndEntryOutcome() {
  outcomeEntry_.reset();
}

}  // namespace cw
