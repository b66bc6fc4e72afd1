#include "archive/seven_zip_access.h"

#include <cstring>
#include <exception>
#include <system_error>

#include "archive/libarchive_reader.h"
#include "archive/library_calls.h"
#include "core/platform/file_io.h"
#include "core/base/text_util.h"

namespace cw {
namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// Walks the items of an archive, calling `visit(index, entry)` until it returns false. Returns the
// number of items visited, or -1 when the archive cannot be opened. libarchive reads the whole
// header database with the first item, so a failure there means the archive is unreadable; a
// later failure (damaged data in a solid block) ends the walk.
// Why a file that starts as a 7z archive cannot be read, in words a user can act on.
std::string UnreadableReason(const std::string& path, const LibArchiveReader& reader) {
  static constexpr unsigned char kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  unsigned char head[sizeof kSignature] = {};
  try {
    if (File::OpenRead(path).ReadAt(0, head, sizeof head) != sizeof head) return {};
  } catch (const std::system_error&) {
    return {};
  }
  if (std::memcmp(head, kSignature, sizeof head) != 0) return {};  // no 7z archive at all
  const std::string msg = reader.ErrorString();
  const std::string lower = AsciiLower(msg);
  if (lower.find("encrypt") != std::string::npos || lower.find("password") != std::string::npos) {
    return "encrypted archive headers";
  }
  // libarchive can fail on a cut-off archive without a word.
  if (msg.empty()) return "the archive is cut off or damaged";
  return msg;
}

// Whether libarchive's complaint about an item's data means the data is damaged: it fails its
// CRC, cannot be decoded, or ends early. (A method libarchive lacks is no damage.)
bool IsDamageReport(const std::string& message) {
  const std::string lower = AsciiLower(message);
  for (const char* word :
       {"crc", "decompression failed", "damaged", "truncated", "premature", "corrupt"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

template <typename Visit>
int WalkItems(const std::string& path, Visit visit, std::string* failure = nullptr) {
  LibArchiveReader reader(ArchiveFamily::SevenZip);
  if (reader.Open(path) != ARCHIVE_OK) {
    if (failure != nullptr) *failure = UnreadableReason(path, reader);
    return -1;
  }
  int index = 0;
  for (;; ++index) {
    archive_entry* entry = nullptr;
    const int r = reader.Next(entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      if (index == 0) {
        if (failure != nullptr) *failure = UnreadableReason(path, reader);
        return -1;
      }
      break;
    }
    if (!visit(index, entry)) {
      ++index;
      break;
    }
  }
  return index;
}

}  // namespace

int TSevenZip::List() {
  listError_.clear();
  return WalkItems(
      SZFileName,
      [&](int index, archive_entry* entry) {
        SevenZipItem item;
        item.Filename = WithoutTrailingSlash(EntryPath(entry));
        item.Fileindex = index;
        item.FileSizeU = EntrySize(entry);
        item.IsFolder = LibArchive().entry_filetype(entry) == AE_IFDIR;
        if (OnListfile) {
          // A failing handler costs only its own item.
          try {
            OnListfile(item);
          } catch (const std::exception&) {
          }
        }
        return true;
      },
      &listError_);
}

bool TSevenZip::IsFileNamed(int index, const std::string& name) {
  bool named = false;
  WalkItems(SZFileName, [&](int i, archive_entry* entry) {
    if (i < index) return true;
    named = IsPlainFile(entry) && BaseName(EntryPath(entry)) == name;
    return false;
  });
  return named;
}

int TSevenZip::GetIndexByFilename(const std::string& path) {
  const std::string wanted = AsciiLower(path);
  int found = -1;
  WalkItems(SZFileName, [&](int index, archive_entry* entry) {
    if (AsciiLower(WithoutTrailingSlash(EntryPath(entry))) != wanted) return true;
    found = index;
    return false;
  });
  return found;
}

int TSevenZip::GetIndexByBaseName(const std::string& name) {
  const std::string folded = AsciiLower(name);
  int exact = -1;
  int caseless = -1;
  WalkItems(SZFileName, [&](int index, archive_entry* entry) {
    if (!IsPlainFile(entry)) return true;
    const std::string base = BaseName(EntryPath(entry));
    if (base == name) {
      exact = index;
      return false;
    }
    if (caseless < 0 && AsciiLower(base) == folded) caseless = index;
    return true;
  });
  return exact >= 0 ? exact : caseless;
}

int TSevenZip::Extract(int index, const std::string& target, bool replaceExisting) {
  bool started = false;
  const int result = ExtractItem(index, target, replaceExisting, false, started);
  // libarchive 3.6 can fail to read an item of a solid block after skipping items whose sizes add
  // up to a multiple of 64 KiB ("Truncated 7-Zip file body"); reading those items instead of
  // skipping them avoids it.
  // ("Truncated" reads as damage, so that result is tried again too.)
  if ((result == kFailed || result == kDamaged) && !started) {
    const int again = ExtractItem(index, target, replaceExisting, true, started);
    return again == kFailed ? result : again;
  }
  return result;
}

int TSevenZip::ExtractItem(int index, const std::string& target, bool replaceExisting,
                           bool readPreceding, bool& started) {
  if (index < 0) return kCannotExtract;
  LibArchiveReader reader(ArchiveFamily::SevenZip);
  if (reader.Open(SZFileName, KeepGoing) != ARCHIVE_OK)
    return reader.Stopped() ? kStopped : kCannotExtract;
  archive_entry* entry = nullptr;
  for (int i = 0; i <= index; ++i) {
    if (readPreceding && i > 0 && reader.DiscardData() != ARCHIVE_OK) {
      return reader.Stopped() ? kStopped : kFailed;
    }
    const int r = reader.Next(entry);
    if (r == ARCHIVE_EOF) return kCannotExtract;
    if (r < ARCHIVE_WARN) {
      if (reader.Stopped()) return kStopped;
      return i == 0 ? kCannotExtract : kFailed;
    }
  }
  if (!IsPlainFile(entry)) return kCannotExtract;
  if (LibArchive().entry_is_data_encrypted(entry) != 0) return kEncrypted;

  const std::int64_t size = EntrySize(entry);
  if (size > 0 && OnPreProgress && !readPreceding) OnPreProgress(size);
  try {
    TempFile out(target);
    std::int64_t done = 0;
    const int r = reader.CopyData(out.file(), [&](const void*, std::size_t n) {
      started = true;
      done += static_cast<std::int64_t>(n);
      if (OnProgress) OnProgress(done);
    });
    if (r != ARCHIVE_OK) {
      if (reader.Stopped()) return kStopped;
      return IsDamageReport(reader.ErrorString()) ? kDamaged : kFailed;
    }
    // Data shorter (or longer) than the item lists is never the item.
    if (done != size) return kDamaged;
    ApplyEntryMetadata(entry, out.file());
    if (replaceExisting) {
      out.Commit();
    } else {
      out.CommitNoReplace();
    }
  } catch (const std::system_error& err) {
    started = true;  // a write failure would only repeat
    return err.code() == std::errc::file_exists ? kTargetTaken : kFailed;
  }
  return 0;
}

}  // namespace cw
