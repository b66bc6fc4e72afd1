#include "archive/archive_manager.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <system_error>

#include "archive/libarchive_reader.h"
#include "archive/rar_access.h"
#include "core/base/byte_order.h"
#include "core/run/rom_session.h"
#include "core/base/text_util.h"

namespace cw {
namespace {

constexpr std::int64_t kMiB = 1048576;

struct InflateEnd {
  void operator()(z_stream* s) const { inflateEnd(s); }
};

// The first bytes of a stored or deflated ZIP entry: what a header check needs, without
// inflating the rest. False when the local header is not where the directory says.
bool ReadEntryHead(const std::string& archivePath, const TCentralDirectoryFile& cd,
                   std::array<std::uint8_t, 0x200>& head) {
  const File f = File::OpenRead(archivePath);
  std::uint8_t local[30];
  const std::int64_t at = cd.RelativeOffsetOfLocalHeader;
  if (f.ReadAt(at, local, sizeof local) != sizeof local || LoadLe32(local) != 0x04034B50) {
    return false;
  }
  const std::int64_t data = at + 30 + LoadLe16(local + 26) + LoadLe16(local + 28);
  const std::size_t want = std::min<std::size_t>(head.size(), cd.UncompressedSize);
  if (cd.CompressionMethod == 0) return f.ReadAt(data, head.data(), want) == want;

  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  const std::unique_ptr<z_stream, InflateEnd> guard(&z);
  std::uint8_t in[4096];
  std::int64_t inAt = data;
  const std::int64_t inEnd = data + cd.CompressedSize;
  z.next_out = head.data();
  z.avail_out = static_cast<uInt>(want);
  while (z.avail_out > 0) {
    if (z.avail_in == 0) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(sizeof in, inEnd - inAt));
      if (n == 0 || f.ReadAt(inAt, in, n) != n) return false;
      inAt += static_cast<std::int64_t>(n);
      z.next_in = in;
      z.avail_in = static_cast<uInt>(n);
    }
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK) return false;
  }
  return z.avail_out == 0;
}

// Thrown from inside an unpack when a stop request is seen: the unpack unwinds, and its temporary
// file goes with it.
struct UnpackStopped {};

