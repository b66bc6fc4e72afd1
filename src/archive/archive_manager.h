#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/seven_zip_access.h"
#include "archive/zip_reader.h"
#include "core/entries/archive_handler.h"
#include "core/platform/paths.h"

namespace cw {

// The archive layer the programs plug into their session: listing and unpacking of images inside
// ZIP, RAR and 7z archives, with the progress of an unpack shown on the session's single-file bar.
class ArchiveManager final : public ArchiveHandler {
 public:
  ArchiveManager();

  void ScanArchive(PackTypes kind, const std::string& archivePath, RomSession& session) override;
  void ExtractRom(PackTypes kind, const std::string& archivePath, const std::string& entryName,
                  std::int64_t entryIndex, const std::string& destFolder, std::int64_t entrySize,
                  bool replaceExisting, RomSession& session) override;
  bool LastExtractSucceeded() const override { return extracted_; }
  std::optional<ImageDigest> EntryDigest(PackTypes kind, const std::string& archivePath,
                                         const std::string& entryName,
                                         std::int64_t entryIndex) override;
  bool LastFailureCounted() const override { return failureCounted_; }
  bool LastTargetTaken() const override { return targetTaken_; }

  void ScanZipFile(const std::string& archivePath, RomSession& session);
  void ScanRarFile(const std::string& archivePath, RomSession& session);
  void Scan7zFile(const std::string& archivePath, RomSession& session);
  void ExtractZipRom(const std::string& archivePath, const std::string& entryName,
                     std::int64_t entryIndex, const std::string& destFolder, std::int64_t entrySize,
                     RomSession& session);
  void ExtractRarRom(const std::string& archivePath, const std::string& entryName,
                     std::int64_t entryIndex, const std::string& destFolder, std::int64_t entrySize,
                     RomSession& session);
  void Extract7zRom(const std::string& archivePath, const std::string& entryName,
                    std::int64_t entryIndex, const std::string& destFolder, std::int64_t entrySize,
                    RomSession& session);

  // How often an unpack lets pending events run (and so sees a stop request); tests shorten it.
  void SetPumpInterval(std::chrono::milliseconds interval) { pumpInterval_ = interval; }

 private:
  void StartExtraction(RomSession& session, std::int64_t entrySize);
  void FinishExtraction(RomSession& session);
  // Called with every block an unpack writes: lets events run when the interval has passed and
  // ends the unpack (by throwing) when a stop has been requested.
  void PumpAndCheckStop(RomSession& session);
  // The same without throwing, for callers inside a library: false when a stop was requested.
  bool PumpAndKeepGoing(RomSession& session);
  // The unpack of `entryName` ended with a failure logged and counted here.
  void LogDamaged(RomSession& session, const std::string& archivePath,
                  const std::string& entryName);
  void LogStopped(RomSession& session, const std::string& archivePath,
                  const std::string& entryName);
  // Moves the bar to `position` (bytes unpacked so far) once per MiB.
  void ProgressRuleA(RomSession& session, std::int64_t position);
  // Adds `bytes` (just unpacked) and moves the bar once a MiB has gathered.
  void ProgressRuleB(RomSession& session, std::int64_t bytes);

  // The directory of the ZIP archive EntryDigest read last, kept while the file is unchanged: a
  // verify asks for its entries one after another.
  struct ZipDirectory {
    std::string path;
    PathInfo identity;
    bool hasCentralDirectory = false;
    std::vector<TKAZipEntriesEntry> entries;
    std::vector<std::string> names;
  };
  // Reads the directory of `archivePath` unless the one kept is still that file's.
  const ZipDirectory& ZipDirectoryOf(const std::string& archivePath);

  TKAZip ZipArchive;
  ZipDirectory zipDirectory_;
  TSevenZip SevenZipArchive;
  std::int64_t ProgressMark = 0;
  bool extracted_ = false;
  bool failureCounted_ = false;
  bool targetTaken_ = false;
  bool replaceExisting_ = true;  // of the unpack under way
  std::chrono::milliseconds pumpInterval_{100};
  std::chrono::steady_clock::time_point lastPump_;
};

// Creates the folders of `relativeName` (its part before the last '/') under `base`, one at a time,
// refusing any part that exists as anything but a real folder (a link could lead outside `base`).
// Returns the folders it created, outermost first. Throws std::system_error.
std::vector<std::string> CreateSubfolders(const std::string& base, const std::string& relativeName);
// Removes the folders CreateSubfolders made, when they are still empty.
void RemoveCreatedFolders(const std::vector<std::string>& created) noexcept;

std::unique_ptr<ArchiveHandler> CreateArchiveHandler();

}  // namespace cw
