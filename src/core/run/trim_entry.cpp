// One entry of the trim run, step by step: check the entry, choose where its result goes, unpack
// it, lock the image, let its calculator decide, plan the write, back up, apply, finish.
// Operations that write images another way reuse the steps around their own apply.
//
// What is locked: the image itself, for the whole entry, so that another run (another window, a
// script) never reads, backs up or cuts it meanwhile. For an archive entry that is the unpacked
// image, locked as soon as it stands at its name (the archive itself is only read, and runs that
// unpack other entries of it must not be held up); the lock is taken only when the name still
// leads to the file that was locked, so an image another run put there meanwhile is left to it.
#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/base/format_size.h"
#include "core/base/text_util.h"
#include "core/entries/archive_handler.h"
#include "core/image/trim_point.h"
#include "core/platform/entry_scratch.h"
#include "core/platform/file_io.h"
#include "core/run/archive_steps.h"
#include "core/run/output_mode.h"
#include "core/run/restore_journal.h"
#include "core/run/rom_session.h"

namespace cw {
namespace {

bool IsLink(const std::string& path) {
  const auto info = StatPath(path, false);
  return info && info->kind == PathKind::Link;
}

// Any directory entry at all, a dangling link included.
bool NameTaken(const std::string& path) {
  return StatPath(path, false).has_value();
}

// What stands at a backup's name. A backup counts only when it is a file of its own: a link to the
// image, or a second name of it, is cut with it.
enum class BackupName { Free, Usable, Taken };
BackupName BackupAt(const std::string& backup, const std::string& image) {
  if (!NameTaken(backup)) return BackupName::Free;
  return FileExists(backup) && !SameFileIdentity(backup, image) ? BackupName::Usable
                                                                : BackupName::Taken;
}

OutcomeReason ReasonOf(TrimReason reason) {
  switch (reason) {
    case TrimReason::None:
      break;
    case TrimReason::WifiStatusUnknown:
      return OutcomeReason::WifiStatusUnknown;
    case TrimReason::WifiDataFound:
      return OutcomeReason::WifiDataFound;
    case TrimReason::DsiRom:
      return OutcomeReason::DsiRom;
    case TrimReason::Card12:
      return OutcomeReason::Card12;
    case TrimReason::IncorrectFile:
      return OutcomeReason::IncorrectFile;
    case TrimReason::SizeMismatch:
      return OutcomeReason::SizeMismatch;
    case TrimReason::DamagedHeader:
      return OutcomeReason::DamagedHeader;
    case TrimReason::PreviousTrimWrong:
      return OutcomeReason::PreviousTrimWrong;
    case TrimReason::UnsupportedFormat:
      return OutcomeReason::UnsupportedFormat;
    case TrimReason::TooLargeForGba:
      return OutcomeReason::TooLargeForGba;
    case TrimReason::CannotRead:
      return OutcomeReason::CannotAccess;
  }
  return OutcomeReason::None;
}

// The outcome of a calculator's decision not to cut.
RomOutcome TrimDecisionOutcome(const RomFile& e, const TrimDecision& d) {
  const OutcomeKind kind = d.Kind == TrimKind::AlreadyTrimmed ? OutcomeKind::AlreadyTrimmed
                           : d.Kind == TrimKind::Skip         ? OutcomeKind::Skipped
                                                              : OutcomeKind::Error;
  RomOutcome o = MakeOutcome(kind, ReasonOf(d.Reason), e.FileFullPath);
  if (d.Reason == TrimReason::DamagedHeader || d.Reason == TrimReason::CannotRead) {
    o.Detail = d.Detail;
  }
  o.StreamSize = d.ImageSize;
  o.TrimOffset = d.Offset;
  return o;
}

}  // namespace

void RomSession::TrimEntry(RomFile& e) {
  EntryScratch scratch;
  FileLock lock;
  WritePlan plan;
  if (!StartWrite(e, scratch, lock, plan, OutcomeReason::LinkNotTrimmed)) return;
  const bool decided = DecideTrim(e);
  if (haltRequested_) {
    // Stopped while the calculator ran: the entry writes nothing and leaves nothing.
    if (e.IsPacked && !dryRun_) RemoveFile(e.FileFullPath);
    return;
  }
  if (!decided || (trimVerify_ != nullptr && !VerifyBeforeCut(e))) {
    CountResult(e, plan, false);
    return;
  }

  RomOutcome cut;
  cut.Subject = e.FileName;
  cut.NewSize = e.TrimSize;
  cut.Saving = e.RomSize - cut.NewSize;
  if (dryRun_) {
    if (!plan.inPlace) NoteResult(e, plan.dest);
    CountResult(e, plan, true);
    cut.Kind = OutcomeKind::WouldTrim;
    LogOutcome(cut);
    return;
  }

  PrepareFolder(ExtractFilePath(plan.dest));
  if (!BackUp(e, plan) || !ApplyTrim(e, plan)) {
    CountResult(e, plan, false);
    return;
  }
  FinishWrite(e, plan);
  CountResult(e, plan, true);
  cut.Kind = OutcomeKind::Trimmed;
  LogOutcome(cut);
}

void RomSession::CountResult(const RomFile& e, const WritePlan& plan, bool cut) {
  RunCounters c;
  const auto trimmed = static_cast<std::int64_t>(e.TrimSize);
  if (e.IsPacked) {
    // The archive stays as it was: the unpacked image is new on disk, cut or not, and saves
    // nothing. One that is not cut stays at its full size (unless it is gone meanwhile).
    std::int64_t size = cut ? trimmed : e.RomSize;
    if (!cut && !dryRun_) {
      if (!IsPresent(e.FileFullPath)) return;
      size = FileSizeOrZero(e.FileFullPath);
    }
    ++c.UnpackedCount;
    c.UnpackedWritten += size;
  } else if (!cut) {
    return;
  } else {
    // A trimmed copy is smaller than its source by the cut, which the saving has always counted;
    // as a new file beside a source that stays, it is also told apart with the bytes it takes.
    c.TotalSavings += e.RomSize - trimmed;
    if (!plan.inPlace) {
      ++c.CopiesCount;
      c.CopiesWritten += trimmed;
      c.CopiesSmaller += e.RomSize - trimmed;
    }
  }
  OnLoopThread([this, c] { AddCounts(c); });
}

void RomSession::AddCounts(const RunCounters& more) {
  RunCounters& c = counters_;
  c.WifiGamesCount += more.WifiGamesCount;
  c.TotalSavings += more.TotalSavings;
  c.CopiesCount += more.CopiesCount;
  c.CopiesWritten += more.CopiesWritten;
  c.CopiesSmaller += more.CopiesSmaller;
  c.UnpackedCount += more.UnpackedCount;
  c.UnpackedWritten += more.UnpackedWritten;
}

bool RomSession::StartWrite(RomFile& e, EntryScratch& scratch, FileLock& lock, WritePlan& plan,
                            OutcomeReason linkReason) {
  if (!CheckEntry(e)) return false;
  if (!e.IsPacked) UndoInterruptedRestoreOf(e.FileFullPath);
  if (!ChooseOutput(e)) return false;
  if (e.IsPacked && !UnpackEntry(e, scratch)) return false;
  plan = PlanWrite(e);
  if (!plan.inPlace && IsListedSource(plan.dest)) {
    // An image of the user's is never an earlier result to replace.
    LogOutcome(MakeOutcome(OutcomeKind::Skipped, OutcomeReason::ResultReplacesSource, plan.dest));
    return false;
  }
  if (plan.inPlace && IsLink(e.FileFullPath)) {
    // The link's target may lie anywhere; folder links are not followed either.
    LogOutcome(MakeOutcome(OutcomeKind::Skipped, linkReason, e.FileFullPath));
    return false;
  }
  return LockImage(e, lock);
}

bool RomSession::CheckEntry(const RomFile& e) {
  if (e.IsPacked) {
    if (!IsPresent(e.PackedFile)) {
      LogOutcome(MakeOutcome(OutcomeKind::Error, OutcomeReason::ArchiveMissing, e.PackedFile));
      return false;
    }
  } else if (!IsPresent(e.FileFullPath)) {
    LogOutcome(MakeOutcome(OutcomeKind::Error, OutcomeReason::FileMissing, e.FileFullPath));
    return false;
  }
  return true;
}

bool RomSession::ChooseOutput(RomFile& e) {
  const CartwhittlerSettings& options = RunOptions();
  e.OutputFolder = OutputFolderFor(options, e);
  if (!ResultNameFree(e)) return false;
  if (options.FolderMode == FolderMode::OutputFolder && options.SkipExistingRomss &&
      IsPresent(e.OutputFolder + e.FileName)) {
    LogOutcome(MakeOutcome(OutcomeKind::Skipped, OutcomeReason::OutputExists,
                           e.OutputFolder + e.FileName));
    return false;
  }

  if (!DirectoryExistsQuiet(e.OutputFolder)) {
    LogOutcome(MakeOutcome(OutcomeKind::Error, OutcomeReason::FolderMissing, e.OutputFolder));
    return false;
  }
  return true;
}

bool RomSession::UnpackEntry(RomFile& e, EntryScratch& scratch) {
  if (!IsSafeEntryName(e.FileName)) {
    // Unpacking it would write outside the output folder, or to a name the system refuses or
    // changes (then the reason follows).
    const std::string problem = EntryNameProblem(e.FileName);
    LogOutcome(MakeOutcome(OutcomeKind::Error, OutcomeReason::UnsafeName,
                           problem.empty() ? ImageText(e) : ImageText(e) + " (" + problem + ")"));
    return false;
  }
  // Beside the archive the user's own files live: an unpack never replaces one of them, also when
  // the output folder is the archive's folder by another name. In another output folder,
  // replacing an earlier result is what skipping existing results off means, but an image the
  // run was given is no result.
  const std::string target = e.OutputFolder + e.FileName;
  const bool besideArchive = RunOptions().FolderMode != FolderMode::OutputFolder ||
                             WritesInPlace(e.OutputFolder, e.PackedFile);
  if (besideArchive) UndoInterruptedRestoreOf(target);
  if ((besideArchive && NameTaken(target)) || IsListedSource(target)) {
    LogOutcome(MakeOutcome(OutcomeKind::Skipped, OutcomeReason::UnpackTargetExists, target));
    return false;
  }
  std::string unpackFolder = e.OutputFolder;
  bool canUnpack = true;
  if (dryRun_) {
    // Nothing may change on disk: unpack into a private folder that goes away afterwards, or not
    // at all.
    canUnpack = scratch.Make();
    unpackFolder = canUnpack ? scratch.folder() : "/";
  } else {
    PrepareFolder(ExtractFilePath(target));
  }
  e.FileFullPath = unpackFolder + e.FileName;
  ShowStepStatus(MakeMessage(CoreMessage::Id::Unpacking, {e.FileName}));
  bool unpacked = canUnpack;
  ArchiveHandler* archives = RowArchives();
  if (archives != nullptr && canUnpack) {
    // The check above may be overtaken (another run unpacking the same entry): beside the archive
    // the name is taken only if it is still free when the unpack is done.
    const bool replace = dryRun_ || !besideArchive;
    const UnpackResult result = UnpackEntryInto(*this, *archives, e, unpackFolder, replace);
    unpacked = result.done();
    if (result.status == UnpackResult::Status::TargetTaken) {
      LogOutcome(MakeOutcome(OutcomeKind::Skipped, OutcomeReason::UnpackTargetExists, target));
      return false;
    }
    // A damaged or stopped unpack is the entry's outcome; other failures say why first.
    if (LogUnpackFailure(*this, e, result)) return false;
  }
  if (haltRequested_) {
    // Stopped while unpacking: what was unpacked goes again, and nothing more is said.
    if (unpacked && !dryRun_) RemoveFile(e.FileFullPath);
    KeepOutcome(MakeOutcome(OutcomeKind::Stopped, OutcomeReason::None, {}));
    return false;
  }
  if (!unpacked || !IsPresent(e.FileFullPath)) {
    LogOutcome(MakeOutcome(OutcomeKind::Error, OutcomeReason::UnpackFailed, ImageText(e)));
    return false;
  }
  // The unpacked image stays whatever its calculator decides.
  NoteResult(e, target);
  return true;
}

bool RomSession::LockImage(const RomFile& e, FileLock& lock) {
  switch (lock.TryLock(e.FileFullPath)) {
    case FileLock::Result::Locked:
      if (lock.StillNames(e.FileFullPath)) return true;
      break;
    case FileLock::Result::InUse:
      break;
    case FileLock::Result::CannotOpen:
      // The calculator reports why it cannot be read.
      return true;
  }
  LogOutcome(MakeOutcome(OutcomeKind::Skipped, OutcomeReason::InUse, e.FileFullPath));
  return false;
}

bool RomSession::DecideTrim(RomFile& e) {
  e.TrimSize = 0;
  if (e.RomType == RomTypes::romNone) return false;
  const CartwhittlerSettings& settings = RunOptions();
  const TrimOptions options{settings.SkipDSi, settings.Skip3DSCard12};
  TrimDecision decision;
  try {
    const File f = File::OpenRead(e.FileFullPath);
    decision = DecideTrimPoint(e.RomType, FileBytes(f), options, ScanEventsCheck());
  } catch (const std::system_error& err) {
    LogOutcome(CannotAccessOutcome(e.FileFullPath, err));
    return false;
  }
  e.HasWifi = decision.HasWifi;
  TellTrimNotes(e, decision.Notes);
  if (decision.Kind == TrimKind::Cut) {
    e.TrimSize = decision.NewSize;
    return true;
  }
  // The box names what the image holds where the magic should be.
  if (decision.Reason == TrimReason::UnsupportedFormat) {
    const CoreMessage box = MakeMessage(CoreMessage::Id::Verbatim, {decision.Detail});
    OnLoopThread([this, box] { host_.ShowNote(box); });
  }
  if (decision.Kind == TrimKind::Stopped) {
    KeepOutcome(MakeOutcome(OutcomeKind::Stopped, OutcomeReason::None, {}));
  } else {
    LogOutcome(TrimDecisionOutcome(e, decision));
  }
  return false;
}

ScanCheck RomSession::ScanEventsCheck() {
  // Events run every 100 ms of a long scan, like a copy, and once when it is over.
  return [this, last = std::chrono::steady_clock::now()](bool done) mutable {
    if (!done && std::chrono::steady_clock::now() - last < std::chrono::milliseconds(100)) {
      return true;
    }
    LetEventsRun();
    last = std::chrono::steady_clock::now();
    return !haltRequested_;
  };
}

void RomSession::TellTrimNotes(const RomFile& e, const std::vector<TrimNote>& notes) {
  const std::string& path = e.FileFullPath;
  for (const TrimNote note : notes) {
    switch (note) {
      case TrimNote::PossibleBricker: {
        const std::string name = ExtractFileName(path);
        AddLog("WARNING: POSSIBLE BRICKER: " + name);
        const CoreMessage box =
            MakeMessage(CoreMessage::Id::PossibleBricker, {EscapeControlChars(name)});
        OnLoopThread([this, box] { host_.ShowNote(box); });
        break;
      }
      case TrimNote::DsiRom:
        AddLog("WARNING: DSi rom: " + path);
        break;
      case TrimNote::Card12:
        AddLog("WARNING: Card1/2 rom detected: " + path);
        UpdateLabels();
        break;
      case TrimNote::HomebrewOrRetrimmed:
        AddLog(
            "WARNING: File was previously trimmed incorrectly (or rom is homebrew). Proceeding to "
            "fix: " +
            path);
        break;
      case TrimNote::EmptyWifiBlock:
        AddLog(
            "WARNING: File was previously trimmed incorrectly (empty wifi block). Proceeding to "
            "fix: " +
            path);
        break;
      case TrimNote::WifiGame:
        AddLog("INFO: Wifi game: " + path);
        OnLoopThread([this] { ++counters_.WifiGamesCount; });
        UpdateLabels();
        break;
    }
  }
}

WritePlan RomSession::PlanWrite(const RomFile& e) const {
  WritePlan plan;
  plan.dest = e.OutputFolder + e.FileName;
  // Same place or not is a question of folder identity, not of spelling. The names match whenever
  // the folders do (an archive entry in folders lands at its own unpacked path). A link to the
  // source that already stands in the output folder is replaced by the copy, so the source stays.
  plan.inPlace = WritesInPlace(ExtractFilePath(plan.dest), e.FileFullPath);
  // Whatever the mode, an image cut in place keeps its backup when backups are asked for; the
  // archive is the original of an unpacked image.
  plan.backup = !e.IsPacked && plan.inPlace && RunOptions().BackupRoms;
  return plan;
}

bool RomSession::BackUp(const RomFile& e, const WritePlan& plan) {
  if (!plan.backup || !IsPresent(e.FileFullPath)) return true;
  const std::string backup = e.FileFullPath + ".bak";
  std::error_code failure;
  switch (BackupAt(backup, e.FileFullPath)) {
    case BackupName::Usable:
      return true;
    case BackupName::Taken:
      // A folder, a pipe, a dangling link or the image itself under a second name.
      failure = std::make_error_code(std::errc::file_exists);
      break;
    case BackupName::Free:
      try {
        CopyWholeFile(e.FileFullPath, backup);
        if (const auto made = StatPath(backup, false)) {
          BackupSlot() = MadeBackup{backup, made->identity};
        }
        return true;
      } catch (const std::system_error& err) {
        // A backup that appeared meanwhile is left as it is, like one that was there before.
        if (err.code() == std::errc::file_exists &&
            BackupAt(backup, e.FileFullPath) == BackupName::Usable) {
          return true;
        }
        failure = err.code();
      }
      break;
  }
  LogOutcome(
      MakeOutcome(OutcomeKind::Error, OutcomeReason::BackupFailed, backup, failure.message()));
  return false;
}

void RomSession::RemoveUnusedBackup() {
  std::optional<MadeBackup>& made = BackupSlot();
  if (!made) return;
  // Only while the name still leads to the copy made: whatever took the name since is not ours.
  const auto now = StatPath(made->path, false);
  if (now && now->identity == made->identity) RemoveFile(made->path);
  made.reset();
}

bool RomSession::ApplyTrim(const RomFile& e, const WritePlan& plan) {
  return plan.inPlace ? CutInPlace(e) : BlockCopy(e, plan.dest);
}

void RomSession::FinishWrite(const RomFile& e, const WritePlan& plan) {
  BackupSlot().reset();  // the backup of a write that is done
  if (!plan.inPlace) NoteResult(e, plan.dest);
  if (RunOptions().RemoveSceneNumbers) {
    const std::string renamed = DoRenameFile(plan.inPlace ? e.FileFullPath : plan.dest);
    if (!renamed.empty()) NoteResult(e, renamed);
  }
}

bool RomSession::ResultNameFree(const RomFile& e) {
  std::string first;
  {
    const std::lock_guard<std::mutex> lock(resultsMutex_);
    if (runResults_.empty()) return true;
    const auto found = runResults_.find(PlaceKey(e.OutputFolder + e.FileName));
    if (found == runResults_.end()) return true;
    first = found->second;
  }
  LogOutcome(MakeOutcome(OutcomeKind::Skipped, OutcomeReason::SameResultName, ImageText(e), first));
  return false;
}

void RomSession::NoteResult(const RomFile& e, const std::string& path) {
  std::string key = PlaceKey(path);
  const std::lock_guard<std::mutex> lock(resultsMutex_);
  runResults_.emplace(std::move(key), ImageText(e));
}

bool RomSession::IsListedSource(const std::string& path) {
  if (!NameTaken(path)) return false;
  const std::lock_guard<std::mutex> lock(resultsMutex_);
  if (!sourcePlaces_) {
    sourcePlaces_.emplace();
    // The list is in the walk's order: most images share the folder of the one before.
    PlaceKeys places;
    for (std::size_t i = 0; i < found_.size(); ++i) {
      if (!found_[i].IsPacked()) sourcePlaces_->insert(places.Of(found_.FullPath(i)));
    }
  }
  return sourcePlaces_->count(PlaceKey(path)) != 0;
}

namespace {

std::string RestoreUndoneLine(const std::string& image) {
  return "INFO: Interrupted restore undone, image put back as it was: " + image;
}

}  // namespace

void RomSession::PrepareFolder(const std::string& folder) {
  if (Working() == nullptr) {
    if (!preparedFolders_.insert(folder).second) return;
    for (const std::string& line : CleanFolder(folder)) AddLog(line);
    return;
  }
  {
    // The first worker to write there cleans the folder; the others wait until it has, so that
    // nothing of theirs is there yet. The lines are told where one at a time would tell them.
    const std::lock_guard<std::mutex> lock(folderMutex_);
    const auto [it, fresh] = cleanedFolders_.try_emplace(folder);
    if (fresh) it->second = CleanFolder(folder);
  }
  DeferToCommit([this, folder] { TellCleanedFolder(folder); });
}

void RomSession::TellCleanedFolder(const std::string& folder) {
  if (!preparedFolders_.insert(folder).second) return;
  std::vector<std::string> lines;
  {
    const std::lock_guard<std::mutex> lock(folderMutex_);
    lines = cleanedFolders_[folder];
  }
  for (const std::string& line : lines) AddLog(line);
}

std::vector<std::string> RomSession::CleanFolder(const std::string& folder) {
  std::vector<std::string> lines;
  for (const std::string& path : RemoveStaleTempFiles(folder)) {
    lines.push_back("INFO: Removed leftover temporary file: " + path);
  }
  for (const std::string& image : UndoInterruptedRestores(folder)) {
    lines.push_back(RestoreUndoneLine(image));
  }
  return lines;
}

void RomSession::UndoInterruptedRestoreOf(const std::string& image) {
  if (dryRun_) return;
  bool undone = false;
  {
    const std::lock_guard<std::mutex> lock(folderMutex_);
    undone = UndoInterruptedRestore(image);
  }
  if (undone) LogRestoreUndone(image);
}

void RomSession::LogRestoreUndone(const std::string& image) {
  AddLog(RestoreUndoneLine(image));
}

}  // namespace cw
