// The run loop every run over the shown rows goes through, and the start and count of the runs
// that write (see run_step.h).
#include <algorithm>
#include <chrono>

#include "core/entries/archive_handler.h"
#include "core/run/run_step.h"

namespace cw {

void RomSession::RunRows(RunStep& step) {
  if (!SelectionAllowsRun()) return;
  DisableStuff();
  haltRequested_ = false;
  runStep_ = &step;
  // The step lives on its command's stack: whatever ends the run, the session stops pointing at
  // it.
  struct StepReset {
    RomSession& session;
    ~StepReset() {
      if (session.archives_ != nullptr) session.archives_->RunEnds();
      session.runStep_ = nullptr;
      session.workingRow_.reset();
      session.progressInBytes_ = false;
    }
  } stepReset{*this};
  const auto lastIndex = static_cast<std::int64_t>(ShownCount()) - 1;
  SetProgressPosition(ProgressBar::Total, 0);
  SetProgressMaximum(ProgressBar::Total, lastIndex);
  step.Start();
  if (archives_ != nullptr) archives_->RunStarts();
  const auto start = std::chrono::steady_clock::now();

  const bool finished = WalkRows(step);
  workingRow_.reset();
  std::int64_t ms = 0;
  if (finished) {
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
             .count();
    host_.ShowStatus(MakeMessage(CoreMessage::Id::Finished));
    SetProgressPosition(ProgressBar::Total, ProgressMaximum(ProgressBar::Total));
    step.Finish();
  }
  // A stopped run leaves the bars, the counters and the log where the stop found them.
  EnableStuff();
  if (finished) step.Summary(ms);
  runStep_ = nullptr;
  if (filterPending_) ApplyFilter();
}

bool RomSession::WalkRows(RunStep& step) {
  if (WalksInParallel(step)) return WalkRowsParallel(step, Jobs());
  // The rows in the order they are shown; the bar and the counts count places of the walk.
  const std::size_t count = ShownCount();
  for (std::size_t place = 0; place < count; ++place) {
    const std::size_t row = runOrder_[place];
    SetProgressPosition(ProgressBar::Total, static_cast<std::int64_t>(place));
    step.Reached(place);
    ShowWorkingText(step, row);
    host_.ProcessEvents();
    if (haltRequested_) return false;
    if (!RowInRun(row)) continue;
    workingRow_ = row;
    BeginEntryOutcome(row);
    step.Entry(row);
    RemoveUnusedBackup();
    EndEntryOutcome();
  }
  // A stop seen inside the last entry ended that entry; the run is no finished run either.
  return !haltRequested_;
}

void RomSession::ShowWorkingText(const RunStep& step, std::size_t row) {
  // Made only for a host that shows it: a run tells one for every entry.
  if (host_.ShowsStatus()) host_.ShowStatus(step.WorkingText(ShownFound(row).name));
}

bool RomSession::WalksInParallel(const RunStep& step) const {
  // A number of jobs the user chose is kept; one per core only where it pays.
  return Jobs() > 1 && (jobs_ != 0 || WorthWorkers(step));
}

bool RomSession::WorthWorkers(const RunStep& step) const {
  // Handing an entry to a worker and its outcome back costs about what reading 256 KiB does;
  // the run's own share of each entry (its name, its line) stays on the run's thread either way.
  constexpr std::int64_t kSmallEntry = 256 * 1024;
  std::int64_t bytes = 0;
  std::int64_t rows = 0;
  for (std::size_t place = 0; place < ShownCount(); ++place) {
    const std::size_t row = runOrder_[place];
    if (!RowInRun(row)) continue;
    bytes += std::max<std::int64_t>(step.WorkBytes(*this, row), 0);
    ++rows;
  }
  return rows > 1 && bytes / rows >= kSmallEntry;
}

bool RomSession::TrimRunning() const {
  return runStep_ != nullptr && runStep_->Writes();
}

CoreMessage RomSession::WriteStep::WorkingText(const std::string& fileName) const {
  return MakeMessage(CoreMessage::Id::Processing, {fileName});
}

void RomSession::WriteStep::Start() {
  RomSession& s = session_;
  s.counters_ = RunCounters{};
  s.counters_.DryRun = s.dryRun_;
  s.counters_.Restore = restore_;
  s.UpdateLabels();
  s.host_.ClearLog();
  s.AddLog("Log");
  s.AddLog("");
  s.AddLog("");
  s.preparedFolders_.clear();
  s.cleanedFolders_.clear();
  s.runResults_.clear();
  s.sourcePlaces_.reset();
}

void RomSession::WriteStep::Reached(std::size_t place) {
  session_.counters_.ProcessedCount = static_cast<std::uint32_t>(place);
}

void RomSession::WriteStep::Finish() {
  session_.counters_.ProcessedCount = static_cast<std::uint32_t>(session_.ShownCount());
  session_.UpdateLabels();
}

}  // namespace cw
