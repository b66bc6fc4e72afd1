// Restore runs and verified trims: the trim run's entry steps (check, output folder, unpack, plan,
// lock, back up, finish) around their own decision and write.
#include <system_error>

#include "core/base/format_size.h"
#include "core/base/text_util.h"
#include "core/catalogue/dump_match.h"
#include "core/image/image_digest.h"
#include "core/platform/entry_scratch.h"
#include "core/platform/file_io.h"
#include "core/run/restore.h"
#include "core/run/rom_session.h"
#include "core/run/run_step.h"

namespace cw {
namespace {

// Detail text for PadResult::Changed, which comes without a system error to quote.
constexpr char kFileChanged[] = "File changed since it was read";

// Serves dry and real runs alike. The bytes added come from the plan's sizes, not from what was
// written, so a dry run reports the same figure: 48 MiB restored to 64 MiB gives 16 MiB either
// way.
RomOutcome RestoredOutcome(const RestorePlan& plan, const std::string& path, bool dry) {
  RomOutcome o;
  o.Kind = dry ? OutcomeKind::WouldRestore : OutcomeKind::Restored;
  o.Subject = path;
  o.Added = plan.Added();
  if (plan.kind == RestorePlan::Kind::Verified) {
    o.Title = plan.title;
  } else {
    o.Reason = OutcomeReason::Unverified;
  }
  return o;
}

}  // namespace

// The restore run's step: each entry padded back to its full size; it ends with what came of
// the entries and the time the run took.
class RomSession::RestoreStep final : public RomSession::WriteStep {
 public:
  RestoreStep(RomSession& session, const RestoreOptions& options)
      : WriteStep(session, true), options_(options) {}
  void Entry(std::size_t row) override {
    // A local entry, because the steps of RestoreEntry take it by non-const reference.
    RomFile e = session_.RowEntry(row);
    session_.RestoreEntry(e, options_);
  }
  void Summary(std::int64_t ms) override {
    const RunCounters& c = session_.counters_;
    session_.AddLog("");
    session_.AddLog(
        (c.DryRun ? "Would restore: " : "Restored: ") + std::to_string(c.RestoredCount) +
        ", already full: " + std::to_string(c.AlreadyFullCount) +
        ", skipped: " + std::to_string(c.OtherSkips()) +
        ", errors: " + std::to_string(c.ErrorsCount) + ", took " + std::to_string(ms) + " ms.");
  }

