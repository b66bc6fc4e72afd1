#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace cw {

struct RomFile;

// What the last trim run, dry run, verify or restore did with one entry.
enum class OutcomeKind : std::uint8_t {
  None,  // no run has told anything about the entry yet
  WouldTrim,
  Trimmed,
  AlreadyTrimmed,
  Skipped,
  Error,
  Stopped,  // a stop request ended the entry's work; nothing of it was kept
  Verified,
  VerifiedTrimmed,
  Mismatch,
  Unknown,
  WouldRestore,
  Restored,
};

// Why an entry was skipped, is already trimmed, failed or stopped (None for the other kinds).
enum class OutcomeReason : std::uint8_t {
  None,
  // Restored (or would be) without a known dump to match: padded to the size the header tells.
  Unverified,
  // Already trimmed.
  WifiStatusUnknown,
  WifiDataFound,
  // Skipped.
  DsiRom,
  Card12,
  OutputExists,
  ResultReplacesSource,
  LinkNotTrimmed,
  LinkNotRestored,
  UnpackTargetExists,
  InUse,
  SameResultName,
  NotKnownDump,
  AlreadyFullSize,
  // Errors.
  ArchiveMissing,
  FileMissing,
  FolderMissing,
  UnsafeName,
  UnpackFailed,
  DamagedEntry,  // the archive's entry is damaged
  IncorrectFile,
  SizeMismatch,
  DamagedHeader,
  PreviousTrimWrong,
  UnsupportedFormat,
  TooLargeForGba,
  CannotAccess,
  CannotTrim,
  CopyFailed,
  BackupFailed,
  NotOnlyPadding,
  CannotTellFullSize,
  CannotRestore,
  CrcMismatchAfterRestore,
  CannotRead,
  // Stopped.
  CopyStopped,
  RestoreStopped,
  UnpackStopped,
};

// The outcome every entry keeps: what happened, why, the sizes and the title it names, and the
// names its log line tells. The log line is made from it (OutcomeLogLines) and nowhere else.
struct RomOutcome {
  OutcomeKind Kind = OutcomeKind::None;
  OutcomeReason Reason = OutcomeReason::None;
  // Verify judged the entry from its archive's records, without reading its bytes.
  bool Listed = false;
  std::int64_t NewSize = -1;  // bytes after the cut (or after the cut a dry run found); -1: none
  std::int64_t Saving = 0;    // bytes the cut takes off (or would take off)
  std::int64_t Added = 0;     // restore: bytes of padding put back
  std::string Title;          // the known dump the outcome names; empty when none
  // The image, file or folder the line names, and what else it says: the system's error text, the
  // part of a damaged header, the hash that differs, the image that took a result name first.
  std::string Subject;
  std::string Detail;
  // A size mismatch also tells the image's size and the offset its header gave.
  std::int64_t StreamSize = 0;
  std::uint64_t TrimOffset = 0;

  bool operator==(const RomOutcome&) const = default;
};

// An outcome of `kind` and `reason` about `subject`.
RomOutcome MakeOutcome(OutcomeKind kind, OutcomeReason reason, std::string subject,
                       std::string detail = {});
// The error of an image that cannot be opened or read: the system's reason, then its name.
RomOutcome CannotAccessOutcome(const std::string& path, const std::system_error& error);

// The log lines that tell an outcome: the line itself, then for a size mismatch the image's size
// and the offset. Nothing for OutcomeKind::None, nor for a stop of no reason (a stop that came
// before anything was written, which the stop's own lines tell).
std::vector<std::string> OutcomeLogLines(const RomOutcome& outcome);
// The first of them: the line that tells the outcome.
std::string OutcomeLogLine(const RomOutcome& outcome);

// How the run's counters count an outcome.
bool CountsAsError(OutcomeKind kind);
bool CountsAsSkip(OutcomeKind kind);

// The verify states as scripts read them: "verified", "verified-trimmed", "mismatch",
// "unknown"; empty for kinds that are no verify result.
const char* VerifyKindText(OutcomeKind kind);

// The list's outcome columns for an entry that need no translation: title, new size, saving
// (empty texts where nothing is known).
std::array<std::string, 3> OutcomeTexts(const RomFile& e);
std::array<std::string, 3> OutcomeTexts(const std::string& title, const RomOutcome& o);

}  // namespace cw
