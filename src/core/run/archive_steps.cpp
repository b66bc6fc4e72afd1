#include "core/run/archive_steps.h"

#include <optional>

namespace cw {

void AddArchiveListing(RomSession& session, const std::string& archivePath,
                       ArchiveListing&& listing) {
  // An archive that cannot be read adds what it listed before the failure; the scan goes on.
  if (const auto line = ArchiveFailureLine(listing.failure, listing.reason, archivePath, {})) {
    session.LogScanProblem(*line);
  }
  session.ReserveEntries(listing.entries.size());
  for (ArchiveEntry& entry : listing.entries) {
    session.AddPackedRom(archivePath, std::move(entry.name), entry.size, entry.kind, entry.index,
                         entry.entryPath);
  }
}

UnpackRequest EntryRequest(const RomFile& e) {
  UnpackRequest request;
  request.kind = e.PackType;
  request.archivePath = e.PackedFile;
  request.entryName = e.FileName;
  request.entryIndex = e.EntryIndex;
  request.entrySize = e.RomSize;
  return request;
}

UnpackResult UnpackEntryInto(RomSession& session, ArchiveHandler& archives, const RomFile& e,
                             const std::string& folder, bool replaceExisting) {
  UnpackRequest request = EntryRequest(e);
  request.destFolder = folder;
  request.replaceExisting = replaceExisting;
  SessionUnpackObserver observer(session);
  return archives.ExtractRom(request, observer);
}

bool LogUnpackFailure(RomSession& session, const RomFile& e, const UnpackResult& result) {
  const std::string subject = ImageText(e);
  // The entry's own outcomes: a stopped unpack (a stop, not an error) and a damaged entry.
  if (result.status == UnpackResult::Status::Stopped) {
    session.LogOutcome(MakeOutcome(OutcomeKind::Stopped, OutcomeReason::UnpackStopped, subject));
    return true;
  }
  if (result.status == UnpackResult::Status::Failed && result.failure == ArchiveFailure::Damaged) {
    session.LogOutcome(MakeOutcome(OutcomeKind::Error, OutcomeReason::DamagedEntry, subject));
    return true;
  }
  // Any other failure says what the archive answered; the caller tells the entry's outcome.
  if (const auto line = UnpackResultLine(result, e.PackedFile, e.FileName)) {
    session.AddLog(*line);
  }
  return false;
}

}  // namespace cw
