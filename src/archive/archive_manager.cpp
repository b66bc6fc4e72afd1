#include "archive/archive_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <system_error>

#include "archive/libarchive_reader.h"
#include "archive/rar_access.h"
#include "core/rom_session.h"
#include "core/text_util.h"

namespace cw {
namespace {

constexpr std::int64_t kMiB = 1048576;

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
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) throw std::system_error(ENOTDIR, std::generic_category(), path);
      } else if (errno == ENOENT) {
        if (::mkdir(path.c_str(), 0777) != 0) {
          throw std::system_error(errno, std::generic_category(), path);
        }
        created.push_back(path);
      } else {
        throw std::system_error(errno, std::generic_category(), path);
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
  for (auto it = created.rbegin(); it != created.rend(); ++it) ::rmdir(it->c_str());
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
                                const std::string& entryName, const std::string& destFolder,
                                std::int64_t entrySize, RomSession& session) {
  switch (kind) {
    case PackTypes::packZIP:
      ExtractZipRom(archivePath, entryName, destFolder, entrySize, session);
      break;
    case PackTypes::packRAR:
      ExtractRarRom(archivePath, entryName, destFolder, entrySize, session);
      break;
    case PackTypes::pack7Zip:
      Extract7zRom(archivePath, entryName, destFolder, entrySize, session);
      break;
    case PackTypes::packNone:
      break;
  }
}

void ArchiveManager::ScanZipFile(const std::string& archivePath, RomSession& session) {
  try {
    ZipArchive.Open(archivePath);
    for (const TKAZipEntriesEntry& entry : ZipArchive.Entries()) {
      const std::string name = ZipArchive.GetUnicodeFilename(entry);
      if (Utf8Length(name) < 5) continue;
      session.AddPackedRom(archivePath, name, entry.SizeUncompressed(), PackTypes::packZIP);
    }
  } catch (const std::exception& e) {
    // An archive that cannot be read adds nothing; the scan goes on.
    session.AddLog("Zip error: " + archivePath + ": " + e.what());
  }
  ZipArchive.Close();
}

void ArchiveManager::ScanRarFile(const std::string& archivePath, RomSession& session) {
  std::vector<std::string> names;
  fSizesArray sizes;
  try {
    RarListFiles(archivePath, names, sizes, true);
  } catch (const std::exception& e) {
    session.AddLog("Rar error: " + archivePath + ": " + e.what());
  }
  for (std::size_t i = 0; i < names.size() && i < sizes.size(); ++i) {
    session.AddPackedRom(archivePath, names[i], sizes[i], PackTypes::packRAR);
  }
}

void ArchiveManager::Scan7zFile(const std::string& archivePath, RomSession& session) {
  SevenZipArchive.SZFileName = archivePath;
  SevenZipArchive.OnListfile = [&](const SevenZipItem& item) {
    if (item.IsFolder) return;
    session.AddPackedRom(SevenZipArchive.SZFileName, BaseName(item.Filename), item.FileSizeU,
                         PackTypes::pack7Zip);
  };
  try {
    SevenZipArchive.List();
  } catch (const std::exception&) {
    // An archive that cannot be read adds nothing, without a message.
  }
  SevenZipArchive.OnListfile = nullptr;
}

void ArchiveManager::StartExtraction(RomSession& session, std::int64_t entrySize) {
  session.SetProgressPosition(ProgressBar::Single, 0);
  session.SetProgressMaximum(ProgressBar::Single, entrySize);
  ProgressMark = 0;
  extracted_ = false;
}

void ArchiveManager::FinishExtraction(RomSession& session) {
  session.SetProgressPosition(ProgressBar::Single, session.ProgressMaximum(ProgressBar::Single));
}

void ArchiveManager::ProgressRuleA(RomSession& session, std::int64_t position) {
  if (position - ProgressMark < kMiB) return;
  ProgressMark += kMiB;
  session.SetProgressPosition(ProgressBar::Single, position);
  session.host().ProcessEvents();
}

