/*
 * Gathers images from folders, single files and archives into found_, and shows a filtered part of
 * them through shown_, which holds indices into found_. Scans run between DisableStuff and
 * EnableStuff, and busy_ turns away a drop or a clear meanwhile. During a scan ProcessEvents lets
 * a Stop through, which sets flags that the loops test between files. Log lines, counters and
 * progress leave through host_; when a worker is active they are first offered for deferral to its
 * commit, or become worker progress.
 */
#include "core/run/rom_session.h"

#include <cerrno>
#include <cstring>

#include "core/base/format_size.h"
#include "core/base/text_util.h"
#include "core/entries/archive_handler.h"
#include "core/platform/file_io.h"
#include "core/platform/find_files.h"
#include "core/run/archive_steps.h"

namespace cw {
namespace {

// Index into progressPos_ and progressMax_, which hold one slot per bar.
std::size_t BarIndex(ProgressBar bar) {
  return bar == ProgressBar::Single ? 0 : 1;
}

// A FIFO, socket or device named by the user: reading it could block or never end, and it is no
// image, so it is refused aloud instead of being passed over.
std::string NotFileOrFolderLine(const std::string& path) {
  return "ERROR: Not a file or folder: " + path;
}

}  // namespace

RomSession::RomSession(RunHost& host) : host_(host) {}

// ---- entries -------------------------------------------------------------------------------

void RomSession::AddRom(std::string rom, std::int64_t rSize) {
  const RomTypes type = RomTypeForName(rom);
  // A name with no image type may still be an archive, so it gets a second chance there.
  if (type == RomTypes::romNone) {
    ScanPackedFile(rom);
    return;
  }
  RomFile e;
  e.RomType = type;
  e.RomTypeStr = ExtensionTag(rom);
  e.PackType = PackTypes::packNone;
  e.RomSize = rSize;
  e.IsPacked = false;
  e.FilePath = ExtractFilePath(rom);
  e.FileName = ExtractFileName(rom);
  // Moved last, because the lines above still read the path.
  e.FileFullPath = std::move(rom);
  Append(std::move(e));
}

void RomSession::AddPackedRom(const std::string& pkFile, std::string rom, std::int64_t rSize,
                              PackTypes packedType, std::int64_t entryIndex,
                              const std::string& entryPath) {
  const RomTypes type = RomTypeForName(rom);
  if (type == RomTypes::romNone) return;
  // The path inside the archive is passed on only when it says more than the name: "eu/game.nds"
  // for "game.nds" is kept, while an equal path becomes an empty view. The comparison has to come
  // before `rom` is moved from below.
  const std::string_view inside =
      entryPath != rom ? std::string_view(entryPath) : std::string_view();
  if (!found_.AddPacked(std::move(rom), rSize, type, packedType, FilePathView(pkFile), pkFile,
                        entryIndex, inside)) {
    return;
  }
  // The entry just added is the last one, so its index is the size less one. A refused entry
  // returned above and gets no index.
  shown_.push_back(static_cast<std::uint32_t>(found_.size() - 1));
  // The whole entry is made only where rows are shown as they are found: an archive of many
  // images is taken in quickly.
  if (onFound_) onFound_(found_.Entry(found_.size() - 1));
}

void RomSession::Append(RomFile&& entry) {
  // An entry found_ refuses is neither shown nor announced.
  if (!found_.Add(entry)) return;
  shown_.push_back(static_cast<std::uint32_t>(found_.size() - 1));
  if (onFound_) onFound_(entry);
}

void RomSession::ReserveEntries(std::size_t more) {
  found_.Reserve(more);
  shown_.reserve(shown_.size() + more);
}

void RomSession::ScanPackedFile(const std::string& fil) {
  if (!settings_.ScanInsideZips) return;
  const PackTypes kind = PackTypeForName(fil);
  // With no archive handler set, an archive is passed over without a message.
  if (kind != PackTypes::packNone && archives_ != nullptr) {
    AddArchiveListing(*this, fil, archives_->ScanArchive(kind, fil));
  }
  // Listing an archive can take long, so waiting events, a Stop among them, are handled after each
  // file that gets this far.
  host_.ProcessEvents();
}

// ---- scanning ------------------------------------------------------------------------------

void RomSession::ScanFolder(const std::string& fold) {
  FindFilesOptions options;
  options.recursive = settings_.ScanInsideSubfolders;
  options.extensions = ".nds.gba.3ds.3dz";
  // Archives are looked for only when they would be opened; ScanPackedFile tests the same setting.
  if (settings_.ScanInsideZips) options.extensions += ".zip.rar.7z";
  options.onUnreadable = [this](const std::string& folder, int error) {
    if (error == ENAMETOOLONG) {
      LogScanProblem("ERROR: Folder too deep to open: " + folder);
    } else {
      LogScanProblem("ERROR: Cannot read folder: " + folder + ": " + std::strerror(error));
    }
  };

  // Output that shows rows as they are found (SetOnFound) takes each as the walk finds it, in the
  // same order: the first rows come at once, and no path is held beyond its entry. Otherwise the
  // walk ends first, so that the status can tell how many files there are.
  std::size_t streamed = 0;
  if (onFound_) {
    options.onFound = [this, &streamed](std::string&& path, std::int64_t size) {
      // After a Stop the walk may still deliver paths; they are dropped here.
      if (haltRequested_) return;
      AddRom(std::move(path), size);
      // The status changes once per 128 files, so that showing it does not slow the walk.
      if (++streamed % 128 == 0) {
        host_.ShowStatus(MakeMessage(CoreMessage::Id::ScanningCount, {std::to_string(streamed)}));
      }
    };
  }
  std::vector<std::string> found;
  std::vector<std::int64_t> sizes;
  FindFiles(found, fold, options, sizes, stopFindFiles_, [this] { host_.ProcessEvents(); });
  // Takes whatever the walk left in the vectors. The streamed count goes along so that the totals
  // cover both ways: 300 streamed and none left still gives 300.
  AddFoundFiles(found, sizes, streamed);
  host_.ShowStatus(MakeMessage(CoreMessage::Id::RomsInList, {std::to_string(found_.size())}));
  // Refreshes only the caption. The callers set the row count once all their paths are in.
  ListShown(false);
}

void RomSession::AddFoundFiles(std::vector<std::string>& found,
                               const std::vector<std::int64_t>& sizes, std::size_t streamed) {
  const std::string total = std::to_string(streamed + found.size());
  host_.ShowStatus(MakeMessage(CoreMessage::Id::ScanningCount, {total}));
  SetProgressMaximum(ProgressBar::Total, static_cast<std::int64_t>(streamed + found.size()));
  if (streamed != 0) SetProgressPosition(ProgressBar::Total, static_cast<std::int64_t>(streamed));
  // Room for the whole batch at once spares repeated growth; some files may add no entry and some
  // archives several.
  ReserveEntries(found.size());
  // One message, its parts replaced per file.
  CoreMessage status = MakeMessage(CoreMessage::Id::ScanningFile, {{}, total, {}});
  // Counts from 1 so that `i` serves as the number of files done: with 3 files the status runs
  // from 1 to 3 and the bar ends at its maximum. The vectors are read at i - 1.
  for (std::size_t i = 1; i <= found.size(); ++i) {
    if (haltRequested_) break;
    status.args[0] = std::to_string(streamed + i);
    // Copied before the move below, which would leave an empty name to show.
    status.args[2].assign(found[i - 1]);
    // The walk's path becomes the entry's: it is not copied, and not kept after the last file.
    AddRom(std::move(found[i - 1]), sizes[i - 1]);
    SetProgressPosition(ProgressBar::Total, static_cast<std::int64_t>(streamed + i));
    host_.ShowStatus(status);
    // The window shows the rows found so far, and a Stop given meanwhile is seen.
    host_.ProcessEvents();
  }
}

void RomSession::ScanCommand(const std::string& folder) {
  settings_.FolderScan = IncludeTrailingPathDelimiter(folder);
  AddLog("File Scan Started.");
  DisableStuff();
  // A Stop leaves this flag set, so each new scan has to clear it or it would end at once.
  haltRequested_ = false;
  ScanFolder(settings_.FolderScan);
  ListShown(true);
  EnableStuff();
  AddLog("File Scan Finished.");
  AddLog(std::to_string(found_.size()) + " roms in the list.");
}

void RomSession::AddPath(const std::string& path, bool announceFolder) {
  // Folders are tested first, then files, then the special kinds that must not be read. A path
  // that passes none of the three tests is dropped without a message.
  if (DirectoryExistsQuiet(path)) {
    if (announceFolder) AddLog("File Scan Started.");
    ScanFolder(path);
  } else if (IsPresent(path)) {
    AddRom(path, FileSizeOrZero(path));
  } else if (IsOtherFileType(path)) {
    LogScanProblem(NotFileOrFolderLine(path));
  }
}

// False only when the session is busy, and then nothing was taken. An empty list counts as
// accepted but logs nothing.
bool RomSession::DropFiles(const std::vector<std::string>& paths) {
  if (busy_) return false;
  if (paths.empty()) return true;
  AddLog("Dragged files Scan Started.");
  DisableStuff();
  haltRequested_ = false;
  for (const std::string& path : paths) {
    // A Stop ends the loop between paths; what was found until then stays in the list and is
    // shown.
    if (haltRequested_) break;
    AddPath(path, false);
  }
  EnableStuff();
  ListShown(true);
  AddLog("Files dragged Scan Finished.");
  AddLog(std::to_string(found_.size()) + " roms found");
  return true;
}

void RomSession::AddCommandLinePaths(const std::vector<std::string>& args) {
  // Cleared once for all the arguments, not per path, so a Stop during one path also ends those
  // after it.
  haltRequested_ = false;
  for (const std::string& given : args) {
    // A name relative to the folder the program was started in (a shell's "game.nds").
    const std::string arg = AbsolutePath(given);
    DisableStuff();
    if (haltRequested_) {
      EnableStuff();  // a stopped start-up must not leave the window busy
      break;
    }
    AddPath(arg, true);
    EnableStuff();
    AddLog("Files dragged Scan Finished.");
    AddLog(std::to_string(found_.size()) + " roms found");
    ListShown(true);
  }
}

// ---- the shown list ------------------------------------------------------------------------

void RomSession::SetFilterText(const std::string& text) {
  filterText_ = text;
  if (runStep_ != nullptr) {
    // The run holds entries of the shown list by index; the new filter applies when it ends.
    filterPending_ = true;
    return;
  }
  ApplyFilter();
}

void RomSession::ApplyFilter() {
  filterPending_ = false;
  shown_.clear();
  // Folded once here, since FilterKeepsName folds only the name it tests.
  const std::string needle = FoldCase(filterText_);
  // Walks found_ from the start, so the shown rows keep the order in which the images were found.
  for (std::size_t i = 0; i < found_.size(); ++i) {
    if (FilterKeepsName(found_[i].name, needle)) shown_.push_back(static_cast<std::uint32_t>(i));
  }
  ListShown(true);
}

void RomSession::Clear() {
  if (busy_) return;
  // The host drops its rows first, then the indices go, then the entries they point to. In another
  // order a row could be asked for whose entry no longer exists.
  host_.SetRowCount(0);
  shown_.clear();
  found_.Clear();
  // Tells the host that the list is now empty.
  EnableStuff();
}

void RomSession::ListShown(bool resetRows) {
  host_.SetRomColumnCaption(RomColumnCaption());
  if (resetRows) host_.SetRowCount(shown_.size());
}

std::string RomSession::RomColumnCaption() const {
  return "Rom File (" + std::to_string(shown_.size()) + ")";
}

std::string TypeColumnText(const RomFile& e) {
  return e.IsPacked ? "(" + e.RomTypeStr + ") " : e.RomTypeStr;
}

bool FilterKeeps(const RomFile& e, const std::string& foldedFilter) {
  return FilterKeepsName(e.FileName, foldedFilter);
}

bool FilterKeepsName(std::string_view name, const std::string& foldedFilter) {
  // The filter must already be folded, or a difference in case would hide matches. An empty filter
  // keeps every name.
  return foldedFilter.empty() || FoldCase(name).find(foldedFilter) != std::string::npos;
}

std::array<std::string, 3> RomSession::RowTexts(std::size_t row) const {
  // A row beyond the shown list throws std::out_of_range instead of reading past the end.
  const std::size_t i = shown_.at(row);
  const FoundEntry& e = found_[i];
  const std::string type = ExtensionTag(e.name);
  if (e.IsPacked()) {
    return {"(" + type + ") ", ExtensionTag(found_.Archive(i)) + ": " + e.name, FormatSize(e.size)};
  }
  return {type, e.name, FormatSize(e.size)};
}

std::string RomSession::ShownFile(std::size_t row) const {
  const std::size_t i = shown_.at(row);
  // A packed image has no file of its own, so its archive stands for it.
  return found_[i].IsPacked() ? found_.Archive(i) : found_.FullPath(i);
}

// ---- log, counters, state ------------------------------------------------------------------

std::array<std::string, 5> RomSession::CounterCaptions() const {
  if (counters_.Restore) {
    // A restore saves nothing and finds no wifi: its own counts, in the same places.
    return {
        (counters_.DryRun ? "Would restore: " : "Restored: ") +
            std::to_string(counters_.RestoredCount),
        "Errors: " + std::to_string(counters_.ErrorsCount),
        "Files skipped: " + std::to_string(counters_.OtherSkips()),
        "Files Processed: " + std::to_string(counters_.ProcessedCount) + "/" +
            std::to_string(shown_.size()),
        "Already full: " + std::to_string(counters_.AlreadyFullCount),
    };
  }
  return {
      "Wifi games: " + std::to_string(counters_.WifiGamesCount),
      "Errors: " + std::to_string(counters_.ErrorsCount),
      "Files skipped: " + std::to_string(counters_.SkippedCount),
      "Files Processed: " + std::to_string(counters_.ProcessedCount) + "/" +
          std::to_string(shown_.size()),
      "Total Savings: " + FormatSize(counters_.TotalSavings),
  };
}

std::vector<std::string> RomSession::CopySummaryLines() const {
  const RunCounters& c = counters_;
  const std::string written = c.DryRun ? " to write" : " written";
  std::vector<std::string> lines;
  // A kind of copy that did not occur gets no line, so a run without copies returns an empty list.
  if (c.CopiesCount != 0) {
    lines.push_back("Trimmed copies: " + std::to_string(c.CopiesCount) + ", " +
                    FormatSize(c.CopiesWritten) + written + ", " + FormatSize(c.CopiesSmaller) +
                    " smaller than their sources");
  }
  if (c.UnpackedCount != 0) {
    lines.push_back("Unpacked copies: " + std::to_string(c.UnpackedCount) + ", " +
                    FormatSize(c.UnpackedWritten) + written);
  }
  return lines;
}

void RomSession::AddLog(const std::string& line) {
  // The line is captured by value because the deferred call runs after this one has returned. That
  // call enters AddLog again and then reaches the host.
  if (Working() != nullptr && DeferToCommit([this, line] { AddLog(line); })) return;
  // A file name may hold a newline, which would otherwise break one entry into two lines.
  const std::string shown = EscapeControlChars(line);
  host_.AddLog(shown);
}

void RomSession::UpdateLabels() {
  if (Working() != nullptr && DeferToCommit([this] { UpdateLabels(); })) return;
  host_.ShowCounters(CounterCaptions());
}

void RomSession::LogOutcome(const RomOutcome& outcome) {
  // The outcome is deferred whole, so its log lines and its counts are applied together, and the
  // counters stay untouched until then.
  if (Working() != nullptr && DeferToCommit([this, outcome] { LogOutcome(outcome); })) return;
  for (const std::string& line : OutcomeLogLines(outcome)) AddLog(line);
  KeepOutcome(outcome);
  if (CountsAsError(outcome.Kind)) ++counters_.ErrorsCount;
  if (CountsAsSkip(outcome.Kind)) ++counters_.SkippedCount;
  // A restore's own counts, beside the skips and errors every run counts.
  if (outcome.Kind == OutcomeKind::Restored || outcome.Kind == OutcomeKind::WouldRestore) {
    ++counters_.RestoredCount;
  }
  // Such an entry is logged as skipped, so it raises SkippedCount too. The labels are updated
  // last, once all counts are in.
  if (outcome.Reason == OutcomeReason::AlreadyFullSize) ++counters_.AlreadyFullCount;
  UpdateLabels();
}

void RomSession::DisableStuff() {
  busy_ = true;
  host_.SetBusy(true, false);
}

void RomSession::EnableStuff() {
  busy_ = false;
  // The second value follows found_, not shown_: a filter that hides every row does not make the
  // list count as empty.
  host_.SetBusy(false, !found_.empty());
}

void RomSession::Stop() {
  AddLog("Halt Requested. Stopping Operations...");
  // Stopping is only a request. This flag is seen by the loops here between files, the next one is
  // handed to FindFiles, and work goes on until one of them is looked at.
  haltRequested_ = true;
  stopFindFiles_ = true;
  AddLog("Operations Halted");
}

void RomSession::SetProgressPosition(ProgressBar bar, std::int64_t position) {
  if (Working() != nullptr) {
    // The position alone is passed on; which bar was meant plays no part for a worker.
    WorkerProgress(position);
    return;
  }
  // Kept so that a later change of the maximum can send the position again with it.
  progressPos_[BarIndex(bar)] = position;
  host_.SetProgress(bar, position, progressMax_[BarIndex(bar)]);
}

void RomSession::SetProgressMaximum(ProgressBar bar, std::int64_t maximum) {
  if (Working() != nullptr) return;  // a worker's entry moves the whole-run bar by its bytes
  progressMax_[BarIndex(bar)] = maximum;
  host_.SetProgress(bar, progressPos_[BarIndex(bar)], maximum);
}

std::int64_t RomSession::ProgressPosition(ProgressBar bar) const {
  return progressPos_[BarIndex(bar)];
}

std::int64_t RomSession::ProgressMaximum(ProgressBar bar) const {
  return progressMax_[BarIndex(bar)];
}

}  // namespace cw
