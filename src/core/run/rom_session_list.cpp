// Changes to the lists beyond finding and filtering: removing entries, and the outcome of a run
// kept on each entry.
#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <string_view>

#include "core/platform/file_io.h"
#include "core/run/output_mode.h"
#include "core/run/rom_session.h"

namespace cw {

std::string EntryKey(const RomFile& e) {
  // Paths from a folder walk are normal already; only those that are not pay for normalising
  // (a scan of a large archive asks once per entry).
  const auto normal = [](const std::string& path) {
    // One look after each '/': no doubled slash, no "." or ".." part.
    bool plain = true;
    const std::string_view p = path;
    for (std::size_t i = p.find('/'); plain && i != std::string_view::npos;
         i = p.find('/', i + 1)) {
      const std::string_view rest = p.substr(i + 1);
      plain = !rest.starts_with('/') && rest != "." && !rest.starts_with("./") && rest != ".." &&
              !rest.starts_with("../");
    }
    return plain ? path : std::filesystem::path(path).lexically_normal().string();
  };
  // An archive may hold two entries of one name; its listing position tells them apart.
  if (e.IsPacked) {
    return normal(e.PackedFile) + '\0' + e.FileName + '\0' + std::to_string(e.EntryIndex);
  }
  return normal(e.FileFullPath);
}

void RomSession::RemoveEntries(std::vector<std::size_t> shownRows) {
  if (busy_) return;
  std::sort(shownRows.begin(), shownRows.end());
  shownRows.erase(std::unique(shownRows.begin(), shownRows.end()), shownRows.end());
  while (!shownRows.empty() && shownRows.back() >= romList_.size()) shownRows.pop_back();
  if (shownRows.empty()) return;

  std::vector<bool> gone(romListBackUp_.size(), false);
  for (std::size_t row : shownRows) gone[shownFrom_[row]] = true;
  // New place of every kept entry of RomListBackUp.
  std::vector<std::size_t> moved(romListBackUp_.size(), 0);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < romListBackUp_.size(); ++i) {
    if (gone[i]) {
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
    shownFrom_[shown] = moved[shownFrom_[row]];
    if (shown != row) romList_[shown] = std::move(romList_[row]);
    ++shown;
  }
  romList_.resize(shown);
  shownFrom_.resize(shown);
  ListShown(true);
  EnableStuff();
}

std::optional<std::vector<bool>> RomSession::RowsTaken(const CartwhittlerSettings& options) {
  std::vector<bool> rows(romList_.size(), true);
  if (rowScope_ == RowScope::All ||
      (rowScope_ == RowScope::ByOption && !options.ProcessOnlySelected))
    return rows;
  bool anySelected = false;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row] = host_.IsRowSelected(row);
    anySelected = anySelected || rows[row];
  }
  if (anySelected) return rows;
  if (rowScope_ == RowScope::SelectionOrAll) return std::vector<bool>(romList_.size(), true);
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
  std::vector<bool> seen(romList_.size(), false);
  bool whole = runOrder_.size() == romList_.size();
  for (std::size_t k = 0; whole && k < runOrder_.size(); ++k) {
    whole = runOrder_[k] < seen.size() && !seen[runOrder_[k]];
    if (whole) seen[runOrder_[k]] = true;
  }
  if (!whole) {
    runOrder_.resize(romList_.size());
    std::iota(runOrder_.begin(), runOrder_.end(), std::size_t{0});
  }
  return true;
}

bool RomSession::RowInRun(std::size_t row) const {
  return row < runRows_.size() && runRows_[row];
}

bool RomSession::CutsOwnImageInPlace(std::size_t row) const {
  return row < romList_.size() && CutsImageInPlace(settings_, romList_[row]);
}

void RomSession::KeepOutcome(const RomOutcome& outcome) {
  if (Working() != nullptr && DeferToCommit([this, outcome] { KeepOutcome(outcome); })) return;
  // The first outcome told is the entry's: what follows (a backup removed again, an archive's
  // second word on it) does not replace it.
  if (!outcomeEntry_ || outcomeTold_ || *outcomeEntry_ >= romList_.size()) return;
  outcomeTold_ = true;
  RomFile& shown = romList_[*outcomeEntry_];
  RomFile& kept = romListBackUp_[shownFrom_[*outcomeEntry_]];
  kept.Outcome = outcome;
  shown.Outcome = outcome;
  // The list shows the size on disk: a plain image cut or padded in place has a new size.
  if ((outcome.Kind == OutcomeKind::Trimmed || outcome.Kind == OutcomeKind::Restored) &&
      !shown.IsPacked && IsPresent(shown.FileFullPath)) {
    shown.RomSize = kept.RomSize = FileSizeOrZero(shown.FileFullPath);
  }
}

void RomSession::KeepTitle(const std::string& title) {
  if (Working() != nullptr && DeferToCommit([this, title] { KeepTitle(title); })) return;
  if (!outcomeEntry_ || *outcomeEntry_ >= romList_.size()) return;
  romList_[*outcomeEntry_].Title = title;
  romListBackUp_[shownFrom_[*outcomeEntry_]].Title = title;
}

void RomSession::BeginEntryOutcome(std::size_t shownRow) {
  outcomeEntry_ = shownRow;
  outcomeTold_ = false;
  if (shownRow >= romList_.size()) return;
  romList_[shownRow].Outcome = RomOutcome{};
  romListBackUp_[shownFrom_[shownRow]].Outcome = RomOutcome{};
}

void RomSession::EndEntryOutcome() {
  outcomeEntry_.reset();
}

}  // namespace cw
