// One entry of the trim run, step by step: check the entry, choose where its result goes, unpack
// it, lock the image, let its calculator decide, plan the write, back up, apply, finish.
// Operations that write images another way reuse the steps around their own apply.
//
// What is locked: the image itself, for the whole entry, so that another run (another window, a
// script) never reads, backs up or cuts it meanwhile. For an archive entry that is the unpacked
// image, locked as soon as it stands at its name (the archive itself is only read, and runs that
// unpack other entries of it must not be held up); the lock is taken only when the name still
// leads to the file that was locked, so an image another run put there meanwhile is left to it.
#include <filesystem>
#include <system_error>

#include "core/base/format_size.h"
#include "core/base/text_util.h"
#include "core/entries/archive_handler.h"
#include "core/image/trimmers.h"
#include "core/platform/entry_scratch.h"
#include "core/platform/file_io.h"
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

// How a log line names an entry's image: its path, or its archive and its name there.
std::string ImageText(const RomFile& e) {
  return e.IsPacked ? e.PackedFile + " [" + e.FileName + "]" : e.FileFullPath;
}

// What stands at a backup's name. A backup counts only when it is a file of its own: a link to the
// image, or a second name of it, is cut with it.
enum class BackupName { Free, Usable, Taken };
BackupName BackupAt(const std::string& backup, const std::string& image) {
  if (!NameTaken(backup)) return BackupName::Free;
  return FileExists(backup) && !SameFileIdentity(backup, image) ? BackupName::Usable
                                                                : BackupName::Taken;
}

}  // namespace

void RomSession::TrimEntry(RomFile& e) {
  EntryScratch scratch;
  FileLock lock;
  WritePlan plan;
  if (!StartWrite(e, scratch, lock, plan, "trimmed")) return;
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

  const std::int64_t saving = e.RomSize - static_cast<std::int64_t>(e.TrimSize);
  if (dryRun_) {
    if (!plan.inPlace) NoteResult(e, plan.dest);
    CountResult(e, plan, true);
    AddLog("Would trim " + FormatSize(saving) + ": " + e.FileName);
    UpdateLabels();
    return;
  }

  PrepareFolder(ExtractFilePath(plan.dest));
  if (!BackUp(e, plan) || !ApplyTrim(e, plan)) {
    CountResult(e, plan, false);
    return;
  }
  FinishWrite(e, plan);
  CountResult(e, plan, true);
  AddLog("Trimmed " + FormatSize(saving) + ": " + e.FileName);
  UpdateLabels();
}

void RomSession::CountResult(const RomFile& e, const WritePlan& plan, bool cut) {
  RunCounters& c = counters_;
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
    if (plan.inPlace) return;
    ++c.CopiesCount;
    c.CopiesWritten += trimmed;
    c.CopiesSmaller += e.RomSize - trimmed;
  }
}

bool RomSession::StartWrite(RomFile& e, EntryScratch& scratch, FileLock& lock, WritePlan& plan,
                            const char* what) {
  if (!CheckEntry(e)) return false;
  if (!e.IsPacked) UndoInterruptedRestoreOf(e.FileFullPath);
  if (!ChooseOutput(e)) return false;
  if (e.IsPacked && !UnpackEntry(e, scratch)) return false;
  plan = PlanWrite(e);
  if (!plan.inPlace && IsListedSource(plan.dest)) {
    // An image of the user's is never an earlier result to replace.
    LogSkip("SKIP: Result would replace a source image, not written: " + plan.dest);
    return false;
  }
  if (plan.inPlace && IsLink(e.FileFullPath)) {
    // The link's target may lie anywhere; folder links are not followed either.
    LogSkip(std::string("SKIP: Link, not ") + what + " in place: " + e.FileFullPath);
    return false;
  }
  return LockImage(e, lock);
}

bool RomSession::CheckEntry(const RomFile& e) {
  if (e.IsPacked) {
    if (!IsPresent(e.PackedFile)) {
      LogError("ERROR: File doesn't exist: " + e.PackedFile);
      return false;
    }
  } else if (!IsPresent(e.FileFullPath)) {
    LogError("ERROR(2): File doesn't exist: " + e.FileFullPath);
    return false;
  }
  return true;
}

bool RomSession::ChooseOutput(RomFile& e) {
  const CartwhittlerSettings& options = RunOptions();
  e.OutputFolder = OutputFolderFor(options, e);
  if (!ResultNameFree(e)) return false;
  if (options.FolderMode == 2 && options.SkipExistingRomss &&
      IsPresent(e.OutputFolder + e.FileName)) {
    LogSkip("SKIP: skipping file: " + e.OutputFolder + e.FileName);
    return false;
  }

  if (!DirectoryExistsQuiet(e.OutputFolder)) {
    LogError("ERROR(3): Folder doesn't exist: " + e.OutputFolder);
    return false;
  }
  return true;
}

