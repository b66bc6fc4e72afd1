#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/entries/found_list.h"
#include "core/entries/rom_file.h"
#include "core/image/trim_point.h"
#include "core/platform/file_identity.h"
#include "core/run/run_host.h"
#include "core/run/verify_run.h"
#include "core/settings/settings.h"

namespace cw {

class ArchiveHandler;
class EntryScratch;
class File;
class FileLock;
struct ImageDigest;
struct RestorePlan;

// How one image is written once its length is decided.
struct WritePlan {
  std::string dest;      // the result's path
  bool inPlace = false;  // the image itself is cut; otherwise its first bytes are copied to dest
  bool backup = false;   // a copy of the whole image is kept as image + ".bak" first
};

struct RunCounters {
  std::uint32_t ProcessedCount = 0;
  std::uint32_t WifiGamesCount = 0;
  std::uint32_t ErrorsCount = 0;
  std::uint32_t SkippedCount = 0;
  // Bytes freed on disk: images cut in place. A result written as a new file frees nothing, so
  // the two kinds of copy are counted apart.
  std::int64_t TotalSavings = 0;
  // Trimmed copies in the output folder (their sources stay): how many, the bytes they take, and
  // how much smaller they are than their sources.
  std::uint32_t CopiesCount = 0;
  std::int64_t CopiesWritten = 0;
  std::int64_t CopiesSmaller = 0;
  // Images unpacked from archives (the archives stay), trimmed or not: how many, the bytes they
  // take.
  std::uint32_t UnpackedCount = 0;
  std::int64_t UnpackedWritten = 0;
  // The counts are what a dry run found would be written.
  bool DryRun = false;
  // A restore run's counts: the images it put back to full size (or, dry, would), and those that
  // were full already (which are also in SkippedCount).
  bool Restore = false;
  std::uint32_t RestoredCount = 0;
  std::uint32_t AlreadyFullCount = 0;
  // The skips for any other reason than an image already full.
  std::uint32_t OtherSkips() const { return SkippedCount - AlreadyFullCount; }
};

// The state and the commands of one program session: the ROM list, the options, the run
// counters and the stop flags, and the scan, filter and trim operations over them. It talks to
// whatever shows it (window, terminal, test) only through RunHost.
class RomSession {
 public:
  explicit RomSession(RunHost& host);
  RomSession(const RomSession&) = delete;
  RomSession& operator=(const RomSession&) = delete;

  RunHost& host() { return host_; }
  CartwhittlerSettings& AppSettings() { return settings_; }
  const CartwhittlerSettings& AppSettings() const { return settings_; }
  // The options a run works with: those it took when it started, whatever changes meanwhile;
  // outside a run the options themselves.
  const CartwhittlerSettings& RunOptions() const {
    return runStep_ != nullptr ? runOptions_ : settings_;
  }
  RunCounters& counters() { return counters_; }
  const RunCounters& counters() const { return counters_; }
  // The shown list: the rows of the found list the filter keeps, each made when read.
  EntryRows RomList() const { return {found_, &shown_}; }
  // Every entry found, whatever the filter.
  EntryRows RomListBackUp() const { return {found_, nullptr}; }
  std::size_t ShownCount() const { return shown_.size(); }
  // Shown row `row` as a whole entry: the copy a run's steps work on. What a run keeps of it
  // (outcome, title, new size) goes back to the found list through LogOutcome and KeepOutcome.
  RomFile ShownEntry(std::size_t row) const { return found_.Entry(shown_[row]); }
  // The parts of shown row `row` that the list's cells show, without making the whole entry.
  const RomOutcome& ShownOutcome(std::size_t row) const { return found_.Outcome(shown_[row]); }
  const std::string& ShownTitle(std::size_t row) const { return found_.Title(shown_[row]); }
  std::int64_t ShownSize(std::size_t row) const { return ShownFound(row).size; }
  // Shown row `row` as the found list keeps it: name, size, kinds, folder and archive.
  const FoundEntry& ShownFound(std::size_t row) const { return found_[shown_[row]]; }
  // The file the row is: the image, or the archive that holds it.
  std::string ShownFile(std::size_t row) const;
  bool HaltRequested() const { return haltRequested_; }
  // How many entries a trim, restore or verify run works on at once: 1 (the default) one after
  // another; 0 one per processor core, except for a run of small entries (see WorthWorkers).
  // Whatever the number, the log, the counters and the rows' outcomes come out as one at a time
  // would give them.
  void SetJobs(unsigned jobs) { jobs_ = jobs; }
  unsigned Jobs() const;
  // The run under way counts its whole-run bar in bytes (several entries are worked on at once)
  // rather than in rows.
  bool ProgressInBytes() const { return progressInBytes_; }
  // Lets pending window events run, from the run's own thread; nothing from a worker thread.
  void LetEventsRun();
  bool Busy() const { return busy_; }
  // A trim or restore run is under way (a verify run writes nothing).
  bool TrimRunning() const;

