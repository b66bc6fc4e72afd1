#include "archive/seven_zip_access.h"

#include <archive.h>
#include <archive_entry.h>

#include <exception>
#include <system_error>

#include "archive/libarchive_reader.h"
#include "core/file_io.h"
#include "core/text_util.h"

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
template <typename Visit>
int WalkItems(const std::string& path, Visit visit) {
  LibArchiveReader reader(ArchiveFamily::SevenZip);
  if (reader.Open(path) != ARCHIVE_OK) return -1;
  int index = 0;
  for (;; ++index) {
    archive_entry* entry = nullptr;
    const int r = reader.Next(entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      if (index == 0) return -1;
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
  return WalkItems(SZFileName, [&](int index, archive_entry* entry) {
    SevenZipItem item;
    item.Filename = WithoutTrailingSlash(EntryPath(entry));
    item.Fileindex = index;
    item.FileSizeU = EntrySize(entry);
    item.IsFolder = archive_entry_filetype(entry) == AE_IFDIR;
    if (OnListfile) {
      // A failing handler costs only its own item.
      try {
        OnListfile(item);
      } catch (const std::exception&) {
      }
    }
    return true;
  });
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

int TSevenZip::Extract(int index, const std::string& target) {
  bool started = false;
  const int result = ExtractItem(index, target, false, started);
  // libarchive 3.6 can fail to read an item of a solid block after skipping items whose sizes add
  // up to a multiple of 64 KiB ("Truncated 7-Zip file body"); reading those items instead of
  // skipping them avoids it.
  if (result == kFailed && !started) return ExtractItem(index, target, true, started);
  return result;
}

int TSevenZip::ExtractItem(int index, const std::string& target, bool readPreceding,
                           bool& started) {
  if (index < 0) return kCannotExtract;
  LibArchiveReader reader(ArchiveFamily::SevenZip);
  if (reader.Open(SZFileName) != ARCHIVE_OK) return kCannotExtract;
  archive_entry* entry = nullptr;
  for (int i = 0; i <= index; ++i) {
    if (readPreceding && i > 0 && reader.DiscardData() != ARCHIVE_OK) return kFailed;
    const int r = reader.Next(entry);
    if (r == ARCHIVE_EOF) return kCannotExtract;
    if (r < ARCHIVE_WARN) return i == 0 ? kCannotExtract : kFailed;
  }
  if (!IsPlainFile(entry)) return kCannotExtract;
  if (archive_entry_is_data_encrypted(entry) != 0) return kEncrypted;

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
    if (r != ARCHIVE_OK) return kFailed;
    ApplyEntryMetadata(entry, out.file());
    out.Commit();
  } catch (const std::system_error&) {
    started = true;  // a write failure would only repeat
    return kFailed;
  }
  return 0;
}

}  // namespace cw
