// Verifying the shown list against the known dumps: one read of each image (a second one for a
// match whose DAT gives a SHA-1 or MD5), nothing written. A quick verify trusts a ZIP entry's
// directory for its size and CRC instead of reading it.
#include "core/run/verify_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/base/text_util.h"
#include "core/catalogue/dump_match.h"
#include "core/catalogue/rom_db.h"
#include "core/entries/archive_handler.h"
#include "core/image/image_digest.h"
#include "core/platform/entry_scratch.h"
#include "core/platform/file_io.h"
#include "core/run/rom_session.h"

namespace cw {

void VerifyTally::Add(const VerifyResult& result) {
  if (!result.Error.empty()) {
    ++unreadable;
    return;
  }
  if (result.FromArchiveRecords) ++fromArchiveRecords;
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
  // An entry by its path inside the archive: two entries of one name in different folders are two
  // images, and their lines must say which is which.
  return entry.IsPacked ? entry.PackedFile + " [" + EntryPathText(entry) + "]" : entry.FileFullPath;
}

std::optional<ImageDigest> RomSession::DigestOfImage(const std::string& path,
                                                     std::int64_t fillFrom) {
  const File f = File::OpenRead(path);
  SetProgressPosition(ProgressBar::Single, 0);
  SetProgressMaximum(ProgressBar::Single, f.Size());
  return ReadImageDigest(f, fillFrom, SingleFileProgress());
}

std::function<bool(std::int64_t, std::int64_t)> RomSession::SingleFileProgress() {
  return [this, last = std::chrono::steady_clock::now()](std::int64_t done, std::int64_t) mutable {
    if (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(100)) return true;
    SetProgressPosition(ProgressBar::Single, done);
    host_.ProcessEvents();
    last = std::chrono::steady_clock::now();
    return !haltRequested_;
  };
}

bool RomSession::WithUnpacked(const RomFile& e,
                              const std::function<void(const std::string& image)>& use) {
  EntryScratch scratch;
  if (archives_ == nullptr || !IsSafeEntryName(e.FileName) || !scratch.Make()) return false;
  const std::string image = scratch.folder() + e.FileName;
  host_.ShowStatus(MakeMessage(CoreMessage::Id::Unpacking, {e.FileName}));
  archives_->ExtractRom(e.PackType, e.PackedFile, e.FileName, e.EntryIndex, scratch.folder(),
                        e.RomSize, true, *this);
  if (!archives_->LastExtractSucceeded() || !IsPresent(image)) return false;
  use(image);
  return true;
}

std::optional<VerifyOutcome> RomSession::VerifyImageFile(const std::string& path, RomTypes type,
                                                         const RomCatalogue& catalogue) {
  const File f = File::OpenRead(path);
  SetProgressPosition(ProgressBar::Single, 0);
  SetProgressMaximum(ProgressBar::Single, f.Size());
  const std::optional<ImageDigest> digest = ReadImageDigest(f, -1, SingleFileProgress());
  if (!digest) return std::nullopt;
  VerifyOutcome out = DecideImage(catalogue, type, *digest);
  if ((out.State == VerifyState::Verified || out.State == VerifyState::VerifiedTrimmed) &&
      out.Hashes.Any()) {
    const std::optional<std::string> differs = HashDiffersShown(f, digest->Size, out);
    if (!differs) return std::nullopt;
    if (!differs->empty()) {
      // The CRC-32 agrees but the bytes are not the dump's: forged or damaged.
      VerifyOutcome mismatch;
      mismatch.State = VerifyState::Mismatch;
      mismatch.Title = out.Title;
      mismatch.Crc = digest->Crc;
      mismatch.HashDiffers = *differs;
      return mismatch;
    }
  }
  return out;
}

std::optional<std::string> RomSession::HashDiffersShown(const File& f, std::int64_t imageSize,
                                                        const VerifyOutcome& dump) {
  SetProgressPosition(ProgressBar::Single, 0);
  SetProgressMaximum(ProgressBar::Single, std::max(imageSize, dump.FullSize));
  return DumpHashDiffers(f, imageSize, dump, SingleFileProgress());
}

RomOutcome VerifyOutcomeOf(const RomFile& entry, const VerifyResult& result) {
  RomOutcome o;
  o.Subject = VerifyPathText(entry);
  if (!result.Error.empty()) {
    o.Kind = OutcomeKind::Error;
    o.Reason = OutcomeReason::CannotRead;
    o.Detail = result.ErrorDetail;
    return o;
  }
  o.Listed = result.FromArchiveRecords;
  o.Title = result.Outcome.Title;
  switch (result.Outcome.State) {
    case VerifyState::Verified:
      o.Kind = OutcomeKind::Verified;
      break;
    case VerifyState::VerifiedTrimmed:
      o.Kind = OutcomeKind::VerifiedTrimmed;
      break;
    case VerifyState::Mismatch:
      o.Kind = OutcomeKind::Mismatch;
      o.Detail = result.Outcome.HashDiffers;
      break;
    case VerifyState::Unknown:
      o.Kind = OutcomeKind::Unknown;
      o.Title.clear();
      break;
  }
  return o;
}

std::string VerifyLogLine(const RomFile& entry, const VerifyResult& result) {
  return OutcomeLogLine(VerifyOutcomeOf(entry, result));
}

std::string BuildCatalogue(RomCatalogue& catalogue, const std::vector<std::string>& dats,
                           const std::vector<std::string>& dataFolders) {
  // The DATs first: a dump both know is named as the DAT the user chose names it.
  for (const std::string& dat : dats) catalogue.AddDat(dat);
  RomDatabase db = LoadRomDatabase(dataFolders);
  catalogue.AddBuiltInList(db.entries);
  return db.error;
}

void RomSession::KeepVerifyResult(std::size_t row, const VerifyResult& result) {
  RomFile& shown = romList_[row];
  RomFile& kept = romListBackUp_[shownFrom_[row]];
  RomOutcome outcome = VerifyOutcomeOf(shown, result);
  std::string title;
  if (result.Error.empty() && (result.Outcome.State == VerifyState::Verified ||
                               result.Outcome.State == VerifyState::VerifiedTrimmed)) {
    title = result.Outcome.Title;
  }
  // A title is the identified dump's: an image that no longer matches loses the one it had.
  shown.Title = kept.Title = title;
  kept.Outcome = outcome;
  shown.Outcome = std::move(outcome);
}

void RomSession::VerifyRun(const RomCatalogue& catalogue, const VerifyResultSink& onResult,
                           bool quick) {
  if (!SelectionAllowsRun()) return;
  DisableStuff();
  haltRequested_ = false;
  verifyRunning_ = true;
  const std::size_t count = romList_.size();
  const auto lastIndex = static_cast<std::int64_t>(count) - 1;
  SetProgressPosition(ProgressBar::Total, 0);
  SetProgressMaximum(ProgressBar::Total, lastIndex);
  for (std::size_t step = 0; step < count && !haltRequested_; ++step) {
    const std::size_t i = runOrder_[step];
    SetProgressPosition(ProgressBar::Total, static_cast<std::int64_t>(step));
    const RomFile& e = romList_[i];
    host_.ShowStatus(MakeMessage(CoreMessage::Id::Verifying, {e.FileName}));
    host_.ProcessEvents();
    if (haltRequested_) break;
    if (!RowInRun(i)) continue;
    workingRow_ = i;

    VerifyResult result;
    result.Entry = &e;
    std::optional<VerifyOutcome> outcome;
    try {
      std::optional<ImageDigest> listed;
      if (quick && e.IsPacked && archives_ != nullptr) {
        listed = archives_->EntryDigest(e.PackType, e.PackedFile, e.FileName, e.EntryIndex);
      }
      if (listed) {
        // Only the records: no stronger hash can be checked without the bytes.
        outcome = DecideImage(catalogue, e.RomType, *listed);
        result.FromArchiveRecords = true;
      } else if (!e.IsPacked) {
        UndoInterruptedRestoreOf(e.FileFullPath);
        outcome = VerifyImageFile(e.FileFullPath, e.RomType, catalogue);
      } else {
        WithUnpacked(e, [&](const std::string& image) {
          outcome = VerifyImageFile(image, e.RomType, catalogue);
        });
      }
      if (haltRequested_) break;
      if (!outcome) result.Error = "Cannot read: " + VerifyPathText(e);
    } catch (const std::system_error& err) {
      result.ErrorDetail = err.code().message();
      result.Error = "Cannot read: " + VerifyPathText(e) + ": " + result.ErrorDetail;
    }
    if (outcome) result.Outcome = std::move(*outcome);
    KeepVerifyResult(i, result);
    onResult(result);
  }
  workingRow_.reset();
  if (!haltRequested_) {
    host_.ShowStatus(MakeMessage(CoreMessage::Id::Finished));
    SetProgressPosition(ProgressBar::Total, lastIndex);
  }
  verifyRunning_ = false;
  EnableStuff();
  if (filterPending_) ApplyFilter();
}

}  // namespace cw
