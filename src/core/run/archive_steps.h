#pragma once

// The session's side of the archive layer: the observer an unpack reports to, and the steps that
// turn a listing or an unpack result into entries, log lines and counts.

#include <cstdint>
#include <string>

#include "core/entries/archive_handler.h"
#include "core/entries/rom_file.h"
#include "core/run/rom_session.h"

namespace cw {

// Shows an unpack on the session's single-file bar; events run through the session's host, and a
// Stop given there ends the unpack.
class SessionUnpackObserver final : public ArchiveObserver {
 public:
  explicit SessionUnpackObserver(RomSession& session) : session_(session) {}
  void SetUnpackMaximum(std::int64_t bytes) override {
    session_.SetProgressMaximum(ProgressBar::Single, bytes);
  }
  void SetUnpackPosition(std::int64_t bytes) override {
    session_.SetProgressPosition(ProgressBar::Single, bytes);
  }
  void ProcessEvents() override { session_.LetEventsRun(); }
  bool StopRequested() const override { return session_.HaltRequested(); }

 private:
  RomSession& session_;
};

// Says why (part of) the archive could not be read, then adds its image entries to the session.
void AddArchiveListing(RomSession& session, const std::string& archivePath,
                       ArchiveListing&& listing);

// Which entry of its archive `e` is, for an unpack or a read (no target folder).
UnpackRequest EntryRequest(const RomFile& e);

// The unpack of archive entry `e` into `folder`.
UnpackResult UnpackEntryInto(RomSession& session, ArchiveHandler& archives, const RomFile& e,
                             const std::string& folder, bool replaceExisting);

// Tells a failed unpack of `e`: true when that told the entry's outcome (a damaged entry, an error;
// a stopped unpack, a stop), so that the caller adds none of its own; otherwise the archive's
// answer is logged and the caller tells the outcome.
bool LogUnpackFailure(RomSession& session, const RomFile& e, const UnpackResult& result);

}  // namespace cw
