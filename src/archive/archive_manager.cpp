#include "archive/archive_manager.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "archive/libarchive_reader.h"
#include "archive/rar_access.h"
#include "core/base/text_util.h"

namespace cw {
namespace {

constexpr std::int64_t kMiB = 1048576;

// Thrown from inside an unpack when a stop request is seen: the unpack unwinds, and its temporary
// file goes with it.
struct UnpackStopped {};

UnpackResult Finished(UnpackResult::Status status) {
  UnpackResult r;
  r.status = status;
  return r;
}

UnpackResult Failed(ArchiveFailure failure, std::string reason = {}) {
  UnpackResult r;
  r.failure = failure;
  r.reason = std::move(reason);
  return r;
}

// A file error; without `replaceExisting` a name taken at the end is no error but the result.
UnpackResult FileFailure(const std::system_error& e, bool replaceExisting, ArchiveFailure failure) {
  if (e.code() == std::errc::file_exists && !replaceExisting) {
    return Finished(UnpackResult::Status::TargetTaken);
  }
  return Failed(failure, e.what());
}

UnpackResult SevenZipResult(int result) {
  switch (result) {
    case 0:
      return Finished(UnpackResult::Status::Done);
    case TSevenZip::kTargetTaken:
      return Finished(UnpackResult::Status::TargetTaken);
    case TSevenZip::kStopped:
      return Finished(UnpackResult::Status::Stopped);
    case TSevenZip::kDamaged:
      return Failed(ArchiveFailure::Damaged);
    case TSevenZip::kCannotExtract:
    case TSevenZip::kEncrypted:
      return Failed(ArchiveFailure::SevenZipNotUnpacked);
    default:
      return Failed(ArchiveFailure::Unspecified);
  }
}

}  // namespace

std::vector<std::string> CreateSubfolders(const std::string& base,
                                          const std::string& relativeName) {
  std::vector<std::string> created;
  try {
    std::string path = IncludeTrailingPathDelimiter(base);
    std::size_t start = 0;
    for (std::size_t slash = relativeName.find('/'); slash != std::string::npos;
         slash = relativeName.find('/', start)) {
      path += relativeName.substr(start, slash - start);
      int error = 0;
      if (const auto info = StatPath(path, false, &error)) {
        if (info->kind != PathKind::Folder) {
          throw std::system_error(ENOTDIR, std::generic_category(), path);
        }
      } else if (error == ENOENT) {
        error = MakeFolder(path);
        if (error == EEXIST) {
          // Made meanwhile, by another unpack of the same run into the same folders: taken as
          // found, when it is a real folder.
          const auto made = StatPath(path, false, &error);
          if (!made) throw std::system_error(error, std::generic_category(), path);
          if (made->kind != PathKind::Folder) {
            throw std::system_error(ENOTDIR, std::generic_category(), path);
          }
        } else if (error != 0) {
          throw std::system_error(error, std::generic_category(), path);
        } else {
          created.push_back(path);
        }
      } else {
        throw std::system_error(error, std::generic_category(), path);
      }
      path += '/';
      start = slash + 1;
    }
  } catch (...) {
    RemoveCreatedFolders(created);
    throw;
  }
  return created;
}

void RemoveCreatedFolders(const std::vector<std::string>& created) noexcept {
  for (auto it = created.rbegin(); it != created.rend(); ++it) RemoveFolder(*it);
}

class ArchiveManager::Progress {
 public:
  Progress(ArchiveObserver& observer, std::int64_t entrySize, std::chrono::milliseconds interval)
      : observer_(observer), interval_(interval), lastPump_(std::chrono::steady_clock::now()) {
    SetPosition(0);
    SetMaximum(entrySize);
  }

  void SetMaximum(std::int64_t maximum) {
    maximum_ = maximum;
    observer_.SetUnpackMaximum(maximum);
  }
  // The bar full.
  void Finish() { SetPosition(maximum_); }
  // Moves the bar to `position` (bytes unpacked so far) once per MiB.
  void RuleA(std::int64_t position) {
    if (position - mark_ < kMiB) return;
    mark_ += kMiB;
    SetPosition(position);
  }
  // Adds `bytes` (just unpacked) and moves the bar once a MiB has gathered.
  void RuleB(std::int64_t bytes) {
    mark_ += bytes;
    if (mark_ < kMiB) return;
    SetPosition(position_ + mark_);
    mark_ = 0;
  }
  // Lets events run when the interval has passed; false when a stop was requested. For callers
  // inside a library, which must not throw.
  bool KeepGoing() {
    // As the copy does: events by time, not per block, so a fast unpack is not slowed by them.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPump_ >= interval_) {
      observer_.ProcessEvents();
      lastPump_ = std::chrono::steady_clock::now();
    }
    return !observer_.StopRequested();
  }
  // The same, ending the unpack (by throwing) when a stop was requested.
  void CheckStop() {
    if (!KeepGoing()) throw UnpackStopped{};
  }

