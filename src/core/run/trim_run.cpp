// The trim run: walks the shown list and writes each image cut to the length its calculator
// decides, in place or as a copy in the output folder.

#include <chrono>
#include <system_error>

#include "core/base/format_size.h"
#include "core/base/text_util.h"
#include "core/platform/file_io.h"
#include "core/run/rom_session.h"
#include "core/run/run_step.h"

namespace cw {
namespace {

constexpr char kFileChanged[] = "File changed since it was read";

// The source ended before the length its calculator found: it changed meanwhile.
struct SourceChanged {};

using Clock = std::chrono::steady_clock;

}  // namespace

// The trim run's step: each entry cut to the length its calculator decides; it ends with the
// time the run took.
class RomSession::TrimStep final : public RomSession::WriteStep {
 public:
  explicit TrimStep(RomSession& session) : WriteStep(session, false) {}
  void Entry(std::size_t row) override {
    RomFile e = session_.RowEntry(row);
    session_.TrimEntry(e);
  }
  void Summary(std::int64_t ms) override {
    session_.AddLog("Processing Finished.");
    session_.AddLog("");
    session_.AddLog("Trimming took " + FormatMilliseconds(ms) + " mseconds.");
  }
};

void RomSession::TrimRun() {
  TrimStep step(*this);
  RunRows(step);
}

bool RomSession::CutInPlace(const RomFile& e) {
  std::string reason;
  try {
    const File f = File::OpenWrite(e.FileFullPath);
    // Shorter than the length its calculator found: it changed meanwhile, and setting the length
    // would lengthen it with zeros.
    if (f.Size() >= static_cast<std::int64_t>(e.TrimSize)) {
      f.Truncate(e.TrimSize);
      return true;
    }
    reason = kFileChanged;
  } catch (const std::system_error& err) {
    reason = err.code().message();
  }
  LogOutcome(MakeOutcome(OutcomeKind::Error, OutcomeReason::CannotTrim, e.FileFullPath, reason));
  return false;
}

bool RomSession::BlockCopy(const RomFile& e, const std::string& dest) {
  File source;
  try {
    source = File::OpenRead(e.FileFullPath);
  } catch (const std::system_error& err) {
    LogOutcome(CannotAccessOutcome(e.FileFullPath, err));
    return false;
  }

  const auto total = static_cast<std::int64_t>(e.TrimSize);
  bool stopped = false;
  try {
    // A source whose length changes meanwhile is being written by someone else: its first bytes
    // may be changing too.
    const std::int64_t sourceSize = source.Size();
    TempFile out(dest);
    KeepPermissionsOf(source, out.file());
    SetProgressPosition(ProgressBar::Single, 0);
    SetProgressMaximum(ProgressBar::Single, total);
    std::int64_t copied = 0;
    Clock::time_point last = Clock::now();
    // The stop flag only changes while events are let run, so blocks of 32 KiB are handed to the
    // kernel in runs of up to 1 MiB between two looks at the clock: the same stop and progress
    // points, far fewer system calls.
    constexpr std::int64_t kRun = 32 * 32768;
    while (copied < total) {
      if (haltRequested_) {
        stopped = true;
        break;
      }
      const auto step = static_cast<std::size_t>(std::min(kRun, total - copied));
      if (CopyRange(source, copied, out.file(), step) != step) throw SourceChanged();
      copied += static_cast<std::int64_t>(step);
      if (Clock::now() - last >= std::chrono::milliseconds(100)) {
        SetProgressPosition(ProgressBar::Single, copied);
        LetEventsRun();
        last = Clock::now();
      }
    }
    SetProgressPosition(ProgressBar::Single, total);
    if (!stopped && source.Size() != sourceSize) throw SourceChanged();
    if (stopped) {
      out.Discard();
    } else {
      out.Commit();
    }
  } catch (const std::system_error& err) {
    LogOutcome(
        MakeOutcome(OutcomeKind::Error, OutcomeReason::CopyFailed, dest, err.code().message()));
    return false;
  } catch (const SourceChanged&) {
    LogOutcome(MakeOutcome(OutcomeKind::Error, OutcomeReason::CopyFailed, dest, kFileChanged));
    return false;
  }
  if (stopped) {
    LogOutcome(MakeOutcome(OutcomeKind::Stopped, OutcomeReason::CopyStopped, dest));
    return false;
  }
  return true;
}

std::string NameWithoutSceneNumber(const std::string& name) {
  if (Utf8Length(name) < 10) return {};
  if (!IsAllDigits(name.substr(0, 4))) return {};
  std::string newName;
  if (name.compare(4, 3, " - ") == 0) {
    newName = name.substr(7);
  } else if (name[4] == ' ') {
    newName = name.substr(5);
  } else {
    return {};
  }
  // "1234 - .nds" would become ".nds": no name left, and a hidden file.
  if (newName.front() == '.') return {};
  return newName;
}

std::string RomSession::DoRenameFile(const std::string& fil) {
  const std::string folder = ExtractFilePath(fil);
  const std::string name = ExtractFileName(fil);
  const std::string newName = NameWithoutSceneNumber(name);
  if (newName.empty()) return {};
  if (RenameNoReplace(folder + name, folder + newName) == 0) {
    AddLog("Rename succesful: " + name + " -> " + newName);
    return folder + newName;
  }
  AddLog("Rename FAILED: " + name + " -> " + newName);
  return {};
}

}  // namespace cw