  void SetArchiveHandler(ArchiveHandler* handler) { archives_ = handler; }
  // With a dry run the trim run decides and logs as usual but changes nothing on disk.
  void SetDryRun(bool dryRun) { dryRun_ = dryRun; }
  // Which shown rows the trim, restore and verify runs work on. By default the option "Process
  // only selected roms" decides; a command given on the list's selection works on the selected
  // rows, or on every shown row when none is selected; All takes every shown row.
  enum class RowScope { ByOption, SelectionOrAll, All };
  void SetRowScope(RowScope scope) { rowScope_ = scope; }
  // The rows of the shown list a run starting now would work on (empty when "Process only
  // selected roms" is on and no row is selected). A run takes them, and the options, when it
  // starts: a selection changed meanwhile changes nothing.
  std::vector<std::size_t> RowsOfNextRun();
  // Whether a trim run with the current options would cut shown row `row`, an image of the
  // user's, in place (the rule the run follows; archive entries are unpacked copies).
  bool CutsOwnImageInPlace(std::size_t row) const;
  // The shown row a run works on now, if any.
  std::optional<std::size_t> WorkingRow() const { return workingRow_; }

  // Entries.
  void AddRom(std::string rom, std::int64_t rSize);
  // `entryIndex` is the entry's position in its archive's listing (-1 when unknown); `entryPath`
  // its path inside the archive when `rom` is its name alone (see RomFile::EntryPath).
  void AddPackedRom(const std::string& pkFile, std::string rom, std::int64_t rSize,
                    PackTypes packedType, std::int64_t entryIndex = -1,
                    const std::string& entryPath = {});
  void ScanPackedFile(const std::string& fil);
  // Room for `more` entries, before an archive of many entries is listed.
  void ReserveEntries(std::size_t more);
  // How many things the scans could not take in: folders that cannot be read, paths that are
  // neither file nor folder, archives that cannot be listed. LogScanProblem says one and counts it.
  std::size_t ScanProblems() const { return scanProblems_; }
  void LogScanProblem(const std::string& line) {
    AddLog(line);
    ++scanProblems_;
  }
  // Called with each entry as it joins the lists, for output that shows rows as they are found.
  void SetOnFound(std::function<void(const RomFile&)> onFound) { onFound_ = std::move(onFound); }

  // Scanning.
  void ScanFolder(const std::string& fold);
  // The Scan command once the user has picked `folder`.
  void ScanCommand(const std::string& folder);
  // Files and folders dropped on the window; refused (false) while busy.
  bool DropFiles(const std::vector<std::string>& paths);
  // Folders and files named at start-up, in order.
  void AddCommandLinePaths(const std::vector<std::string>& args);