 private:
  void SetPosition(std::int64_t position) {
    position_ = position;
    observer_.SetUnpackPosition(position);
  }

  ArchiveObserver& observer_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point lastPump_;
  std::int64_t position_ = 0;
  std::int64_t maximum_ = 0;
  std::int64_t mark_ = 0;
};

ArchiveListing ArchiveManager::ScanArchive(PackTypes kind, const std::string& archivePath) {
  switch (kind) {
    case PackTypes::packZIP:
      return ScanZipFile(archivePath);
    case PackTypes::packRAR:
      return ScanRarFile(archivePath);
    case PackTypes::pack7Zip:
      return Scan7zFile(archivePath);
    case PackTypes::packNone:
      break;
  }
  return {};
}

UnpackResult ArchiveManager::ExtractRom(const UnpackRequest& request, ArchiveObserver& observer) {
  if (request.kind == PackTypes::packNone) return Failed(ArchiveFailure::Unspecified);
  Progress progress(observer, request.entrySize, pumpInterval_);
  switch (request.kind) {
    case PackTypes::packZIP:
      return ExtractZipRom(request, progress);
    case PackTypes::packRAR:
      return ExtractRarRom(request, progress);
    case PackTypes::pack7Zip:
      return Extract7zRom(request, progress);
    case PackTypes::packNone:
      break;
  }
  return Failed(ArchiveFailure::Unspecified);
}

UnpackResult ArchiveManager::ReadEntry(const UnpackRequest& request, const BlockConsumer& consume,
                                       ArchiveObserver& observer) {
  if (request.kind != PackTypes::packZIP) return Failed(ArchiveFailure::Unspecified);
  Progress progress(observer, request.entrySize, pumpInterval_);
  ZipArchive.OnDecompressFile = [&](std::int64_t current, std::int64_t) {
    progress.RuleA(current);
  };
  ZipArchive.OnBlockWritten = [&](std::int64_t) { progress.CheckStop(); };
  UnpackResult result = Failed(ArchiveFailure::Unspecified);
  try {
    OpenZipFor(request.archivePath);
    if (const TKAZipEntriesEntry* found = FindZipEntry(request.entryName, request.entryIndex)) {
      const auto hand = [&](const unsigned char* data, std::size_t size) {
        if (!consume(reinterpret_cast<const char*>(data), size)) throw UnpackStopped{};
      };
      if (ZipArchive.ReadEntry(*found, hand)) result = Finished(UnpackResult::Status::Done);
      progress.Finish();
    }
  } catch (const ZipDamagedEntry& e) {
    result = Failed(ArchiveFailure::Damaged, e.what());
  } catch (const UnpackStopped&) {
    result = Finished(UnpackResult::Status::Stopped);
  } catch (const std::exception& e) {
    result = Failed(ArchiveFailure::ZipError, e.what());
  }
  // The archive stays open for the run's next entry, after a read that went through (the run's
  // end closes it).
  if (!inRun_ || !result.done()) CloseZip();
  ZipArchive.OnDecompressFile = nullptr;
  ZipArchive.OnBlockWritten = nullptr;
  return result;
}

ArchiveListing ArchiveManager::ScanZipFile(const std::string& archivePath) {
  ArchiveListing listing;
  try {
    CloseZip();
    ZipArchive.Open(archivePath);
    std::vector<std::string> names = ZipEntryNames();
    const std::vector<TKAZipEntriesEntry>& entries = ZipArchive.Entries();
    listing.entries.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
      // Five characters or more. The names are well-formed UTF-8, four bytes a character at
      // most: twenty bytes are enough.
      if (names[index].size() >= 20 || Utf8Length(names[index]) >= 5) {
        listing.entries.push_back({names[index],
                                   {},
                                   static_cast<std::int64_t>(entries[index].SizeUncompressed()),
                                   static_cast<std::int64_t>(index),
                                   PackTypes::packZIP});
      }
    }
    // A verify of these entries reads the same directory: it is kept for it, when it can be.
    try {
      if (!names.empty()) KeepZipDirectory(archivePath, std::move(names));
    } catch (const std::exception&) {
      zipDirectory_ = ZipDirectory();
    }
  } catch (const std::exception& e) {
    // An archive that cannot be read adds nothing; the scan goes on.
    listing.failure = ArchiveFailure::ZipError;
    listing.reason = e.what();
  }
  CloseZip();
  return listing;
}

