// Verifying the shown list against the known dumps: one read of each image (none at all for a
// ZIP entry, whose directory holds its CRC), nothing written.
#include "core/verify_run.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/archive_handler.h"
#include "core/entry_scratch.h"
#include "core/file_io.h"
#include "core/image_check.h"
#include "core/rom_db.h"
#include "core/rom_session.h"
#include "core/text_util.h"

namespace cw {

// Counts a result once. The error is tested first because an unreadable image still carries a
// default Outcome, whose state must not be counted.
void VerifyTally::Add(const VerifyResult& result) {
  if (!result.Error.empty()) {
    ++unreadable;
    return;
  }
  switch (result.Outcome.State) {
    case VerifyState::Verified:
      ++verified;
      break;
    case VerifyState::VerifiedTrimmed:
      ++verifiedTrimmed;
      break;
    case VerifyState::Mismatch:
      ++mismatch;
      break;
    case VerifyState::Unknown:
      ++unknown;
      break;
  }
}

std::string VerifyPathText(const RomFile& entry) {
  return entry.IsPacked ? entry.PackedFile + " [" + entry.FileName + "]" : entry.FileFullPath;
}

// A file that cannot be opened throws system_error, which VerifyRun turns into the row's error
// text.
std::optional<ImageDigest> RomSession::DigestOfImage(const std::string& path,
                                                     std::int64_t fillFrom) {
  const File f = File::OpenRead(path);
  SetProgressPosition(ProgressBar::Single, 0);
  SetProgressMaximum(ProgressBar::Single, f.Size());
  return ReadImageDigest(f, fillFrom, SingleFileProgress());
}

// Makes the callback through which a long read keeps the window alive and can be stopped;
// returning false asks the reader to stop. Events run at most about every 100 ms, and the stop
// flag is looked at only right after them. `last` belongs to the callback, hence the mutable
// lambda, so each read starts its own interval. The callback holds `this` and must not outlive the
// session.
std::function<bool(std::int64_t, std::int64_t)> RomSession::SingleFileProgress() {
  return [this, last = std::chrono::steady_clock::now()](std::int64_t done, std::int64_t) mutable {
    if (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(100)) return true;
    SetProgressPosition(ProgressBar::Single, done);
    host_.ProcessEvents();
    last = std::chrono::steady_clock::now();
    return !haltRequested_;
  };
}

// The fallback for an entry whose archive gives no digest directly: unpacks it to a scratch folder
// and reads it there. The name is checked before it is joined to a path. Nothing is returned when
// there is no archive handler, the name is refused, no folder can be made or the unpacking fails;
// VerifyRun reports these as "Cannot read".
std::optional<ImageDigest> RomSession::DigestOfUnpacked(const RomFile& e) {
  EntryScratch scratch;
  if (archives_ == nullptr || !IsSafeEntryName(e.FileName) || !scratch.Make()) return std::nullopt;
  const std::string image = scratch.folder() + e.FileName;
  host_.SetStatusText("Unpacking rom.. " + e.FileName + "    ");
  archives_->ExtractRom(e.PackType, e.PackedFile, e.FileName, e.EntryIndex, scratch.folder(),
                        e.RomSize, true, *this);
  if (!archives_->LastExtractSucceeded() || !IsPresent(image)) return std::nullopt;
  return DigestOfImage(image, -1);
}

// An error text already names the image, so no path is added to it. Control characters are left in
// here; KeepVerifyResult escapes them.
std::string VerifyLogLine(const RomFile& entry, const VerifyResult& result) {
  if (!result.Error.empty()) return "ERROR: " + result.Error;
  const std::string path = VerifyPathText(entry);
  const VerifyOutcome& o = result.Outcome;
  switch (o.State) {
    case VerifyState::Verified:
      return "Verified: " + path + " = " + o.Title;
    case VerifyState::VerifiedTrimmed:
      return "Verified (trimmed): " + path + " = " + o.Title;
    case VerifyState::Mismatch:
      return "Mismatch: " + path + ": not a known dump of " + o.Title;
    case VerifyState::Unknown:
      break;
  }
  return "Unknown: " + path;
}

// Returns the error text from loading the built-in database; the entries it did load are added to
// the catalogue either way.
std::string BuildCatalogue(RomCatalogue& catalogue, const std::vector<std::string>& dats,
                           const std::vector<std::string>& dataFolders) {
  // The DATs first: a dump both know is named as the DAT the user chose names it.
  for (const std::string& dat : dats) catalogue.AddDat(dat);
  RomDatabase db = LoadRomDatabase(dataFolders);
  catalogue.AddBuiltInList(db.entries);
  return db.error;
}

// Writes the result to the shown row and to its counterpart in the full list, found through
// shownFrom_, so that the two copies agree. `row` must be a valid index into the shown list.
void RomSession::KeepVerifyResult(std::size_t row, const VerifyResult& result) {
  RomFile& shown = romList_[row];
  RomFile& kept = romListBackUp_[shownFrom_[row]];
  RomOutcome outcome;
  outcome.LogLine = EscapeControlChars(VerifyLogLine(shown, result));
  std::string title;
  if (!result.Error.empty()) {
    outcome.Status = "Error: Cannot read";
  } else {
    switch (result.Outcome.State) {
      case VerifyState::Verified:
        outcome.Status = "Verified";
        title = result.Outcome.Title;
        break;
      case VerifyState::VerifiedTrimmed:
        outcome.Status = "Verified (trimmed)";
        title = result.Outcome.Title;
        break;
      case VerifyState::Mismatch:
        outcome.Status = "Mismatch";
        break;
      case VerifyState::Unknown:
        outcome.Status = "Unknown";
        break;
    }
  }
  // A title is the identified dump's: an image that no longer matches loses the one it had.
  shown.Title = kept.Title = title;
  // Copied before the next line moves `outcome` away; the other order would store an emptied one.
  kept.Outcome = outcome;
  shown.Outcome = std::move(outcome);
}

// Checks the shown rows one by one, storing each result before handing it to `onResult`. The loop
// holds references into romList_, so a pending filter is applied only after it ends. The sink
// should not keep `result.Entry` for later, as it points into that list.
void RomSession::VerifyRun(const RomCatalogue& catalogue, const VerifyResultSink& onResult) {
  if (!SelectionAllowsRun()) return;
  DisableStuff();
  haltRequested_ = false;
  verifyRunning_ = true;
  const std::size_t count = romList_.size();
  // Converted to signed before subtracting, so an empty list gives -1 rather than a huge number.
  const auto lastIndex = static_cast<std::int64_t>(count) - 1;
  SetProgressPosition(ProgressBar::Total, 0);
  SetProgressMaximum(ProgressBar::Total, lastIndex);
  for (std::size_t i = 0; i < count && !haltRequested_; ++i) {
    SetProgressPosition(ProgressBar::Total, static_cast<std::int64_t>(i));
    const RomFile& e = romList_[i];
    host_.SetStatusText("Verifying " + e.FileName + "    ");
    host_.ProcessEvents();
    // The stop flag may have been set while events ran, so it is tested again before a read
    // begins.
    if (haltRequested_) break;
    if (!RowInRun(i)) continue;

    VerifyResult result;
    result.Entry = &e;
    std::optional<ImageDigest> digest;
    try {
      if (!e.IsPacked) {
        UndoInterruptedRestoreOf(e.FileFullPath);
        digest = DigestOfImage(e.FileFullPath, -1);
      } else if (archives_ != nullptr) {
        digest = archives_->EntryDigest(e.PackType, e.PackedFile, e.FileName, e.EntryIndex);
        // Unpacking is the costly way, taken only when the archive handler has no digest to give.
        if (!digest) digest = DigestOfUnpacked(e);
      }
      // Must come before the missing digest is treated as an error: a stopped read also ends
      // without one, and the row would be marked unreadable. The row keeps its earlier outcome
      // instead.
      if (haltRequested_) break;
      if (!digest) result.Error = "Cannot read: " + VerifyPathText(e);
    } catch (const std::system_error& err) {
      result.Error = "Cannot read: " + VerifyPathText(e) + ": " + err.code().message();
    }
    if (digest) result.Outcome = DecideImage(catalogue, e.RomType, *digest);
    KeepVerifyResult(i, result);
    onResult(result);
  }
  // After a stop, the bar and the status text stay where the run ended; the clean-up below is done
  // in both cases.
  if (!haltRequested_) {
    host_.SetStatusText("Finished.    ");
    SetProgressPosition(ProgressBar::Total, lastIndex);
  }
  verifyRunning_ = false;
  EnableStuff();
  if (filterPending_) ApplyFilter();
}

}  // namespace cw
