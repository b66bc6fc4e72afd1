#include "core/run/restore.h"

#include "core/catalogue/dump_match.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

#include "core/platform/file_io.h"
#include "core/run/restore_journal.h"

namespace cw {
namespace {

constexpr std::size_t kBlock = 1 << 20;

// Writes `count` bytes of `fill` at `offset`; false when `progress` stopped it. `done` counts the
// bytes handled before this call, for the progress shown.
bool WriteRun(const File& f, std::int64_t offset, std::int64_t count, std::uint8_t fill,
              std::int64_t done, std::int64_t total, const ReadProgress& progress) {
  const std::vector<std::uint8_t> block(kBlock, fill);
  for (std::int64_t at = 0; at < count;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, count - at));
    f.WriteAt(offset + at, block.data(), n);
    at += static_cast<std::int64_t>(n);
    if (progress && !progress(done + at, total)) return false;
  }
  return true;
}

// Writes the plan's padding after the image's bytes: the zero block, if any, then the fill.
// `done` as for WriteRun.
bool WritePadding(const File& f, const RestorePlan& plan, std::int64_t done, std::int64_t total,
                  const ReadProgress& progress) {
  const std::int64_t zeros =
      std::clamp<std::int64_t>(plan.zeroUntil, plan.fromSize, plan.fullSize) - plan.fromSize;
  return WriteRun(f, plan.fromSize, zeros, 0x00, done, total, progress) &&
         WriteRun(f, plan.fromSize + zeros, plan.Added() - zeros, plan.fill, done + zeros, total,
                  progress);
}

}  // namespace

RestorePlan PlanRestore(RomTypes type, const ImageDigest& digest, const RomCatalogue& catalogue,
                        bool padUnknown, std::optional<std::uint8_t> fill) {
  RestorePlan plan;
  plan.fromSize = digest.Size;
  plan.imageCrc = digest.Crc;
  const VerifyOutcome known = DecideImage(catalogue, type, digest);
  if (known.State == VerifyState::Verified) {
    plan.kind = RestorePlan::Kind::AlreadyFull;
    plan.fullSize = digest.Size;
    return plan;
  }
  if (known.State == VerifyState::VerifiedTrimmed) {
    plan.kind = RestorePlan::Kind::Verified;
    plan.fullSize = known.FullSize;
    plan.fill = known.Fill;
    plan.zeroUntil = known.ZeroUntil;
    plan.title = known.Title;
    plan.expectedCrc = known.Crc;
    plan.dump = known;
    return plan;
  }
  // The header's size is a guess, which only the user may ask for.
  if (!padUnknown) {
    plan.kind = RestorePlan::Kind::NotKnown;
    return plan;
  }
  const std::optional<std::int64_t> full = FullSizeFromHeader(type, digest);
  if (!full) return plan;
  plan.fullSize = *full;
  plan.fill = fill.value_or(0xFF);
  plan.kind = *full <= digest.Size ? RestorePlan::Kind::AlreadyFull : RestorePlan::Kind::Unverified;
  return plan;
}

PadResult PadInPlace(const std::string& path, const RestorePlan& plan,
                     const ReadProgress& progress) {
  const File f = File::OpenWrite(path);
  if (f.Size() != plan.fromSize) return PadResult::Changed;
  // From here until the padding is on disk or cut off again, a killed process leaves the journal.
  WriteRestoreJournal(path, f, plan.fromSize, plan.imageCrc);
  PadResult result = PadResult::Done;
  try {
    if (!WritePadding(f, plan, 0, plan.Added(), progress)) {
      result = PadResult::Stopped;
    } else if (plan.expectedCrc) {
      // Read back what was written: the check is of the file as it now stands on disk.
      const File check = File::OpenRead(path);
      if (CrcOfRange(check, plan.imageCrc, plan.fromSize, plan.fullSize) != *plan.expectedCrc) {
        result = PadResult::CrcMismatch;
      }
    }
    if (result == PadResult::Done) f.Sync();
  } catch (const std::system_error&) {
    // A journal stays when even the cut fails: the next run tries again.
    f.Truncate(plan.fromSize);
    f.Sync();
    RemoveRestoreJournal(path);
    throw;
  }
  if (result != PadResult::Done) {
    f.Truncate(plan.fromSize);
    f.Sync();
  }
  RemoveRestoreJournal(path);
  return result;
}

PadResult PadIntoCopy(const std::string& source, const std::string& dest, const RestorePlan& plan,
                      const ReadProgress& progress) {
  const File in = File::OpenRead(source);
  if (in.Size() != plan.fromSize) return PadResult::Changed;
  TempFile out(dest);
  KeepPermissionsOf(in, out.file());
  const std::int64_t total = plan.fullSize;
  for (std::int64_t copied = 0; copied < plan.fromSize;) {
    const auto step =
        static_cast<std::size_t>(std::min<std::int64_t>(32 * kBlock, plan.fromSize - copied));
    if (CopyRange(in, copied, out.file(), step) != step) return PadResult::Changed;
    copied += static_cast<std::int64_t>(step);
    if (progress && !progress(copied, total)) return PadResult::Stopped;
  }
  if (!WritePadding(out.file(), plan, plan.fromSize, total, progress)) {
    return PadResult::Stopped;
  }
  if (plan.expectedCrc) {
    const File check = File::OpenRead(out.path());
    if (CrcOfRange(check, 0, 0, plan.fullSize) != *plan.expectedCrc) return PadResult::CrcMismatch;
  }
  out.Commit();
  return PadResult::Done;
}

}  // namespace cw
