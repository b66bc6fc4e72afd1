// The trim run: walks the shown list and writes each image cut to the length its calculator
// decides, in place or as a copy in the output folder.
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/archive_handler.h"
#include "core/file_io.h"
#include "core/format_size.h"
#include "core/rom_session.h"
#include "core/text_util.h"
#include "core/trimmers.h"

namespace cw {
namespace {

constexpr char kFileChanged[] = "File changed since it was read";

// The source ended before the length its calculator found: it changed meanwhile.
struct SourceChanged {};

using Clock = std::chrono::steady_clock;

std::int64_t MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Renames without replacing an existing file. Returns 0 or an errno value.
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1 /*NOREPLACE*/) ==
      0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // File systems without the no-replace flag: a hard link fails when the target exists.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST) return errno;
  if (::access(to.c_str(), F_OK) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// A new private folder under the temporary folder ($TMPDIR, else /tmp); empty when none can be
// made.
std::string MakeScratchFolder() {
  std::error_code ec;
  std::string base = std::filesystem::temp_directory_path(ec).string();
  if (ec || base.empty()) base = "/tmp";
  std::string pattern = IncludeTrailingPathDelimiter(base) + "cartwhittler-XXXXXX";
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace

void RomSession::TrimRun() {
  DisableStuff();
  haltRequested_ = false;
  trimRunning_ = true;

  const std::size_t count = romList_.size();
  const auto lastIndex = static_cast<std::int64_t>(count) - 1;
  SetProgressPosition(ProgressBar::Total, 0);
  SetProgressMaximum(ProgressBar::Total, lastIndex);
  counters_ = RunCounters{};
  UpdateLabels();
  host_.ClearLog();
  AddLog("Log");
  AddLog("");
  AddLog("");
  const Clock::time_point start = Clock::now();

  bool stopped = false;
  for (std::size_t i = 0; i < count; ++i) {
    SetProgressPosition(ProgressBar::Total, static_cast<std::int64_t>(i));
    counters_.ProcessedCount = static_cast<std::uint32_t>(i);
    host_.SetStatusText("Processing " + romList_[i].FileName + "    ");
    host_.ProcessEvents();
    if (haltRequested_) {
      stopped = true;
      break;
    }
    if (settings_.ProcessOnlySelected && !host_.IsRowSelected(i)) continue;
    TrimEntry(romList_[i]);
  }

  if (stopped) {
    EnableStuff();
  } else {
    const std::int64_t ms = MillisecondsSince(start);
    host_.SetStatusText("Finished.    ");
    SetProgressPosition(ProgressBar::Total, lastIndex);
    counters_.ProcessedCount = static_cast<std::uint32_t>(count);
    UpdateLabels();
    EnableStuff();
    AddLog("Processing Finished.");
    AddLog("");
    AddLog("Trimming took " + FormatMilliseconds(ms) + " mseconds.");
  }
  trimRunning_ = false;
  if (filterPending_) ApplyFilter();
}

void RomSession::TrimEntry(RomFile& e) {
  std::string scratch;
  struct ScratchRemover {
    std::string& path;
    ~ScratchRemover() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  } removeScratch{scratch};

  if (e.IsPacked) {
    if (!IsPresent(e.PackedFile)) {
      LogError("ERROR: File doesn't exist: " + e.PackedFile);
      return;
    }
  } else if (!IsPresent(e.FileFullPath)) {
    LogError("ERROR(2): File doesn't exist: " + e.FileFullPath);
    return;
  }

  if (settings_.FolderMode == 2) {
    // A folder that was never set stays empty (and so missing) rather than becoming the root.
    e.OutputFolder = settings_.WriteFolder.empty()
                         ? std::string()
                         : IncludeTrailingPathDelimiter(settings_.WriteFolder);
    if (settings_.SkipExistingRomss && IsPresent(e.OutputFolder + e.FileName)) {
      LogSkip("SKIP: skipping file: " + e.OutputFolder + e.FileName);
      return;
    }
  } else {
    e.OutputFolder = IncludeTrailingPathDelimiter(e.FilePath);
  }

  if (!DirectoryExistsQuiet(e.OutputFolder)) {
    LogError("ERROR(3): Folder doesn't exist: " + e.OutputFolder);
    return;
  }

  if (e.IsPacked) {
    if (!IsSafeEntryName(e.FileName)) {
      // Unpacking it would write outside the output folder.
      LogError("ERROR: Unsafe name in archive, not unpacked: " + e.PackedFile + " [" + e.FileName +
               "]");
      return;
    }
    std::string unpackFolder = e.OutputFolder;
    bool canUnpack = true;
    if (dryRun_) {
      // Nothing may change on disk: unpack into a private folder that goes away afterwards, or
      // not at all.
      scratch = MakeScratchFolder();
      unpackFolder = scratch + "/";
      canUnpack = !scratch.empty();
    }
    e.FileFullPath = unpackFolder + e.FileName;
    host_.SetStatusText("Unpacking rom.. " + e.FileName + "    ");
    bool unpacked = canUnpack;
    if (archives_ != nullptr && canUnpack) {
      archives_->ExtractRom(e.PackType, e.PackedFile, e.FileName, e.EntryIndex, unpackFolder,
                            e.RomSize, *this);
      unpacked = archives_->LastExtractSucceeded();
      if (!unpacked && archives_->LastFailureCounted()) return;
    }
    if (!unpacked || !IsPresent(e.FileFullPath)) {
      LogError("Unpack failed: " + e.PackedFile + " [" + e.FileName + "]");
      return;
    }
  }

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
  if (e.TrimSize == 0) return;

  const std::int64_t saving = e.RomSize - static_cast<std::int64_t>(e.TrimSize);
  if (dryRun_) {
    counters_.TotalSavings += saving;
    AddLog("Would trim " + FormatSize(saving) + ": " + e.FileName);
    UpdateLabels();
    return;
  }

  if (!e.IsPacked && settings_.FolderMode != 2 && settings_.BackupRoms) {
    const std::string backup = e.FileFullPath + ".bak";
    if (IsPresent(e.FileFullPath) && !IsPresent(backup)) {
      try {
        CopyWholeFile(e.FileFullPath, backup);
      } catch (const std::system_error&) {
        LogError("ERROR(4): Backup failed: " + backup);
        return;
      }
    }
  }

  const std::string dest = e.OutputFolder + e.FileName;
  // Same place or not is a question of folder identity, not of spelling. The names match whenever
  // the folders do (an archive entry in folders lands at its own unpacked path). A link to the
  // source that already stands in the output folder is replaced by the copy, so the source stays.
  const bool inPlace = SameFileIdentity(ExtractFilePath(dest), ExtractFilePath(e.FileFullPath));
  if (inPlace) {
    if (!CutInPlace(e)) return;
    if (settings_.RemoveSceneNumbers) DoRenameFile(e.FileFullPath);
  } else {
    if (!BlockCopy(e, dest)) return;
    if (settings_.RemoveSceneNumbers) DoRenameFile(dest);
  }

  counters_.TotalSavings += saving;
  AddLog("Trimmed " + FormatSize(saving) + ": " + e.FileName);
  UpdateLabels();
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
  LogError("ERROR: Cannot trim file: " + e.FileFullPath + ": " + reason);
  return false;
}

bool RomSession::BlockCopy(const RomFile& e, const std::string& dest) {
  File source;
  try {
    source = File::OpenRead(e.FileFullPath);
  } catch (const std::system_error& err) {
    LogError(CannotAccessLine(e.FileFullPath, err));
    return false;
  }

  const auto total = static_cast<std::int64_t>(e.TrimSize);
  bool stopped = false;
  try {
    TempFile out(dest);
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
        host_.ProcessEvents();
        last = Clock::now();
      }
    }
    SetProgressPosition(ProgressBar::Single, total);
    if (stopped) {
      out.Discard();
    } else {
      out.Commit();
    }
  } catch (const std::system_error& err) {
    LogError("ERROR: Copy failed: " + dest + ": " + err.code().message());
    return false;
  } catch (const SourceChanged&) {
    LogError("ERROR: Copy failed: " + dest + ": " + kFileChanged);
    return false;
  }
  if (stopped) {
    LogError("ERROR: Copy stopped, incomplete file removed: " + dest);
    return false;
  }
  return true;
}

void RomSession::DoRenameFile(const std::string& fil) {
  const std::string folder = ExtractFilePath(fil);
  const std::string name = ExtractFileName(fil);
  if (Utf8Length(name) < 10) return;
  if (!IsAllDigits(name.substr(0, 4))) return;
  std::string newName;
  if (name.compare(4, 3, " - ") == 0) {
    newName = name.substr(7);
  } else if (name[4] == ' ') {
    newName = name.substr(5);
  } else {
    return;
  }
  if (RenameNoReplace(folder + name, folder + newName) == 0) {
    AddLog("Rename succesful: " + name + " -> " + newName);
  } else {
    AddLog("Rename FAILED: " + name + " -> " + newName);
  }
}

}  // namespace cw