ArchiveListing ArchiveManager::ScanRarFile(const std::string& archivePath) {
  ArchiveListing listing;
  // The entries of a volume set are listed from its first volume, which reads on through the
  // others; the folder scan finds those too.
  if (ReadRarMainHeader(archivePath).laterVolume) return listing;
  std::vector<std::string> paths;
  fSizesArray sizes;
  try {
    RarListFiles(archivePath, paths, sizes, false);
  } catch (const std::exception& e) {
    listing.failure = ArchiveFailure::RarError;
    listing.reason = e.what();
  }
  for (std::size_t i = 0; i < paths.size() && i < sizes.size(); ++i) {
    listing.entries.push_back(
        {BaseName(paths[i]), paths[i], sizes[i], static_cast<std::int64_t>(i), PackTypes::packRAR});
  }
  return listing;
}

ArchiveListing ArchiveManager::Scan7zFile(const std::string& archivePath) {
  ArchiveListing listing;
  SevenZipArchive.SZFileName = archivePath;
  SevenZipArchive.OnListfile = [&](const SevenZipItem& item) {
    if (item.IsFolder) return;
    listing.entries.push_back({BaseName(item.Filename), item.Filename, item.FileSizeU,
                               item.Fileindex, PackTypes::pack7Zip});
  };
  try {
    // A file that is no 7z archive adds nothing, without a message; a 7z archive whose headers
    // cannot be read says why.
    if (SevenZipArchive.List() < 0 && !SevenZipArchive.ListError().empty()) {
      listing.failure = ArchiveFailure::SevenZipUnreadable;
      listing.reason = SevenZipArchive.ListError();
    }
  } catch (const std::exception&) {
  }
  SevenZipArchive.OnListfile = nullptr;
  return listing;
}

const TKAZipEntriesEntry* ArchiveManager::FindZipEntry(const std::string& entryName,
                                                       std::int64_t entryIndex) {
  const auto& entries = ZipArchive.Entries();
  if (entryIndex >= 0) {
    // The entry listed at that position, while it still has that name.
    if (static_cast<std::uint64_t>(entryIndex) < entries.size() &&
        ZipArchive.GetUnicodeFilename(entries[static_cast<std::size_t>(entryIndex)]) == entryName) {
      return &entries[static_cast<std::size_t>(entryIndex)];
    }
    return nullptr;
  }
  for (const TKAZipEntriesEntry& entry : entries) {
    if (ZipArchive.GetUnicodeFilename(entry) == entryName) return &entry;
  }
  return nullptr;
}

UnpackResult ArchiveManager::ExtractZipRom(const UnpackRequest& request, Progress& progress) {
  const std::string folder = IncludeTrailingPathDelimiter(request.destFolder);
  // The trim run refuses such names before it gets here; nothing may land outside the folder.
  if (!IsSafeEntryName(request.entryName)) return Failed(ArchiveFailure::Unspecified);

  ZipArchive.OnDecompressFile = [&](std::int64_t current, std::int64_t) {
    progress.RuleA(current);
  };
  ZipArchive.OnBlockWritten = [&](std::int64_t) { progress.CheckStop(); };
  std::vector<std::string> created;
  UnpackResult result = Failed(ArchiveFailure::Unspecified);
  try {
    OpenZipFor(request.archivePath);
    if (const TKAZipEntriesEntry* found = FindZipEntry(request.entryName, request.entryIndex)) {
      // An entry stored in folders goes into the same folders under the destination.
      created = CreateSubfolders(folder, request.entryName);
      ZipArchive.ReplaceExisting = request.replaceExisting;
      if (ZipArchive.SaveToFile(*found, folder + request.entryName)) {
        result = Finished(UnpackResult::Status::Done);
      }
      progress.Finish();
    }
  } catch (const ZipDamagedEntry&) {
    result = Failed(ArchiveFailure::Damaged);
  } catch (const UnpackStopped&) {
    result = Finished(UnpackResult::Status::Stopped);
  } catch (const std::system_error& e) {
    result = FileFailure(e, request.replaceExisting, ArchiveFailure::ZipError);
  } catch (const std::exception& e) {
    result = Failed(ArchiveFailure::ZipError, e.what());
  }
  // As for ReadEntry: open for the run's next entry, after an unpack that went through.
  if (!inRun_ || !result.done()) CloseZip();
  ZipArchive.OnDecompressFile = nullptr;
  ZipArchive.OnBlockWritten = nullptr;
  if (!result.done()) RemoveCreatedFolders(created);
  return result;
}