void ArchiveManager::ProgressRuleB(RomSession& session, std::int64_t bytes) {
  ProgressMark += bytes;
  if (ProgressMark < kMiB) return;
  session.SetProgressPosition(ProgressBar::Single,
                              session.ProgressPosition(ProgressBar::Single) + ProgressMark);
  ProgressMark = 0;
  session.host().ProcessEvents();
}

void ArchiveManager::ExtractZipRom(const std::string& archivePath, const std::string& entryName,
                                   const std::string& destFolder, std::int64_t entrySize,
                                   RomSession& session) {
  const std::string folder = IncludeTrailingPathDelimiter(destFolder);
  StartExtraction(session, entrySize);
  // The trim run refuses such names before it gets here; nothing may land outside the folder.
  if (!IsSafeEntryName(entryName)) return;

  ZipArchive.OnDecompressFile = [&](std::int64_t current, std::int64_t) {
    ProgressRuleA(session, current);
  };
  std::vector<std::string> created;
  bool written = false;
  try {
    ZipArchive.Open(archivePath);
    const TKAZipEntriesEntry* found = nullptr;
    for (const TKAZipEntriesEntry& entry : ZipArchive.Entries()) {
      if (ZipArchive.GetUnicodeFilename(entry) == entryName) {
        found = &entry;
        break;
      }
    }
    if (found != nullptr) {
      // An entry stored in folders goes into the same folders under the destination.
      created = CreateSubfolders(folder, entryName);
      written = ZipArchive.SaveToFile(*found, folder + entryName);
      ZipArchive.Close();
      FinishExtraction(session);
    }
  } catch (const std::exception& e) {
    session.AddLog("Zip error: " + archivePath + ": " + e.what());
  }
  ZipArchive.Close();
  ZipArchive.OnDecompressFile = nullptr;
  extracted_ = written;
  if (!written) RemoveCreatedFolders(created);
}

void ArchiveManager::ExtractRarRom(const std::string& archivePath, const std::string& entryName,
                                   const std::string& destFolder, std::int64_t entrySize,
                                   RomSession& session) {
  StartExtraction(session, entrySize);
  if (IsSafeEntryName(entryName)) {
    try {
      const bool done = RarExtractFile(archivePath, entryName, destFolder, std::string(),
                                       [&](std::int64_t bytes) { ProgressRuleB(session, bytes); });
      extracted_ = done;
      if (!done) session.AddLog("Rar Extraction Error: " + archivePath + " -> " + entryName);
    } catch (const std::exception& e) {
      session.AddLog("Rar error: " + archivePath + ": " + e.what());
    }
  }
  FinishExtraction(session);
}

void ArchiveManager::Extract7zRom(const std::string& archivePath, const std::string& entryName,
                                  const std::string& destFolder, std::int64_t entrySize,
                                  RomSession& session) {
  StartExtraction(session, entrySize);
  if (IsSafeEntryName(entryName)) {
    SevenZipArchive.SZFileName = archivePath;
    SevenZipArchive.OnPreProgress = [&](std::int64_t maximum) {
      session.SetProgressMaximum(ProgressBar::Single, maximum);
    };
    SevenZipArchive.OnProgress = [&](std::int64_t position) { ProgressRuleA(session, position); };
    try {
      // Listed by the name without folders, so looked up by it: the first such file in the
      // archive, written straight into the destination folder.
      const int index = SevenZipArchive.GetIndexByBaseName(entryName);
      const int result =
          SevenZipArchive.Extract(index, IncludeTrailingPathDelimiter(destFolder) + entryName);
      extracted_ = result == 0;
      if (result == TSevenZip::kCannotExtract || result == TSevenZip::kEncrypted) {
        session.AddLog("7zip Extraction Error: " + archivePath + " -> " + entryName);
      }
    } catch (const std::exception&) {
      // A failure while unpacking leaves no file; the trim run reports it.
    }
    SevenZipArchive.OnPreProgress = nullptr;
    SevenZipArchive.OnProgress = nullptr;
  }
  FinishExtraction(session);
}

std::unique_ptr<ArchiveHandler> CreateArchiveHandler() {
  return std::make_unique<ArchiveManager>();
}

}  // namespace cw
