/*
 * Turns an outcome record into the texts that logs, scripts and the list show, and sorts its kinds
 * for counting. For the log, OutcomeLogLines drops outcomes with nothing to tell and asks
 * OutcomeLogLine for the main line, which picks a helper by Kind; the helper then picks the
 * wording by Reason. Kind is therefore judged first, and a Reason that does not belong to the Kind
 * ends in the helper's default wording. The functions keep no state, so they can be called in any
 * order once the outcome is filled in.
 */
#include "core/entries/rom_outcome.h"

#include "core/base/format_size.h"
#include "core/base/text_util.h"
#include "core/entries/rom_file.h"

namespace cw {
namespace {

// Only SameResultName reads Detail: Subject "b.nds" with Detail "a.nds" gives "SKIP: Same result
// name as a.nds, not written: b.nds". A reason that is no skip still yields a line, with the bare
// subject.
std::string SkipLine(const RomOutcome& o) {
  const std::string& s = o.Subject;
  switch (o.Reason) {
    case OutcomeReason::DsiRom:
      return "SKIP: DSi rom, skipping trimming: " + s;
    case OutcomeReason::Card12:
      return "SKIP: Card1/2, skipping trimming: " + s;
    case OutcomeReason::OutputExists:
      return "SKIP: skipping file: " + s;
    case OutcomeReason::ResultReplacesSource:
      return "SKIP: Result would replace a source image, not written: " + s;
    case OutcomeReason::LinkNotTrimmed:
      return "SKIP: Link, not trimmed in place: " + s;
    case OutcomeReason::LinkNotRestored:
      return "SKIP: Link, not restored in place: " + s;
    case OutcomeReason::UnpackTargetExists:
      return "SKIP: File exists, not unpacked: " + s;
    case OutcomeReason::InUse:
      return "SKIP: In use by another run: " + s;
    case OutcomeReason::SameResultName:
      return "SKIP: Same result name as " + o.Detail + ", not written: " + s;
    case OutcomeReason::NotKnownDump:
      return "SKIP: Not a known dump, not restored: " + s;
    case OutcomeReason::AlreadyFullSize:
      return "SKIP: Already full size: " + s;
    default:
      return "SKIP: " + s;
  }
}

// The place of Detail depends on the reason: CannotAccess puts it before the name, the trim, copy,
// backup and restore failures put it last, and DamagedHeader has it in mid-sentence. IncorrectFile
// and CannotAccess shorten Subject to its file name; the other reasons print it as stored.
std::string ErrorLine(const RomOutcome& o) {
  const std::string& s = o.Subject;
  switch (o.Reason) {
    case OutcomeReason::ArchiveMissing:
      return "ERROR: File doesn't exist: " + s;
    case OutcomeReason::FileMissing:
      return "ERROR(2): File doesn't exist: " + s;
    case OutcomeReason::FolderMissing:
      return "ERROR(3): Folder doesn't exist: " + s;
    case OutcomeReason::UnsafeName:
      return "ERROR: Unsafe name in archive, not unpacked: " + s;
    case OutcomeReason::UnpackFailed:
      return "Unpack failed: " + s;
    case OutcomeReason::DamagedEntry:
      return "ERROR: Damaged entry in archive, not unpacked: " + s;
    case OutcomeReason::IncorrectFile:
      return "ERROR: Incorrect File: " + ExtractFileName(s);
    case OutcomeReason::SizeMismatch:
      return "ERROR: File size mismatch or previously overtrimmed: " + s;
    case OutcomeReason::DamagedHeader:
      return "ERROR: Damaged header, used size ends before its " + o.Detail + ": " + s;
    case OutcomeReason::PreviousTrimWrong:
      return "ERROR: Previous trimming was wrong. Untrimmed source rom needed: " + s;
    case OutcomeReason::UnsupportedFormat:
      return "ERROR: Rom format unsupported or corrupted: " + s;
    case OutcomeReason::TooLargeForGba:
      return "ERROR: File too large for a GBA rom: " + s;
    case OutcomeReason::CannotAccess:
      return "ERROR: Cannot access file: " + o.Detail + ":" + ExtractFileName(s);
    case OutcomeReason::CannotTrim:
      return "ERROR: Cannot trim file: " + s + ": " + o.Detail;
    case OutcomeReason::CopyFailed:
      return "ERROR: Copy failed: " + s + ": " + o.Detail;
    case OutcomeReason::BackupFailed:
      return "ERROR(4): Backup failed: " + s + ": " + o.Detail;
    case OutcomeReason::NotOnlyPadding:
      return "ERROR: Not only padding after the trim point, not trimmed: " + s;
    case OutcomeReason::CannotTellFullSize:
      return "ERROR: Cannot tell the full size: " + s;
    case OutcomeReason::CannotRestore:
      return "ERROR: Cannot restore file: " + s + ": " + o.Detail;
    case OutcomeReason::CrcMismatchAfterRestore:
      return "ERROR: CRC mismatch after restoring, nothing changed: " + s;
    case OutcomeReason::CannotRead:
      // An empty Detail drops its separator too, so the line does not end in a stray colon.
      return "ERROR: Cannot read: " + s + (o.Detail.empty() ? "" : ": " + o.Detail);
    default:
      return "ERROR: " + s;
  }
}

std::string StopLine(const RomOutcome& o) {
  switch (o.Reason) {
    case OutcomeReason::CopyStopped:
      return "ERROR: Copy stopped, incomplete file removed: " + o.Subject;
    case OutcomeReason::RestoreStopped:
      return "ERROR: Restore stopped, nothing changed: " + o.Subject;
    case OutcomeReason::UnpackStopped:
      return "ERROR: Unpack stopped, nothing written: " + o.Subject;
    default:
      return {};  // stopped before anything was written: nothing to tell
  }
}

// The default also serves OutcomeReason::None, so an image with no wifi remark gets the plain
// sentence.
std::string AlreadyTrimmedLine(const RomOutcome& o) {
  switch (o.Reason) {
    case OutcomeReason::WifiStatusUnknown:
      return "SKIP: File already trimmed (wifi status unknown): " + o.Subject;
    case OutcomeReason::WifiDataFound:
      return "SKIP: File already trimmed (WIFI data found): " + o.Subject;
    default:
      return "SKIP: File already trimmed: " + o.Subject;
  }
}

// Shared by the dry run and the real restore, which put their own verb in front. Title is read
// only when the reason is not Unverified, since an unverified restore has no known dump to name.
std::string RestoredText(const RomOutcome& o) {
  return FormatSize(o.Added) + ": " + o.Subject +
         (o.Reason == OutcomeReason::Unverified ? std::string(" (unverified)") : " = " + o.Title);
}

std::string VerifyLine(const RomOutcome& o) {
  std::string line;
  switch (o.Kind) {
    case OutcomeKind::Verified:
      line = "Verified: " + o.Subject + " = " + o.Title;
      break;
    case OutcomeKind::VerifiedTrimmed:
      line = "Verified (trimmed): " + o.Subject + " = " + o.Title;
      break;
    case OutcomeKind::Mismatch:
      // Without Detail no hash fitted the dump; with it the CRC-32 did and the hash named there
      // did not. Detail "SHA-1" and Title "X" give "Mismatch: a.nds: the CRC-32 of X, but not its
      // SHA-1".
      line = o.Detail.empty() ? "Mismatch: " + o.Subject + ": not a known dump of " + o.Title
                              : "Mismatch: " + o.Subject + ": the CRC-32 of " + o.Title +
                                    ", but not its " + o.Detail;
      break;
    default:
      line = "Unknown: " + o.Subject;
      break;
  }
  // The suffix is added after the switch so that it can follow each of the verify results.
  return o.Listed ? line + " (from archive records)" : line;
}

}  // namespace

// The sizes keep their defaults, so NewSize stays -1 and OutcomeTexts leaves both size columns
// empty until the caller sets it.
RomOutcome MakeOutcome(OutcomeKind kind, OutcomeReason reason, std::string subject,
                       std::string detail) {
  RomOutcome o;
  o.Kind = kind;
  o.Reason = reason;
  o.Subject = std::move(subject);
  o.Detail = std::move(detail);
  return o;
}

// Subject keeps the full path although ErrorLine prints just the file name. The text comes from
// the error code, not from what(), which can carry a prefix of its own.
RomOutcome CannotAccessOutcome(const std::string& path, const std::system_error& error) {
  return MakeOutcome(OutcomeKind::Error, OutcomeReason::CannotAccess, path, error.code().message());
}

// There is no default label, so a compiler that checks switches over enums can point out a kind
// added later without a line.
std::string OutcomeLogLine(const RomOutcome& o) {
  switch (o.Kind) {
    case OutcomeKind::None:
      return {};
    case OutcomeKind::WouldTrim:
      return "Would trim " + FormatSize(o.Saving) + ": " + o.Subject;
    case OutcomeKind::Trimmed:
      return "Trimmed " + FormatSize(o.Saving) + ": " + o.Subject;
    case OutcomeKind::AlreadyTrimmed:
      return AlreadyTrimmedLine(o);
    case OutcomeKind::Skipped:
      return SkipLine(o);
    case OutcomeKind::Error:
      return ErrorLine(o);
    case OutcomeKind::Stopped:
      return StopLine(o);
    case OutcomeKind::Verified:
    case OutcomeKind::VerifiedTrimmed:
    case OutcomeKind::Mismatch:
    case OutcomeKind::Unknown:
      return VerifyLine(o);
    case OutcomeKind::WouldRestore:
      return "Would restore " + RestoredText(o);
    case OutcomeKind::Restored:
      return "Restored " + RestoredText(o);
  }
  // Reached only when Kind holds a value outside the enumerators; the function must return a
  // string on that path as well.
  return {};
}

std::vector<std::string> OutcomeLogLines(const RomOutcome& o) {
  // StopLine gives an empty string for a stop without a reason, which would become a blank log
  // line if it were not caught here.
  if (o.Kind == OutcomeKind::None ||
      (o.Kind == OutcomeKind::Stopped && o.Reason == OutcomeReason::None)) {
    return {};
  }
  std::vector<std::string> lines{OutcomeLogLine(o)};
  // These numbers are plain bytes, not FormatSize texts, so they can be compared exactly:
  // StreamSize 1000 and TrimOffset 1200 show an offset 200 bytes past the end of the image.
  if (o.Kind == OutcomeKind::Error && o.Reason == OutcomeReason::SizeMismatch) {
    lines.push_back("Stream Size: " + std::to_string(o.StreamSize));
    lines.push_back("TrimOffset: " + std::to_string(o.TrimOffset));
  }
  return lines;
}

// A Mismatch or a Stopped outcome adds to neither this count nor the skips, although a stop's log
// line begins with "ERROR".
bool CountsAsError(OutcomeKind kind) {
  return kind == OutcomeKind::Error;
}

bool CountsAsSkip(OutcomeKind kind) {
  return kind == OutcomeKind::Skipped || kind == OutcomeKind::AlreadyTrimmed;
}

// The results are string literals, so the pointer stays valid and is not to be freed. Kinds
// outside verify give an empty string, not null.
const char* VerifyKindText(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::Verified:
      return "verified";
    case OutcomeKind::VerifiedTrimmed:
      return "verified-trimmed";
    case OutcomeKind::Mismatch:
      return "mismatch";
    case OutcomeKind::Unknown:
      return "unknown";
    default:
      return "";
  }
}

// Passes the entry's own title, which is separate from the title of the known dump in the outcome.
std::array<std::string, 3> OutcomeTexts(const RomFile& e) {
  return OutcomeTexts(e.Title, e.Outcome);
}

std::array<std::string, 3> OutcomeTexts(const std::string& title, const RomOutcome& o) {
  std::string newSize, saving;
  // NewSize decides for both columns: at -1 a Saving of 0 means "not known" and stays blank, while
  // at 0 or more the same 0 is a real result and is shown.
  if (o.NewSize >= 0) {
    newSize = FormatSize(o.NewSize);
    saving = FormatSize(o.Saving);
  }
  return {title, newSize, saving};
}

}  // namespace cw