  // Trimming.
  void TrimRun();
  // The decide step of a trim: runs the image's calculator with the run's options, tells its notes
  // and, when it cuts nothing, its outcome; the bricker and unsupported-format boxes are shown
  // from here. True with e.TrimSize set when the image is to be cut.
  bool DecideTrim(RomFile& e);
  // Returns the file's new path when it was renamed, else nothing.
  std::string DoRenameFile(const std::string& fil);

  // Verifying (verify_run.cpp): each shown entry of the run's rows (see SetRowScope) against the
  // catalogue, in the order the host shows them, results handed to `onResult` and kept on the entry
  // (its Outcome and Title, in the found list). Nothing on disk changes (but for a restore a killed
  // run left half done, which is undone first); a Stop ends it. Every image's bytes are read
  // (archived ones unpacked into a scratch folder) unless `quick`: then an archive entry is judged
  // from the size and CRC-32 its archive's directory records, where it records them.
  void VerifyRun(const RomCatalogue& catalogue, const VerifyResultSink& onResult,
                 bool quick = false);
  // With a catalogue, the trim run reads what it would cut off first, refuses to cut anything
  // but padding, and says whether the image is a known dump. Null: no extra reads.
  void SetTrimVerify(const RomCatalogue* catalogue) { trimVerify_ = catalogue; }
  // Restoring (restore_run.cpp): the trim run's walk over the list, putting the padding back.
  // An image no catalogue entry knows is padded only with `padUnknown`: to the size its header
  // tells, with `fill` (0xFF when not given).
  void RestoreRun(const RomCatalogue& catalogue, bool padUnknown,
                  std::optional<std::uint8_t> fill = std::nullopt);

  // The shown list. The filter keeps the entries whose file name contains the text, letter case
  // ignored in every script (FoldCase).
  void SetFilterText(const std::string& text);
  const std::string& FilterText() const { return filterText_; }
  void Clear();
  // Takes the given rows of the shown list (indexes into RomList) out of the list; the files
  // stay where they are. Refused while busy.
  void RemoveEntries(std::vector<std::size_t> shownRows);
  std::array<std::string, 3> RowTexts(std::size_t row) const;
  std::string RomColumnCaption() const;

  // Log, counters, state.
  // Every log line passes here: control characters in names are shown escaped, so that no name
  // breaks or forges a line in the window, the terminal or a saved log.
  void AddLog(const std::string& line);
  // The entry of the shown list the run works on now, whose outcome LogOutcome keeps; its former
  // outcome is forgotten. EndEntryOutcome: no entry.
  void BeginEntryOutcome(std::size_t shownRow);
  void EndEntryOutcome();
  void UpdateLabels();
  std::array<std::string, 5> CounterCaptions() const;
  // The lines that follow the counter captions in a trim run's summary: the copies it wrote (or a
  // dry run would write), one line per kind, none for a kind without any.
  std::vector<std::string> CopySummaryLines() const;
  void DisableStuff();
  void EnableStuff();
  // The Stop command.
  void Stop();

  // Progress bars: the session remembers each bar's position and maximum.
  void SetProgressPosition(ProgressBar bar, std::int64_t position);
  void SetProgressMaximum(ProgressBar bar, std::int64_t maximum);
  std::int64_t ProgressPosition(ProgressBar bar) const;
  std::int64_t ProgressMaximum(ProgressBar bar) const;

  // Tells an entry's outcome: its log lines (OutcomeLogLines), the count it makes (an error, a
  // skip; a stop counts as neither) and the redrawn counters. The first outcome told for the entry
  // being worked on (BeginEntryOutcome) is kept on it (in the found list); later ones explain it.
  void LogOutcome(const RomOutcome& outcome);
  // Keeps an outcome on the entry being worked on without a line: one the archive layer has told.
  void KeepOutcome(const RomOutcome& outcome);

