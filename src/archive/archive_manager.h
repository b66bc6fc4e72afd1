#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/seven_zip_access.h"
#include "archive/zip_reader.h"
#include "core/entries/archive_handler.h"
#include "core/platform/file_io.h"
#include "core/platform/paths.h"

namespace cw {

// The archive layer the programs plug into their run: listing and unpacking of images inside ZIP,
// RAR and 7z archives, with the progress of an unpack reported to the run's observer.
class ArchiveManager final : public ArchiveHandler {
 public:
  ArchiveListing ScanArchive(PackTypes kind, const std::string& archivePath) override;
  std::unique_ptr<ArchiveHandler> NewHandler() const override;
  UnpackResult ExtractRom(const UnpackRequest& request, ArchiveObserver& observer) override;
  UnpackResult ReadEntry(const UnpackRequest& request, const BlockConsumer& consume,
                         ArchiveObserver& observer) override;
  std::optional<ImageDigest> EntryDigest(PackTypes kind, const std::string& archivePath,
                                         const std::string& entryName,
                                         std::int64_t entryIndex) override;
  void RunStarts() override;
  void RunEnds() override;

  // How often an unpack lets pending events run (and so sees a stop request); tests shorten it.
  void SetPumpInterval(std::chrono::milliseconds interval) { pumpInterval_ = interval; }

 private:
  // One unpack's progress on the observer's bar, and its stop points.
  class Progress;

  ArchiveListing ScanZipFile(const std::string& archivePath);
  ArchiveListing ScanRarFile(const std::string& archivePath);
  ArchiveListing Scan7zFile(const std::string& archivePath);
  UnpackResult ExtractZipRom(const UnpackRequest& request, Progress& progress);
  UnpackResult ExtractRarRom(const UnpackRequest& request, Progress& progress);
  UnpackResult Extract7zRom(const UnpackRequest& request, Progress& progress);
  // The entry of the open ZIP archive that ExtractZipRom means; null when there is none.
  const TKAZipEntriesEntry* FindZipEntry(const std::string& entryName, std::int64_t entryIndex);
  // The item of the 7z archive that Extract7zRom means; -1 when there is none.
  int FindSevenZipItem(const std::string& entryName, std::int64_t entryIndex);

  // An archive something is kept of while its path names the same unchanged file.
  struct KeptArchive {
    std::string path;  // empty: nothing kept
    PathInfo identity;
    // When the path was last seen to name that same file; never, for a run that has not looked.
    std::optional<std::chrono::steady_clock::time_point> checkedAt;
  };
  // Whether `path` still names the archive `kept` is of: looked at again at the start of each run
  // and then every 50 ms, not for each entry. False when it cannot be looked at.
  static bool StillNames(const std::string& path, KeptArchive& kept);

  // ZipArchive as ReadEntry or ExtractZipRom left it open, for the run's next entry of the same
  // archive.
  KeptArchive openZip_;
  bool inRun_ = false;  // between RunStarts and RunEnds
  // Opens `archivePath` in ZipArchive unless it is open there still; throws as TKAZip::Open.
  void OpenZipFor(const std::string& archivePath);
  // Closes ZipArchive, whoever opened it.
  void CloseZip();

  // What a ZIP archive's directory lists; never changed once read, so handlers share it.
  struct ZipListing {
    bool hasCentralDirectory = false;
    std::vector<TKAZipEntriesEntry> entries;
    std::vector<std::string> names;
  };
  // The directory of the ZIP archive scanned or asked for last, kept while the file is unchanged:
  // a verify asks for its entries one after another.
  struct ZipDirectory : KeptArchive {
    std::shared_ptr<const ZipListing> listing;  // never null once read
    // The archive kept open for reading entries' heads, one after another, once one was read;
    // the same file as `identity` names.
    std::unique_ptr<ZipHeadReader> heads;
  };
  // The names of the entries of the archive ZipArchive has open, as the unpack finds them.
  std::vector<std::string> ZipEntryNames() const;
  // Keeps the directory of the archive ZipArchive has open (read from `archivePath`), with the
  // names of its entries.
  void KeepZipDirectory(const std::string& archivePath, std::vector<std::string> names);
  // Reads the directory of `archivePath` unless the one kept is still that file's.
  ZipDirectory& ZipDirectoryOf(const std::string& archivePath);

  TKAZip ZipArchive;
  ZipDirectory zipDirectory_;
  TSevenZip SevenZipArchive;
  std::chrono::milliseconds pumpInterval_{100};
};

// Creates the folders of `relativeName` (its part before the last '/') under `base`, one at a time,
// refusing any part that exists as anything but a real folder (a link could lead outside `base`).
// Returns the folders it created, outermost first. Throws std::system_error.
std::vector<std::string> CreateSubfolders(const std::string& base, const std::string& relativeName);
// Removes the folders CreateSubfolders made, when they are still empty.
void RemoveCreatedFolders(const std::vector<std::string>& created) noexcept;

std::unique_ptr<ArchiveHandler> CreateArchiveHandler();

}  // namespace cw
