#pragma once

// A libarchive reader over one archive file, shared by the RAR and 7z access.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/file_io.h"
#include "core/platform/thread_locale.h"

struct archive;
struct archive_entry;

namespace cw {

enum class ArchiveFamily { Rar, SevenZip };

class LibArchiveReader {
 public:
  // Only the family's own formats are enabled: with every format on, a text file named .7z opens
  // as mtree and an empty file as an empty archive. Throws std::bad_alloc.
  explicit LibArchiveReader(ArchiveFamily family);
  ~LibArchiveReader();
  LibArchiveReader(const LibArchiveReader&) = delete;
  LibArchiveReader& operator=(const LibArchiveReader&) = delete;

  // ARCHIVE_OK or a libarchive failure code. `keepGoing`, when given, is asked before every read
  // from the file. libarchive reads as it unpacks, also while it passes over the earlier items of
  // a solid block, so a false answer ends whatever it is doing (with a failure code) and Stopped()
  // tells that apart from a damaged archive. It is called from inside libarchive and must not
  // throw.
  int Open(const std::string& path, std::function<bool()> keepGoing = {});
  bool Stopped() const;
  // Opens the files of a volume set as one archive, the first volume first.
  int OpenVolumes(const std::vector<std::string>& paths);
  // ARCHIVE_OK (or ARCHIVE_WARN) with `entry` set, ARCHIVE_EOF, or a failure code.
  int Next(archive_entry*& entry);

  // Copies the current entry's data into `out` (a new, empty file), calling `onBlock` with
  // every block written. Returns ARCHIVE_OK or the libarchive failure (or warning) code;
  // failures to write are thrown as std::system_error.
  int CopyData(const File& out, const std::function<void(const void*, std::size_t)>& onBlock);

  // Reads the current entry's data and throws it away. ARCHIVE_OK or the failure code.
  int DiscardData();

  // The archive format libarchive recognised (0 while none).
  int Format() const;
  int ErrorNumber() const;
  // libarchive's error text, or "" when it gave none (a cut-off archive can fail without one).
  std::string ErrorString() const;
  // File offset at which libarchive began reading the current entry's headers.
  std::int64_t HeaderPosition() const;

 private:
  struct Source;
  archive* a_ = nullptr;
  std::unique_ptr<Source> source_;
  // Names are converted through the C library's character set, and RAR4 Unicode names come back
  // empty unless it is UTF-8: the reader runs with a UTF-8 character set on this thread.
  Utf8ThreadLocale utf8Locale_;
};

// The entry's path as UTF-8 ("" when the archive gave none); bytes that are no UTF-8 are taken
// as Windows-1252 characters.
std::string EntryPath(archive_entry* entry);
// The part after the last '/' or '\\': the name without its folders.
std::string BaseName(std::string_view path);
// A file with data of its own: not a folder, a link or a reference to another entry.
bool IsPlainFile(archive_entry* entry);
// The entry's size, 0 when the archive does not record one.
std::int64_t EntrySize(archive_entry* entry);
// Gives an unpacked file the entry's modification time. The permissions stay those of a new file:
// the trim run cuts an unpacked image right after, which a read-only file would refuse.
void ApplyEntryMetadata(archive_entry* entry, const File& out);

}  // namespace cw