 private:
  // The run loop and the steps plugged into it (run_step.h, run_rows.cpp; each step beside its
  // command).
  class RunStep;
  class WriteStep;
  class TrimStep;
  class RestoreStep;
  class VerifyStep;
  // Takes the rows, their order and the options, and walks the rows with `step`.
  void RunRows(RunStep& step);
  // The walk itself: false when a stop ended it.
  bool WalkRows(RunStep& step);
  // The same walk with several entries worked on at once, on `jobs` threads (run_pool.cpp).
  class RowPool;
  bool WalkRowsParallel(RunStep& step, unsigned jobs);
  // Whether the run's entries are, on average, big enough that working on several at once pays
  // for handing them to workers and their outcomes back.
  bool WorthWorkers(const RunStep& step) const;
  // Whether WalkRows hands the run's entries to workers.
  bool WalksInParallel(const RunStep& step) const;
  // The status text of shown row `row` being worked on, by either walk.
  void ShowWorkingText(const RunStep& step, std::size_t row);
  // One entry worked on by a worker thread: its own copy of the entry, and what its work tells
  // the session (log lines, outcomes, counts, boxes), kept to be applied in the list's order.
  struct RowWork;
  // Applies what a worker's entry told, on the run's thread, as its turn in the list comes.
  void CommitRow(RowWork& work);
  // The entry a worker works on, on its thread; null on the run's own thread.
  RowWork* Working() const;
  // On a worker: keeps `apply` for when the entry is committed, and true. Otherwise false.
  bool DeferToCommit(std::function<void()> apply);
  // `apply(held...)` now on the run's thread, or on a worker when the entry is committed. The
  // values it works on are copied only to wait for the commit: on the run's thread nothing is
  // copied or wrapped for an entry's every result.
  template <typename Apply, typename... Held>
  void OnLoopThread(Apply apply, Held&... held) {
    if (Working() == nullptr) {
      apply(held...);
    } else {
      DeferToCommit([apply, ... copies = held]() mutable { apply(copies...); });
    }
  }
  // A copy of the entry of shown row `row` for the step to work on: a worker's was taken when
  // its work started, as the list may change on the run's thread meanwhile.
  RomFile RowEntry(std::size_t row) const;
  // The archive layer the step works with (a worker has its own).
  ArchiveHandler* RowArchives();
  // A status text from a step; a worker shows none.
  void ShowStepStatus(const CoreMessage& status);
  // A worker's entry has come `position` bytes into its current read or write.
  void WorkerProgress(std::int64_t position);
  // Adds what one entry's write counted.
  void AddCounts(const RunCounters& more);
  // What cleaning a folder before the first write into it removed or undid, as log lines.
  std::vector<std::string> CleanFolder(const std::string& folder);
  // The lines of a folder a worker cleaned, logged once, when the first entry that wrote there is
  // committed.
  void TellCleanedFolder(const std::string& folder);

  // A found entry, shown and kept.
  void Append(RomFile&& entry);
  // The files a folder walk found, after the `streamed` ones it handed over as it went; each path
  // is moved into its entry.
  void AddFoundFiles(std::vector<std::string>& found, const std::vector<std::int64_t>& sizes,
                     std::size_t streamed);
  // One path the user named (dropped or given at start-up): a folder is scanned (said first with
  // `announceFolder`), a file taken, anything else refused aloud; a missing path is passed over.
  void AddPath(const std::string& path, bool announceFolder);