UnpackResult ArchiveManager::ExtractRarRom(const UnpackRequest& request, Progress& progress) {
  UnpackResult result = Failed(ArchiveFailure::Unspecified);
  if (IsSafeEntryName(request.entryName)) {
    try {
      const bool done = RarExtractFile(
          request.archivePath, request.entryName, request.destFolder, std::string(),
          [&](std::int64_t bytes) {
            progress.RuleB(bytes);
            progress.CheckStop();
          },
          request.entryIndex, request.replaceExisting);
      result = done ? Finished(UnpackResult::Status::Done) : Failed(ArchiveFailure::RarNotUnpacked);
    } catch (const RarDamagedEntry&) {
      result = Failed(ArchiveFailure::Damaged);
    } catch (const UnpackStopped&) {
      result = Finished(UnpackResult::Status::Stopped);
    } catch (const std::system_error& e) {
      result = FileFailure(e, request.replaceExisting, ArchiveFailure::RarError);
    } catch (const std::exception& e) {
      result = Failed(ArchiveFailure::RarError, e.what());
    }
  }
  progress.Finish();
  return result;
}

int ArchiveManager::FindSevenZipItem(const std::string& entryName, std::int64_t entryIndex) {
  // Listed by the name without folders and its position. Without a position, the first file of
  // that name.
  if (entryIndex < 0) return SevenZipArchive.GetIndexByBaseName(entryName);
  if (entryIndex <= INT32_MAX &&
      SevenZipArchive.IsFileNamed(static_cast<int>(entryIndex), entryName)) {
    return static_cast<int>(entryIndex);
  }
  return -1;
}

UnpackResult ArchiveManager::Extract7zRom(const UnpackRequest& request, Progress& progress) {
  UnpackResult result = Failed(ArchiveFailure::Unspecified);
  if (IsSafeEntryName(request.entryName)) {
    SevenZipArchive.SZFileName = request.archivePath;
    SevenZipArchive.OnPreProgress = [&](std::int64_t maximum) { progress.SetMaximum(maximum); };
    SevenZipArchive.OnProgress = [&](std::int64_t position) {
      progress.RuleA(position);
      progress.CheckStop();
    };
    // Passing over the items before this one can take long in a solid block; a stop meanwhile is
    // seen there too.
    SevenZipArchive.KeepGoing = [&] { return progress.KeepGoing(); };
    try {
      // Unpacked straight into the destination folder.
      const int index = FindSevenZipItem(request.entryName, request.entryIndex);
      result = SevenZipResult(SevenZipArchive.Extract(
          index, IncludeTrailingPathDelimiter(request.destFolder) + request.entryName,
          request.replaceExisting));
    } catch (const UnpackStopped&) {
      result = Finished(UnpackResult::Status::Stopped);
    } catch (const std::exception&) {
      // A failure while unpacking leaves no file; the trim run reports it.
    }
    SevenZipArchive.OnPreProgress = nullptr;
    SevenZipArchive.OnProgress = nullptr;
    SevenZipArchive.KeepGoing = nullptr;
  }
  progress.Finish();
  return result;
}

std::vector<std::string> ArchiveManager::ZipEntryNames() const {
  std::vector<std::string> names;
  names.reserve(ZipArchive.Entries().size());
  for (const TKAZipEntriesEntry& entry : ZipArchive.Entries()) {
    names.push_back(ZipArchive.GetUnicodeFilename(entry));
  }
  return names;
}

void ArchiveManager::KeepZipDirectory(const std::string& archivePath,
                                      std::vector<std::string> names) {
  zipDirectory_ = ZipDirectory();
  ZipDirectory read;
  read.path = archivePath;
  read.identity = ZipArchive.OpenedFileInfo();
  auto listing = std::make_shared<ZipListing>();
  // Entries found without a central directory may keep their CRC after their data.
  listing->hasCentralDirectory = ZipArchive.HasCentralDirectory();
  listing->entries = ZipArchive.TakeEntries();
  listing->names = std::move(names);
  read.listing = std::move(listing);
  zipDirectory_ = std::move(read);
}

void ArchiveManager::RunStarts() {
  zipDirectory_.checkedAt.reset();
  openZip_.checkedAt.reset();
  inRun_ = true;
}

void ArchiveManager::RunEnds() {
  // Nothing is held open between runs.
  inRun_ = false;
  zipDirectory_.heads.reset();
  CloseZip();
}