 private:
  RestoreOptions options_;
};

// The options keep only a pointer to the catalogue, so it has to outlive the run.
void RomSession::RestoreRun(const RomCatalogue& catalogue, bool padUnknown,
                            std::optional<std::uint8_t> fill) {
  RestoreStep step(*this, RestoreOptions{&catalogue, padUnknown, fill});
  RunRows(step);
}

// True lets the cut go ahead. False means the entry must be left alone: either an outcome has been
// logged, or the read was stopped and nothing is logged here. What the catalogue says never blocks
// the cut; a mismatch is only told in the log. trimVerify_ is dereferenced without a test, so it
// must be set before this is called.
bool RomSession::VerifyBeforeCut(const RomFile& e) {
  // The GBA calculator only cuts a run of one filler byte; the others cut where the header says.
  const bool checkFill = e.RomType != RomTypes::romGBA;
  std::optional<ImageDigest> digest;
  try {
    // The digest read also looks at the bytes from TrimSize on, the part about to be cut; -1 asks
    // for no such look.
    digest = DigestOfImage(e.FileFullPath, checkFill ? e.TrimSize : -1);
  } catch (const std::system_error& err) {
    LogOutcome(CannotAccessOutcome(e.FileFullPath, err));
    return false;
  }
  if (!digest) return false;  // stopped
  // The tail must be one repeated byte, and that byte 0x00 or 0xFF. A tail of nothing but 0x20 has
  // a single fill and is still refused, since it may be data.
  if (checkFill &&
      (!digest->TailFill || (*digest->TailFill != 0x00 && *digest->TailFill != 0xFF))) {
    LogOutcome(MakeOutcome(OutcomeKind::Error, OutcomeReason::NotOnlyPadding, e.FileFullPath));
    return false;
  }
  const VerifyOutcome known = DecideImage(*trimVerify_, e.RomType, *digest);
  if (known.State == VerifyState::Verified || known.State == VerifyState::VerifiedTrimmed) {
    AddLog("INFO: Verified: " + known.Title);
  } else if (known.State == VerifyState::Mismatch) {
    AddLog("INFO: CRC mismatch, bad or altered dump: " + e.FileFullPath);
  }
  return true;
}

void RomSession::RestoreEntry(RomFile& e, const RestoreOptions& options) {
  // Scratch and lock are locals of this function so that what StartWrite puts in them lasts until
  // the padding and FinishWrite are over.
  EntryScratch scratch;
  FileLock lock;
  WritePlan write;
  if (!StartWrite(e, scratch, lock, write, OutcomeReason::LinkNotRestored)) return;
  RestorePlan plan;
  if (!DecideRestore(e, options, plan)) return;
  if (plan.kind == RestorePlan::Kind::Verified) KeepTitle(plan.title);
  // A dry run leaves before the first step that touches the disk for the result: no folder is
  // prepared, nothing is backed up and nothing is padded. The decision above is the real one, so
  // its outcome matches what a real run would attempt.
  if (dryRun_) {
    if (!write.inPlace) NoteResult(e, write.dest);
    LogOutcome(RestoredOutcome(plan, e.FileFullPath, true));
    return;
  }
  PrepareFolder(ExtractFilePath(write.dest));
  // The order matters: a failed backup ends the entry while the image is still unpadded.
  if (!BackUp(e, write) || !ApplyRestore(e, write, plan)) return;
  FinishWrite(e, write);
  LogOutcome(RestoredOutcome(plan, e.FileFullPath, false));
}

// True only with a Verified or Unverified plan, the two kinds ApplyRestore can carry out. Each
// other ending has logged its outcome, except a stop, which returns false silently.
bool RomSession::DecideRestore(const RomFile& e, const RestoreOptions& options, RestorePlan& plan) {
  std::optional<ImageDigest> digest;
  try {
    digest = DigestOfImage(e.FileFullPath, -1);
  } catch (const std::system_error& err) {
    LogOutcome(CannotAccessOutcome(e.FileFullPath, err));
    return false;
  }
  if (!digest) return false;  // stopped
  plan = PlanRestore(e.RomType, *digest, *options.catalogue, options.padUnknown, options.fill);
  // When the match carries no stronger hash, the CRC-32 match stands by itself.
  if (plan.kind == RestorePlan::Kind::Verified && plan.dump.Hashes.Any()) {
    // A CRC-32 match is that dump only when the DAT's stronger hash of the same bytes, padding
    // included, agrees; else the image is no dump a list knows.
    std::optional<std::string> differs;
    try {
      differs = HashDiffersShown(File::OpenRead(e.FileFullPath), plan.fromSize, plan.dump);
    } catch (const std::system_error& err) {
      LogOutcome(CannotAccessOutcome(e.FileFullPath, err));
      return false;
    }
    // Three answers are possible: nothing when stopped, an empty string when the hashes agree,
    // else the name of the hash that differs.
    if (!differs) return false;  // stopped
    if (!differs->empty()) {
      AddLog("INFO: The CRC-32 of " + plan.dump.Title + ", but not its " + *differs + ": " +
             e.FileFullPath);
      // Plans again from the same digest with an empty catalogue, so the false match cannot
      // return. The image becomes NotKnown, or with padUnknown gets the size from its header.
      plan = PlanRestore(e.RomType, *digest, RomCatalogue(), options.padUnknown, options.fill);
    }
  }
  switch (plan.kind) {
    case RestorePlan::Kind::NotKnown:
      LogOutcome(MakeOutcome(OutcomeKind::Skipped, OutcomeReason::NotKnownDump, e.FileFullPath));
      return false;
    // LogOutcome counts this reason in AlreadyFullCount as well, which the summary shows apart
    // from the other skips.
    case RestorePlan::Kind::AlreadyFull:
      LogOutcome(MakeOutcome(OutcomeKind::Skipped, OutcomeReason::AlreadyFullSize, e.FileFullPath));
      return false;
    case RestorePlan::Kind::NoSize:
      LogOutcome(
          MakeOutcome(OutcomeKind::Error, OutcomeReason::CannotTellFullSize, e.FileFullPath));
      return false;
    case RestorePlan::Kind::Verified:
    case RestorePlan::Kind::Unverified:
      break;
  }
  return true;
}

bool RomSession::ApplyRestore(const RomFile& e, const WritePlan& write, const RestorePlan& plan) {
  SetProgressPosition(ProgressBar::Single, 0);
  SetProgressMaximum(ProgressBar::Single, plan.fullSize);
  const ReadProgress progress = SingleFileProgress();
  // The file that is written, and so the one most messages below name.
  const std::string& target = write.inPlace ? e.FileFullPath : write.dest;
  PadResult result = PadResult::Done;
  try {
    // When PadInPlace throws, it has already tried to cut the image back, so the handler only has
    // to log.
    result = write.inPlace ? PadInPlace(e.FileFullPath, plan, progress)
                           : PadIntoCopy(e.FileFullPath, write.dest, plan, progress);
  } catch (const std::system_error& err) {
    LogOutcome(MakeOutcome(OutcomeKind::Error, OutcomeReason::CannotRestore, target,
                           err.code().message()));
    return false;
  }
  SetProgressPosition(ProgressBar::Single, plan.fullSize);
  switch (result) {
    case PadResult::Done:
      return true;
    case PadResult::Stopped:
      LogOutcome(MakeOutcome(OutcomeKind::Stopped, OutcomeReason::RestoreStopped, target));
      break;
    case PadResult::CrcMismatch:
      LogOutcome(MakeOutcome(OutcomeKind::Error, OutcomeReason::CrcMismatchAfterRestore, target));
      break;
    // Here the source is at fault, not the target: its size differs from the one the plan was made
    // from, so the message names the source even when a copy was being written.
    case PadResult::Changed:
      LogOutcome(MakeOutcome(OutcomeKind::Error, OutcomeReason::CannotRestore, e.FileFullPath,
                             kFileChanged));
      break;
  }
  return false;
}

}  // namespace cw