  // One entry of the trim run, in steps that other operations on images share (trim_entry.cpp).
  // A step that returns false has logged the entry's outcome; the entry ends there.
  void TrimEntry(RomFile& e);
  // The steps every write of an entry starts with: check, output, unpack, plan, the refusal of a
  // link to write through in place (skipped for `linkReason`), lock.
  bool StartWrite(RomFile& e, EntryScratch& scratch, FileLock& lock, WritePlan& plan,
                  OutcomeReason linkReason);
  bool CheckEntry(const RomFile& e);
  bool ChooseOutput(RomFile& e);
  bool UnpackEntry(RomFile& e, EntryScratch& scratch);
  bool LockImage(const RomFile& e, FileLock& lock);
  // The check the GBA calculator asks while it scans: lets events run, and says stop once a stop
  // is requested.
  ScanCheck ScanEventsCheck();
  // The lines of a calculator's notes, in order, with the counts and boxes they bring.
  void TellTrimNotes(const RomFile& e, const std::vector<TrimNote>& notes);
  WritePlan PlanWrite(const RomFile& e) const;
  bool BackUp(const RomFile& e, const WritePlan& plan);
  bool ApplyTrim(const RomFile& e, const WritePlan& plan);
  void FinishWrite(const RomFile& e, const WritePlan& plan);
  // Counts what an entry's write left on disk (`cut`: the image was, or would be, cut).
  void CountResult(const RomFile& e, const WritePlan& plan, bool cut);
  bool BlockCopy(const RomFile& e, const std::string& dest);
  bool CutInPlace(const RomFile& e);
  // Before the run first writes into a folder: removes what killed runs left there.
  void PrepareFolder(const std::string& folder);
  // Whether no earlier image of this run has put its result at the name e's result would take;
  // otherwise says so and counts a skip.
  bool ResultNameFree(const RomFile& e);
  // The run has put (or, dry, would put) e's result at `path`.
  void NoteResult(const RomFile& e, const std::string& path);
  // Whether `path` is the name of an image of the found list: a file that is itself a source.
  bool IsListedSource(const std::string& path);
  // Removes the backup this entry made when the write it was made for did not happen.
  void RemoveUnusedBackup();
  // Before a run reads or writes an image: puts it back as it was when a killed run left its
  // restore half done (nothing on a dry run).
  void UndoInterruptedRestoreOf(const std::string& image);
  void LogRestoreUndone(const std::string& image);
  void ApplyFilter();
  // The checks of a verified trim, after the calculator decided (restore_run.cpp).
  bool VerifyBeforeCut(const RomFile& e);
  // One entry of a restore run, and its decide and apply steps (restore_run.cpp).
  struct RestoreOptions {
    const RomCatalogue* catalogue;
    bool padUnknown;
    std::optional<std::uint8_t> fill;
  };
  void RestoreEntry(RomFile& e, const RestoreOptions& options);
  bool DecideRestore(const RomFile& e, const RestoreOptions& options, RestorePlan& plan);
  bool ApplyRestore(const RomFile& e, const WritePlan& write, const RestorePlan& plan);
  // One read of an image (verify_run.cpp), with progress and stop points; nothing when stopped.
  std::optional<ImageDigest> DigestOfImage(const std::string& path, std::int64_t fillFrom);
  // The progress of a read or write of one file: moves the single-file bar and lets events run
  // every 100 ms; false (stop) once a stop has been requested.
  std::function<bool(std::int64_t done, std::int64_t total)> SingleFileProgress();
  // Unpacks an archive entry into a private scratch folder and runs `use` on the unpacked file
  // before the folder goes; false when it could not be unpacked.
  bool WithUnpacked(const RomFile& e, const std::function<void(const std::string& image)>& use);
  // Reads an image once and decides it against the catalogue; a match the catalogue gives a
  // SHA-1 or MD5 for is read again to confirm it. Nothing when stopped (verify_run.cpp).
  std::optional<VerifyOutcome> VerifyImageFile(const std::string& path, RomTypes type,
                                               const RomCatalogue& catalogue);
  // DumpHashDiffers on the image `f` of `imageSize` bytes against `dump`, with the single-file
  // bar and the stop points of any read (verify_run.cpp).
  std::optional<std::string> HashDiffersShown(const File& f, std::int64_t imageSize,
                                              const VerifyOutcome& dump);
  // With "Process only selected roms" and no row selected, says "No roms selected." and false.
  // Otherwise takes the rows (RowInRun), their order (runOrder_) and the options (RunOptions) of
  // the run starting now.
  bool SelectionAllowsRun();
  bool RowInRun(std::size_t row) const;
  // Which shown rows a run with these options takes; nothing when it would take none for want of
  // a selection.
  std::optional<std::vector<bool>> RowsTaken(const CartwhittlerSettings& options);
  // Keeps a verify result on the entry of shown row `row` and on `e`, the run's copy of it
  // (verify_run.cpp).
  void KeepVerifyResult(std::size_t row, RomFile& e, const VerifyResult& result);
  // Keeps the title of the dump the entry being worked on was identified as.
  void KeepTitle(const std::string& title);
  void ListShown(bool resetRows);