// The RAR access's texts for a failure to open name the archive themselves.
std::string RarErrorLine(const std::string& archivePath, const std::string& message) {
  if (message.find(archivePath) != std::string::npos) return "Rar error: " + message;
  return "Rar error: " + archivePath + ": " + (message.empty() ? "Unknown error" : message);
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
        if (error != 0) throw std::system_error(error, std::generic_category(), path);
        created.push_back(path);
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

ArchiveManager::ArchiveManager() {
  ZipArchive.ReadOnly = true;
  // The trim run cuts an unpacked image right after; a read-only attribute from the archive would
  // make that fail.
  ZipArchive.ApplyAttributes = false;
  ZipArchive.OnOverwriteFile = [](std::string&, TOverwriteAction& action) {
    action = TOverwriteAction::oaOverwrite;
  };
}

void ArchiveManager::ScanArchive(PackTypes kind, const std::string& archivePath,
                                 RomSession& session) {
  switch (kind) {
    case PackTypes::packZIP:
      ScanZipFile(archivePath, session);
      break;
    case PackTypes::packRAR:
      ScanRarFile(archivePath, session);
      break;
    case PackTypes::pack7Zip:
      Scan7zFile(archivePath, session);
      break;
    case PackTypes::packNone:
      break;
  }
}

void ArchiveManager::ExtractRom(PackTypes kind, const std::string& archivePath,
                                const std::string& entryName, std::int64_t entryIndex,
                                const std::string& destFolder, std::int64_t entrySize,
                                bool replaceExisting, RomSession& session) {
  replaceExisting_ = replaceExisting;
  switch (kind) {
    case PackTypes::packZIP:
      ExtractZipRom(archivePath, entryName, entryIndex, destFolder, entrySize, session);
      break;
    case PackTypes::packRAR:
      ExtractRarRom(archivePath, entryName, entryIndex, destFolder, entrySize, session);
      break;
    case PackTypes::pack7Zip:
      Extract7zRom(archivePath, entryName, entryIndex, destFolder, entrySize, session);
      break;
    case PackTypes::packNone:
      break;
  }
}

void ArchiveManager::ScanZipFile(const std::string& archivePath, RomSession& session) {
  try {
    ZipArchive.Open(archivePath);
    session.ReserveEntries(ZipArchive.Entries().size());
    std::int64_t index = 0;
    for (const TKAZipEntriesEntry& entry : ZipArchive.Entries()) {
      const std::string name = ZipArchive.GetUnicodeFilename(entry);
      if (Utf8Length(name) >= 5) {
        session.AddPackedRom(archivePath, name, static_cast<std::int64_t>(entry.SizeUncompressed()),
                             PackTypes::packZIP, index);
      }
      ++index;
    }
  } catch (const std::exception& e) {
    // An archive that cannot be read adds nothing; the scan goes on.
    session.AddLog("Zip error: " + archivePath + ": " + e.what());
  }
  ZipArchive.Close();
}

void ArchiveManager::ScanRarFile(const std::string& archivePath, RomSession& session) {
  // The entries of a volume set are listed from its first volume, which reads on through the
  // others; the folder scan finds those too.
  if (ReadRarMainHeader(archivePath).laterVolume) return;
  std::vector<std::string> paths;
  fSizesArray sizes;
  try {
    RarListFiles(archivePath, paths, sizes, false);
  } catch (const std::exception& e) {
    session.AddLog(RarErrorLine(archivePath, e.what()));
  }
  for (std::size_t i = 0; i < paths.size() && i < sizes.size(); ++i) {
    session.AddPackedRom(archivePath, BaseName(paths[i]), sizes[i], PackTypes::packRAR,
                         static_cast<std::int64_t>(i), paths[i]);
  }
}

void ArchiveManager::Scan7zFile(const std::string& archivePath, RomSession& session) {
  SevenZipArchive.SZFileName = archivePath;
  SevenZipArchive.OnListfile = [&](const SevenZipItem& item) {
    if (item.IsFolder) return;
    session.AddPackedRom(SevenZipArchive.SZFileName, BaseName(item.Filename), item.FileSizeU,
                         PackTypes::pack7Zip, item.Fileindex, item.Filename);
  };
  try {
    // A file that is no 7z archive adds nothing, without a message; a 7z archive whose headers
    // cannot be read says why.
    if (SevenZipArchive.List() < 0 && !SevenZipArchive.ListError().empty()) {
      session.AddLog("ERROR: Cannot read archive: " + archivePath + ": " +
                     SevenZipArchive.ListError());
    }
  } catch (const std::exception&) {
  }
  SevenZipArchive.OnListfile = nullptr;
}

void ArchiveManager::StartExtraction(RomSession& session, std::int64_t entrySize) {
  session.SetProgressPosition(ProgressBar::Single, 0);
  session.SetProgressMaximum(ProgressBar::Single, entrySize);
  ProgressMark = 0;
  extracted_ = false;
  failureCounted_ = false;
  targetTaken_ = false;
  lastPump_ = std::chrono::steady_clock::now();
}

void ArchiveManager::FinishExtraction(RomSession& session) {
  session.SetProgressPosition(ProgressBar::Single, session.ProgressMaximum(ProgressBar::Single));
}

void ArchiveManager::ProgressRuleA(RomSession& session, std::int64_t position) {
  if (position - ProgressMark < kMiB) return;
  ProgressMark += kMiB;
  session.SetProgressPosition(ProgressBar::Single, position);
}

void ArchiveManager::ProgressRuleB(RomSession& session, std::int64_t bytes) {
  ProgressMark += bytes;
  if (ProgressMark < kMiB) return;
  session.SetProgressPosition(ProgressBar::Single,
                              session.ProgressPosition(ProgressBar::Single) + ProgressMark);
  ProgressMark = 0;
}

bool ArchiveManager::PumpAndKeepGoing(RomSession& session) {
  // As the copy does: events by time, not per block, so a fast unpack is not slowed by them.
  const auto now = std::chrono::steady_clock::now();
  if (now - lastPump_ >= pumpInterval_) {
    session.host().ProcessEvents();
    lastPump_ = std::chrono::steady_clock::now();
  }
  return !session.HaltRequested();
}

void ArchiveManager::PumpAndCheckStop(RomSession& session) {
  if (!PumpAndKeepGoing(session)) throw UnpackStopped{};
}

void ArchiveManager::LogDamaged(RomSession& session, const std::string& archivePath,
                                const std::string& entryName) {
  session.LogError("ERROR: Damaged entry in archive, not unpacked: " + archivePath + " [" +
                   entryName + "]");
  failureCounted_ = true;
}

void ArchiveManager::LogStopped(RomSession& session, const std::string& archivePath,
                                const std::string& entryName) {
  session.LogError("ERROR: Unpack stopped, nothing written: " + archivePath + " [" + entryName +
                   "]");
  failureCounted_ = true;
}

void ArchiveManager::ExtractZipRom(const std::string& archivePath, const std::string& entryName,
                                   std::int64_t entryIndex, const std::string& destFolder,
                                   std::int64_t entrySize, RomSession& session) {
  const std::string folder = IncludeTrailingPathDelimiter(destFolder);
  StartExtraction(session, entrySize);
  // The trim run refuses such names before it gets here; nothing may land outside the folder.
  if (!IsSafeEntryName(entryName)) return;

  ZipArchive.OnDecompressFile = [&](std::int64_t current, std::int64_t) {
    ProgressRuleA(session, current);
  };
  ZipArchive.OnBlockWritten = [&](std::int64_t) { PumpAndCheckStop(session); };
  std::vector<std::string> created;
  bool written = false;
  try {
    ZipArchive.Open(archivePath);
    const auto& entries = ZipArchive.Entries();
    const TKAZipEntriesEntry* found = nullptr;
    if (entryIndex >= 0) {
      // The entry listed at that position, while it still has that name.
      if (static_cast<std::uint64_t>(entryIndex) < entries.size() &&
          ZipArchive.GetUnicodeFilename(entries[static_cast<std::size_t>(entryIndex)]) ==
              entryName) {
        found = &entries[static_cast<std::size_t>(entryIndex)];
      }
    } else {
      for (const TKAZipEntriesEntry& entry : entries) {
        if (ZipArchive.GetUnicodeFilename(entry) == entryName) {
          found = &entry;
          break;
        }
      }
    }
    if (found != nullptr) {
      // An entry stored in folders goes into the same folders under the destination.
      created = CreateSubfolders(folder, entryName);
      ZipArchive.ReplaceExisting = replaceExisting_;
      written = ZipArchive.SaveToFile(*found, folder + entryName);
      ZipArchive.Close();
      FinishExtraction(session);
    }
  } catch (const ZipDamagedEntry&) {
    LogDamaged(session, archivePath, entryName);
  } catch (const UnpackStopped&) {
    LogStopped(session, archivePath, entryName);
  } catch (const std::system_error& e) {
    targetTaken_ = e.code() == std::errc::file_exists && !replaceExisting_;
    if (!targetTaken_) session.AddLog("Zip error: " + archivePath + ": " + e.what());
  } catch (const std::exception& e) {
    session.AddLog("Zip error: " + archivePath + ": " + e.what());
  }
  ZipArchive.Close();
  ZipArchive.OnDecompressFile = nullptr;
  ZipArchive.OnBlockWritten = nullptr;
  extracted_ = written;
  if (!written) RemoveCreatedFolders(created);
}

void ArchiveManager::ExtractRarRom(const std::string& archivePath, const std::string& entryName,
                                   std::int64_t entryIndex, const std::string& destFolder,
                                   std::int64_t entrySize, RomSession& session) {
  StartExtraction(session, entrySize);
  if (IsSafeEntryName(entryName)) {
    try {
      const bool done = RarExtractFile(
          archivePath, entryName, destFolder, std::string(),
          [&](std::int64_t bytes) {
            ProgressRuleB(session, bytes);
            PumpAndCheckStop(session);
          },
          entryIndex, replaceExisting_);
      extracted_ = done;
      if (!done) session.AddLog("Rar Extraction Error: " + archivePath + " -> " + entryName);
    } catch (const RarDamagedEntry&) {
      LogDamaged(session, archivePath, entryName);
    } catch (const UnpackStopped&) {
      LogStopped(session, archivePath, entryName);
    } catch (const std::system_error& e) {
      targetTaken_ = e.code() == std::errc::file_exists && !replaceExisting_;
      if (!targetTaken_) session.AddLog(RarErrorLine(archivePath, e.what()));
    } catch (const std::exception& e) {
      session.AddLog(RarErrorLine(archivePath, e.what()));
    }
  }
  FinishExtraction(session);
}

void ArchiveManager::Extract7zRom(const std::string& archivePath, const std::string& entryName,
                                  std::int64_t entryIndex, const std::string& destFolder,
                                  std::int64_t entrySize, RomSession& session) {
  StartExtraction(session, entrySize);
  if (IsSafeEntryName(entryName)) {
    SevenZipArchive.SZFileName = archivePath;
    SevenZipArchive.OnPreProgress = [&](std::int64_t maximum) {
      session.SetProgressMaximum(ProgressBar::Single, maximum);
    };
    SevenZipArchive.OnProgress = [&](std::int64_t position) {
      ProgressRuleA(session, position);
      PumpAndCheckStop(session);
    };
    // Passing over the items before this one can take long in a solid block; a stop meanwhile is
    // seen there too.
    SevenZipArchive.KeepGoing = [&] { return PumpAndKeepGoing(session); };
    try {
      // Listed by the name without folders and its position; unpacked straight into the
      // destination folder. Without a position, the first file of that name.
      int index = -1;
      if (entryIndex >= 0 && entryIndex <= INT32_MAX) {
        if (SevenZipArchive.IsFileNamed(static_cast<int>(entryIndex), entryName)) {
          index = static_cast<int>(entryIndex);
        }
      } else if (entryIndex < 0) {
        index = SevenZipArchive.GetIndexByBaseName(entryName);
      }
      const int result = SevenZipArchive.Extract(
          index, IncludeTrailingPathDelimiter(destFolder) + entryName, replaceExisting_);
      extracted_ = result == 0;
      targetTaken_ = result == TSevenZip::kTargetTaken;
      if (result == TSevenZip::kDamaged) LogDamaged(session, archivePath, entryName);
      if (result == TSevenZip::kStopped) LogStopped(session, archivePath, entryName);
      if (result == TSevenZip::kCannotExtract || result == TSevenZip::kEncrypted) {
        session.AddLog("7zip Extraction Error: " + archivePath + " -> " + entryName);
      }
    } catch (const UnpackStopped&) {
      LogStopped(session, archivePath, entryName);
    } catch (const std::exception&) {
      // A failure while unpacking leaves no file; the trim run reports it.
    }
    SevenZipArchive.OnPreProgress = nullptr;
    SevenZipArchive.OnProgress = nullptr;
    SevenZipArchive.KeepGoing = nullptr;
  }
  FinishExtraction(session);
}

const ArchiveManager::ZipDirectory& ArchiveManager::ZipDirectoryOf(const std::string& archivePath) {
  int error = 0;
  const auto info = StatPath(archivePath, true, &error);
  if (!info) throw std::system_error(error, std::generic_category());
  const PathInfo& st = *info;
  const PathInfo& kept = zipDirectory_.identity;
  if (zipDirectory_.path == archivePath && kept.identity == st.identity && kept.size == st.size &&
      kept.modifiedNs == st.modifiedNs && kept.changedNs == st.changedNs) {
    return zipDirectory_;
  }
  zipDirectory_ = ZipDirectory();
  try {
    ZipArchive.Open(archivePath);
    ZipDirectory read;
    read.path = archivePath;
    read.identity = st;
    // Entries found without a central directory may keep their CRC after their data.
    read.hasCentralDirectory = ZipArchive.LocalHeaderNumFiles() == 0;
    read.entries = ZipArchive.Entries();
    read.names.reserve(read.entries.size());
    for (const TKAZipEntriesEntry& entry : read.entries) {
      read.names.push_back(ZipArchive.GetUnicodeFilename(entry));
    }
    zipDirectory_ = std::move(read);
  } catch (...) {
    ZipArchive.Close();
    throw;
  }
  ZipArchive.Close();
  return zipDirectory_;
}

std::optional<ImageDigest> ArchiveManager::EntryDigest(PackTypes kind,
                                                       const std::string& archivePath,
                                                       const std::string& entryName,
                                                       std::int64_t entryIndex) {
  if (kind != PackTypes::packZIP) return std::nullopt;
  try {
    const ZipDirectory& dir = ZipDirectoryOf(archivePath);
    if (!dir.hasCentralDirectory) return std::nullopt;
    // As the unpack finds it: the entry at its listed position while it has that name, or
    // without a position the first of that name.
    std::size_t found = dir.entries.size();
    if (entryIndex >= 0) {
      const auto at = static_cast<std::uint64_t>(entryIndex);
      if (at < dir.entries.size() && dir.names[at] == entryName) found = at;
    } else {
      found = static_cast<std::size_t>(std::find(dir.names.begin(), dir.names.end(), entryName) -
                                       dir.names.begin());
    }
    if (found == dir.entries.size()) return std::nullopt;
    const TKAZipEntriesEntry& entry = dir.entries[found];
    const TCentralDirectoryFile& cd = entry.FCentralDirectoryFile;
    if (entry.FIsEncrypted || (cd.CompressionMethod != 0 && cd.CompressionMethod != 8)) {
      return std::nullopt;
    }
    ImageDigest d;
    d.Size = entry.SizeUncompressed();
    d.Crc = cd.Crc32;
    if (ReadEntryHead(archivePath, cd, d.Head)) return d;
  } catch (const std::exception&) {
    // Unpacking the entry reports what is wrong with the archive.
  }
  return std::nullopt;
}

std::unique_ptr<ArchiveHandler> CreateArchiveHandler() {
  return std::make_unique<ArchiveManager>();
}

}  // namespace cw