bool RomSession::UnpackEntry(RomFile& e, EntryScratch& scratch) {
  if (!IsSafeEntryName(e.FileName)) {
    // Unpacking it would write outside the output folder.
    LogError("ERROR: Unsafe name in archive, not unpacked: " + e.PackedFile + " [" + e.FileName +
             "]");
    return false;
  }
  // Beside the archive the user's own files live: an unpack never replaces one of them, also when
  // the output folder is the archive's folder by another name. In another output folder,
  // replacing an earlier result is what skipping existing results off means, but an image the
  // run was given is no result.
  const std::string target = e.OutputFolder + e.FileName;
  const bool besideArchive =
      RunOptions().FolderMode != 2 || WritesInPlace(e.OutputFolder, e.PackedFile);
  if (besideArchive) UndoInterruptedRestoreOf(target);
  if ((besideArchive && NameTaken(target)) || IsListedSource(target)) {
    LogSkip("SKIP: File exists, not unpacked: " + target);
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
  host_.SetStatusText("Unpacking rom.. " + e.FileName + "    ");
  bool unpacked = canUnpack;
  if (archives_ != nullptr && canUnpack) {
    // The check above may be overtaken (another run unpacking the same entry): beside the archive
    // the name is taken only if it is still free when the unpack is done.
    const bool replace = dryRun_ || !besideArchive;
    archives_->ExtractRom(e.PackType, e.PackedFile, e.FileName, e.EntryIndex, unpackFolder,
                          e.RomSize, replace, *this);
    unpacked = archives_->LastExtractSucceeded();
    if (!unpacked && archives_->LastTargetTaken()) {
      LogSkip("SKIP: File exists, not unpacked: " + target);
      return false;
    }
    // A damaged or stopped unpack has logged and counted itself.
    if (!unpacked && archives_->LastFailureCounted()) return false;
  }
  if (haltRequested_) {
    // Stopped while unpacking: what was unpacked goes again, and nothing more is said.
    if (unpacked && !dryRun_) RemoveFile(e.FileFullPath);
    return false;
  }
  if (!unpacked || !IsPresent(e.FileFullPath)) {
    LogError("Unpack failed: " + e.PackedFile + " [" + e.FileName + "]");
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
  LogSkip("SKIP: In use by another run: " + e.FileFullPath);
  return false;
}

bool RomSession::DecideTrim(RomFile& e) {
  e.TrimSize = 0;
  switch (e.RomType) {
    case RomTypes::rom3DS:
      Trim3DSRom(e, *this);
      break;
    case RomTypes::romNDS:
      TrimNDSRom(e, *this);
      break;
    case RomTypes::romGBA:
      TrimGBARom(e, *this);
      break;
    case RomTypes::romNone:
      break;
  }
  return e.TrimSize != 0;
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
          madeBackup_ = MadeBackup{backup, made->identity};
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
  LogError("ERROR(4): Backup failed: " + backup + ": " + failure.message());
  return false;
}

void RomSession::RemoveUnusedBackup() {
  if (!madeBackup_) return;
  // Only while the name still leads to the copy made: whatever took the name since is not ours.
  const auto now = StatPath(madeBackup_->path, false);
  if (now && now->identity == madeBackup_->identity) RemoveFile(madeBackup_->path);
  madeBackup_.reset();
}

bool RomSession::ApplyTrim(const RomFile& e, const WritePlan& plan) {
  return plan.inPlace ? CutInPlace(e) : BlockCopy(e, plan.dest);
}

void RomSession::FinishWrite(const RomFile& e, const WritePlan& plan) {
  madeBackup_.reset();  // the backup of a write that is done
  if (!plan.inPlace) NoteResult(e, plan.dest);
  if (RunOptions().RemoveSceneNumbers) {
    const std::string renamed = DoRenameFile(plan.inPlace ? e.FileFullPath : plan.dest);
    if (!renamed.empty()) NoteResult(e, renamed);
  }
}

bool RomSession::ResultNameFree(const RomFile& e) {
  if (runResults_.empty()) return true;
  const auto first = runResults_.find(PlaceKey(e.OutputFolder + e.FileName));
  if (first == runResults_.end()) return true;
  LogSkip("SKIP: Same result name as " + first->second + ", not written: " + ImageText(e));
  return false;
}

void RomSession::NoteResult(const RomFile& e, const std::string& path) {
  runResults_.emplace(PlaceKey(path), ImageText(e));
}

bool RomSession::IsListedSource(const std::string& path) {
  if (!NameTaken(path)) return false;
  if (!sourcePlaces_) {
    sourcePlaces_.emplace();
    for (const RomFile& found : romListBackUp_) {
      if (!found.IsPacked) sourcePlaces_->insert(PlaceKey(found.FileFullPath));
    }
  }
  return sourcePlaces_->count(PlaceKey(path)) != 0;
}

void RomSession::PrepareFolder(const std::string& folder) {
  if (!preparedFolders_.insert(folder).second) return;
  for (const std::string& path : RemoveStaleTempFiles(folder)) {
    AddLog("INFO: Removed leftover temporary file: " + path);
  }
  for (const std::string& image : UndoInterruptedRestores(folder)) LogRestoreUndone(image);
}

void RomSession::UndoInterruptedRestoreOf(const std::string& image) {
  if (!dryRun_ && UndoInterruptedRestore(image)) LogRestoreUndone(image);
}

void RomSession::LogRestoreUndone(const std::string& image) {
  AddLog("INFO: Interrupted restore undone, image put back as it was: " + image);
}

}  // namespace cw