bool ArchiveManager::StillNames(const std::string& path, KeptArchive& kept) {
  // The path is looked at again at the start of each run and then every so often, not for each
  // entry: a verify of a large archive would spend much of its time on it.
  constexpr auto kRecheck = std::chrono::milliseconds(50);
  if (kept.path.empty() || kept.path != path) return false;
  const auto now = std::chrono::steady_clock::now();
  if (kept.checkedAt && now - *kept.checkedAt < kRecheck) return true;
  // A path that cannot be looked at is read afresh, which reports what is wrong with it.
  const auto info = StatPath(path, true);
  if (!info) return false;
  const PathInfo& st = *info;
  const PathInfo& was = kept.identity;
  if (was.identity != st.identity || was.size != st.size || was.modifiedNs != st.modifiedNs ||
      was.changedNs != st.changedNs) {
    return false;
  }
  kept.checkedAt = now;
  return true;
}

void ArchiveManager::CloseZip() {
  ZipArchive.Close();
  openZip_ = KeptArchive();
}

void ArchiveManager::OpenZipFor(const std::string& archivePath) {
  if (StillNames(archivePath, openZip_)) return;
  CloseZip();
  ZipArchive.Open(archivePath);
  try {
    openZip_.identity = ZipArchive.OpenedFileInfo();
    openZip_.path = archivePath;
    openZip_.checkedAt = std::chrono::steady_clock::now();
  } catch (const std::exception&) {
    // Nothing could be read from it: nothing is kept.
    openZip_ = KeptArchive();
  }
}

ArchiveManager::ZipDirectory& ArchiveManager::ZipDirectoryOf(const std::string& archivePath) {
  if (StillNames(archivePath, zipDirectory_)) return zipDirectory_;
  const auto now = std::chrono::steady_clock::now();
  zipDirectory_ = ZipDirectory();
  try {
    CloseZip();
    ZipArchive.Open(archivePath);
    KeepZipDirectory(archivePath, ZipEntryNames());
  } catch (...) {
    CloseZip();
    throw;
  }
  CloseZip();
  zipDirectory_.checkedAt = now;
  return zipDirectory_;
}

std::optional<ImageDigest> ArchiveManager::EntryDigest(PackTypes kind,
                                                       const std::string& archivePath,
                                                       const std::string& entryName,
                                                       std::int64_t entryIndex) {
  if (kind != PackTypes::packZIP) return std::nullopt;
  try {
    ZipDirectory& dir = ZipDirectoryOf(archivePath);
    if (!dir.listing || !dir.listing->hasCentralDirectory) return std::nullopt;
    const ZipListing& listing = *dir.listing;
    // As the unpack finds it: the entry at its listed position while it has that name, or
    // without a position the first of that name.
    std::size_t found = listing.entries.size();
    if (entryIndex >= 0) {
      const auto at = static_cast<std::uint64_t>(entryIndex);
      if (at < listing.entries.size() && listing.names[at] == entryName) found = at;
    } else {
      found = static_cast<std::size_t>(
          std::find(listing.names.begin(), listing.names.end(), entryName) - listing.names.begin());
    }
    if (found == listing.entries.size()) return std::nullopt;
    const TKAZipEntriesEntry& entry = listing.entries[found];
    if (!entry.IsSupported()) return std::nullopt;
    ImageDigest d;
    d.Size = entry.SizeUncompressed();
    d.Crc = entry.Crc32();
    if (!dir.heads) {
      File f = File::OpenRead(archivePath);
      // Replaced since its directory was read: the unpack will tell.
      if (f.Identity() != dir.identity.identity) return std::nullopt;
      dir.heads = std::make_unique<ZipHeadReader>(std::move(f));
    }
    if (dir.heads->Read(entry, d.Head.data(), d.Head.size())) return d;
  } catch (const std::exception&) {
    // Unpacking the entry reports what is wrong with the archive.
  }
  return std::nullopt;
}

std::unique_ptr<ArchiveHandler> ArchiveManager::NewHandler() const {
  // Each handler keeps its own open archives: one per thread.
  auto other = std::make_unique<ArchiveManager>();
  other->pumpInterval_ = pumpInterval_;
  // The directory read last is shared, not read again; the other handler looks at the file
  // itself before it uses it.
  other->zipDirectory_.path = zipDirectory_.path;
  other->zipDirectory_.identity = zipDirectory_.identity;
  other->zipDirectory_.listing = zipDirectory_.listing;
  return other;
}

std::unique_ptr<ArchiveHandler> CreateArchiveHandler() {
  return std::make_unique<ArchiveManager>();
}

}  // namespace cw