  RunHost& host_;
  ArchiveHandler* archives_ = nullptr;
  CartwhittlerSettings settings_;
  RunCounters counters_;
  // Every entry found, once each (EntryKey): a folder scanned twice lists its images once.
  FoundList found_;
  // The shown list: for each row, its entry's place in found_.
  std::vector<std::uint32_t> shown_;
  std::optional<std::size_t> outcomeEntry_;
  bool outcomeTold_ = false;
  std::string filterText_;
  std::size_t scanProblems_ = 0;
  bool filterPending_ = false;
  std::atomic<bool> haltRequested_ = false;
  bool stopFindFiles_ = false;
  bool busy_ = false;
  // The step of the run under way (run_step.h), if any.
  RunStep* runStep_ = nullptr;
  bool dryRun_ = false;
  RowScope rowScope_ = RowScope::ByOption;
  // The rows, their order and the options of the run under way.
  std::vector<bool> runRows_;
  std::vector<std::size_t> runOrder_;
  std::optional<std::size_t> workingRow_;
  CartwhittlerSettings runOptions_;
  std::set<std::string> preparedFolders_;
  // The run's results by place (PlaceKey), each with the image that put it there.
  std::map<std::string, std::string> runResults_;
  // The places of the found plain images, gathered the first time a run needs them.
  std::optional<std::unordered_set<std::string>> sourcePlaces_;
  // The backup the entry being worked on made, until its write is done.
  struct MadeBackup {
    std::string path;
    FileIdentity identity;
  };
  std::optional<MadeBackup> madeBackup_;
  std::optional<MadeBackup>& BackupSlot();
  static thread_local RowWork* rowWork_;
  unsigned jobs_ = 1;
  bool progressInBytes_ = false;
  // Guard what workers share: the results and source places, and the folders cleaned (with the
  // restore journals they undo).
  std::mutex resultsMutex_;
  std::mutex folderMutex_;
  std::map<std::string, std::vector<std::string>> cleanedFolders_;
  const RomCatalogue* trimVerify_ = nullptr;
  std::function<void(const RomFile&)> onFound_;
  std::array<std::int64_t, 2> progressPos_{};
  std::array<std::int64_t, 2> progressMax_{};
};

// A row scope for one command, back to RowScope::ByOption when it ends, whatever happens.
class ScopedRowScope {
 public:
  ScopedRowScope(RomSession& session, RomSession::RowScope scope) : session_(session) {
    session_.SetRowScope(scope);
  }
  ~ScopedRowScope() { session_.SetRowScope(RomSession::RowScope::ByOption); }
  ScopedRowScope(const ScopedRowScope&) = delete;
  ScopedRowScope& operator=(const ScopedRowScope&) = delete;

 private:
  RomSession& session_;
};

// The name "0123 - Name.nds" (or "0123 Name.nds") takes without its scene number, or empty when it
// has none.
std::string NameWithoutSceneNumber(const std::string& name);

// The list's Type column for an entry ("NDS", or "(NDS) " for an image inside an archive).
std::string TypeColumnText(const RomFile& e);

// Whether the shown list keeps `e` under a filter text already folded with FoldCase.
bool FilterKeeps(const RomFile& e, const std::string& foldedFilter);
bool FilterKeepsName(std::string_view name, const std::string& foldedFilter);

// What makes two entries the same image: the archive and the name inside it, or the file's path,
// both spelled without "." parts or doubled slashes.
std::string EntryKey(const RomFile& e);

}  // namespace cw
