#include "archive/rar_access.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "archive/crc32.h"
#include "archive/libarchive_reader.h"
#include "archive/library_calls.h"
#include "core/base/byte_order.h"
#include "core/base/text_util.h"
#include "core/platform/file_io.h"

namespace cw {
namespace {

constexpr unsigned char kRar4Signature[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr unsigned char kRar5Signature[8] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};

// Where in the work a libarchive failure happened: libarchive reads the archive header together
// with the first entry header, so a failure before any entry counts as one of opening.
enum class Stage { Open, Header, Data };

bool Mentions(const std::string& text, const char* word) {
  return AsciiLower(text).find(word) != std::string::npos;
}

int CodeFor(const LibArchiveReader& r, Stage stage) {
  const int err = r.ErrorNumber();
  const std::string msg = r.ErrorString();
  if (err == ENOMEM) return ERAR_NO_MEMORY;
  switch (stage) {
    case Stage::Open:
      if (r.Format() == 0) {
        // A system error number means the file itself could not be opened or read. libarchive
        // reports a format it does not know as EILSEQ, its other failures as -1 or EINVAL.
        const bool formatError = err == 0 || err == EILSEQ || err == -1 || err == EINVAL;
        return formatError ? ERAR_BAD_ARCHIVE : ERAR_EOPEN;
      }
      if (Mentions(msg, "encrypt")) return ERAR_MISSING_PASSWORD;
      return ERAR_BAD_DATA;
    case Stage::Header:
      if (Mentions(msg, "encrypt") || Mentions(msg, "unavailable") ||
          Mentions(msg, "unsupported") || Mentions(msg, "not supported")) {
        return ERAR_UNKNOWN_FORMAT;
      }
      return ERAR_BAD_DATA;
    case Stage::Data:
      if (Mentions(msg, "truncated") || Mentions(msg, "premature") ||
          Mentions(msg, "too small block")) {
        return ERAR_EREAD;
      }
      if (Mentions(msg, "unavailable") || Mentions(msg, "unsupported") ||
          Mentions(msg, "not supported") || Mentions(msg, "unknown")) {
        return ERAR_UNKNOWN_FORMAT;
      }
      return ERAR_BAD_DATA;
  }
  return ERAR_UNKNOWN;
}

// What the archive's own headers say of a failure libarchive reports in its words: a cause the
// user can act on, or "" when they say nothing more.
std::string KnownCause(const LibArchiveReader& r, const std::string& archivePath) {
  if (ReadRarMainHeader(archivePath).encryptedHeaders) return "encrypted archive headers";
  if (Mentions(r.ErrorString(), "solid")) return "solid RAR archives are not supported";
  return {};
}

[[noreturn]] void ThrowOpenError(const LibArchiveReader& r, const std::string& archivePath) {
  if (std::string cause = KnownCause(r, archivePath); !cause.empty()) throw RarException(cause);
  throw RarException(RarOpenErrorText(CodeFor(r, Stage::Open), archivePath));
}

[[noreturn]] void ThrowHeaderError(const LibArchiveReader& r, const std::string& archivePath) {
  if (std::string cause = KnownCause(r, archivePath); !cause.empty()) throw RarException(cause);
  const int code = CodeFor(r, Stage::Header);
  throw RarException(code == ERAR_BAD_DATA ? "File header broken" : RarProcessErrorText(code));
}

// Where the main header of an archive that starts at the beginning of the file ends, when that
// header is whole and its checksum holds; -1 otherwise (damaged, encrypted, self-extracting).
std::int64_t MainHeaderEnd(const File& f) {
  unsigned char h[16];
  const std::size_t got = f.ReadAt(0, h, sizeof h);
  if (got >= 14 && std::memcmp(h, kRar4Signature, sizeof kRar4Signature) == 0 && h[9] == 0x73) {
    // Header CRC (low 16 bits of the CRC-32 from the type byte on), type, flags, size.
    const std::size_t size = static_cast<std::size_t>(h[12] | (h[13] << 8));
    if (size < 13) return -1;
    std::vector<unsigned char> header(size - 2);
    if (f.ReadAt(9, header.data(), header.size()) != header.size()) return -1;
    const std::uint32_t crc = Crc32Update(0, header.data(), header.size());
    if ((crc & 0xFFFF) != LoadLe16(h + 7)) return -1;
    return 7 + static_cast<std::int64_t>(size);
  }
  if (got >= 15 && std::memcmp(h, kRar5Signature, sizeof kRar5Signature) == 0) {
    // CRC-32 of what follows it, the header size, then the header, whose type 1 is the main one.
    std::size_t at = 12;
    std::uint64_t size = 0, type = 0;
    if (!ReadRar5Vint(h, got, at, size) || size == 0 || size > (2u << 20)) return -1;
    std::vector<unsigned char> header(at - 12 + static_cast<std::size_t>(size));
    if (f.ReadAt(12, header.data(), header.size()) != header.size()) return -1;
    std::size_t typeAt = at - 12;
    if (!ReadRar5Vint(header.data(), header.size(), typeAt, type) || type != 1) return -1;
    if (Crc32Update(0, header.data(), header.size()) != LoadLe32(h + 8)) return -1;
    return 12 + static_cast<std::int64_t>(header.size());
  }
  return -1;
}

// What a failure to read the next header means, told the way the UnRAR interface tells it.
enum class HeaderFailure {
  End,     // the headers end: a cut-off archive whose last entry lacks data
  Broken,  // "File header broken"
  Other,   // the failure keeps its own text
};

HeaderFailure ClassifyHeaderFailure(const LibArchiveReader& r, const std::string& archivePath,
                                    bool firstEntry) {
  const std::string msg = r.ErrorString();
  // libarchive skips an entry's data before the next header; a file that ends inside the data has
  // no next header, which is the end of the archive.
  if (Mentions(msg, "truncated")) return HeaderFailure::End;
  if (!firstEntry) return HeaderFailure::Other;
  if (Mentions(msg, "encrypt") || Mentions(msg, "unavailable") || Mentions(msg, "unsupported") ||
      Mentions(msg, "not supported")) {
    return HeaderFailure::Other;
  }
  // libarchive reads the main header together with the first entry's; when the main header is
  // whole, the failure lies in the entry's header, or the file ends before it.
  try {
    const File f = File::OpenRead(archivePath);
    const std::int64_t mainEnd = MainHeaderEnd(f);
    if (mainEnd < 0) return HeaderFailure::Other;
    return mainEnd >= f.Size() ? HeaderFailure::End : HeaderFailure::Broken;
  } catch (const std::system_error&) {
    return HeaderFailure::Other;
  }
}

// Ends a listing or a search at a header that cannot be read: returns when the headers simply
// end, else throws the RarException for it.
void EndAtHeaderFailure(const LibArchiveReader& r, const std::string& archivePath,
                        bool firstEntry) {
  switch (ClassifyHeaderFailure(r, archivePath, firstEntry)) {
    case HeaderFailure::End:
      return;
    case HeaderFailure::Broken:
      throw RarException("File header broken");
    case HeaderFailure::Other:
      break;
  }
  if (firstEntry) ThrowOpenError(r, archivePath);
  ThrowHeaderError(r, archivePath);
}

// The hashes the headers record for the entry at position `index` (none when they record none).
RarEntryCheck RecordedCheck(const LibArchiveReader& reader, const std::string& archivePath,
                            const std::vector<std::string>& volumes, std::int64_t index,
                            std::int64_t listedSize) {
  // libarchive checks the CRC of some data but not of all (stored RAR 4 and RAR5 data pass
  // unchecked, and it never checks BLAKE2sp), so every entry is checked against its header here.
  // In a volume set the header positions libarchive gives are not those of one file: the set's
  // own headers are walked for the entry's last part, which records the whole entry's hashes.
  RarEntryCheck check;
  const bool recorded = volumes.size() == 1
                            ? (reader.Format() == ARCHIVE_FORMAT_RAR_V5
                                   ? Rar5EntryCheck(archivePath, reader.HeaderPosition(), check)
                                   : Rar4EntryCheck(archivePath, reader.HeaderPosition(), check))
                            : RarVolumeSetEntryCheck(volumes, index, listedSize, check);
  if (!recorded) check = RarEntryCheck();
  return check;
}

// Throws the error of a copy of entry data that libarchive ended with a failure.
[[noreturn]] void ThrowCopyFailure(const LibArchiveReader& reader, const std::string& archivePath) {
  const std::string msg = reader.ErrorString();
  // Data that fails its check, or ends before its size (a cut-off archive, a volume set
  // without its last volume; libarchive may say nothing then).
  if (msg.empty() || Mentions(msg, "crc") || Mentions(msg, "checksum") ||
      CodeFor(reader, Stage::Data) == ERAR_EREAD) {
    throw RarDamagedEntry(RarProcessErrorText(ERAR_BAD_DATA));
  }
  if (std::string cause = KnownCause(reader, archivePath); !cause.empty()) {
    throw RarException(cause);
  }
  throw RarException(RarProcessErrorText(CodeFor(reader, Stage::Data)));
}

// Unpacks the entry the reader stands at into `target`, checked against its recorded size and
// hashes; see RarExtractFile.
void WriteEntry(LibArchiveReader& reader, archive_entry* entry, const std::string& archivePath,
                const std::vector<std::string>& volumes, std::int64_t index,
                const std::string& entryName, const std::string& target,
                const RarProgressHook& progress, bool replaceExisting) {
  const bool oneFile = volumes.size() == 1;
  const std::int64_t listedSize = EntrySize(entry);
  if (LibArchive().entry_is_data_encrypted(entry) != 0 ||
      (oneFile && reader.Format() == ARCHIVE_FORMAT_RAR_V5 &&
       Rar5EntryIsEncrypted(archivePath, reader.HeaderPosition()))) {
    // No password is ever given; the data would come out undecoded.
    throw RarException("Encrypted file: " + entryName);
  }

  std::unique_ptr<TempFile> out;
  try {
    out = std::make_unique<TempFile>(target);
  } catch (const std::system_error&) {
    throw RarException(RarProcessErrorText(ERAR_ECREATE));
  }
  const RarEntryCheck check = RecordedCheck(reader, archivePath, volumes, index, listedSize);
  std::uint32_t crc = 0;
  std::unique_ptr<blake2sp_state> blake2;
  if (check.hasBlake2) {
    blake2 = std::make_unique<blake2sp_state>();
    LibB2().sp_init(blake2.get(), check.blake2.size());
  }
  std::int64_t written = 0;
  int result = ARCHIVE_OK;
  try {
    result = reader.CopyData(out->file(), [&](const void* data, std::size_t n) {
      if (check.hasCrc) crc = Crc32Update(crc, data, n);
      if (blake2) LibB2().sp_update(blake2.get(), static_cast<const std::uint8_t*>(data), n);
      written += static_cast<std::int64_t>(n);
      if (progress) progress(static_cast<std::int64_t>(n));
    });
  } catch (const std::system_error&) {
    throw RarException(RarProcessErrorText(ERAR_EWRITE));
  }
  if (result != ARCHIVE_OK) ThrowCopyFailure(reader, archivePath);
  // Less (or more) data than the header lists is never the entry, whatever its hashes say.
  if (written != listedSize) throw RarDamagedEntry(RarProcessErrorText(ERAR_BAD_DATA));
  if (check.hasCrc && crc != check.crc) {
    throw RarDamagedEntry(RarProcessErrorText(ERAR_BAD_DATA));
  }
  if (blake2) {
    std::array<std::uint8_t, 32> hash{};
    LibB2().sp_final(blake2.get(), hash.data(), hash.size());
    if (hash != check.blake2) throw RarDamagedEntry(RarProcessErrorText(ERAR_BAD_DATA));
  }
  ApplyEntryMetadata(entry, out->file());
  try {
    if (replaceExisting) {
      out->Commit();
    } else {
      out->CommitNoReplace();
    }
  } catch (const std::system_error& err) {
    if (err.code() == std::errc::file_exists) throw;
    throw RarException(RarProcessErrorText(ERAR_ECLOSE));
  }
}

}  // namespace

std::string RarOpenErrorText(int code, const std::string& archivePath) {
  switch (code) {
    case ERAR_NO_MEMORY:
      return "Not enough memory";
    case ERAR_BAD_DATA:
      return archivePath + ": archive header broken";
    case ERAR_BAD_ARCHIVE:
      return archivePath + " is not RAR archive";
    case ERAR_EOPEN:
      return "Cannot open " + archivePath;
    case ERAR_MISSING_PASSWORD:
      return "encrypted archive headers";
    default:
      return "Unknown error";
  }
}

std::string RarProcessErrorText(int code) {
  switch (code) {
    case ERAR_BAD_DATA:
      return "CRC error";
    case ERAR_BAD_ARCHIVE:
      return "Bad volume";
    case ERAR_UNKNOWN_FORMAT:
      return "Unknown archive format";
    case ERAR_EOPEN:
      return "Volume open error";
    case ERAR_ECREATE:
      return "File create error";
    case ERAR_ECLOSE:
      return "File close error";
    case ERAR_EREAD:
      return "Read error";
    case ERAR_EWRITE:
      return "Write error";
    case ERAR_MISSING_PASSWORD:
      return "Encrypted file";
    default:
      return "Unknown error";
  }
}

void RarListFiles(const std::string& archivePath, std::vector<std::string>& list,
                  fSizesArray& sizes, bool namesOnly) {
  LibArchiveReader reader(ArchiveFamily::Rar);
  if (reader.OpenVolumes(RarVolumeSet(archivePath)) != ARCHIVE_OK) {
    ThrowOpenError(reader, archivePath);
  }
  // libarchive does not hand out archive or file comments, so an archive with a comment is listed
  // like any other.
  bool first = true;
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = reader.Next(entry);
    if (r == ARCHIVE_EOF) return;
    if (r < ARCHIVE_WARN) {
      EndAtHeaderFailure(reader, archivePath, first);
      return;
    }
    first = false;
    const std::string path = EntryPath(entry);
    list.push_back(namesOnly ? BaseName(path) : path);
    sizes.push_back(EntrySize(entry));
  }
}

bool RarExtractFile(const std::string& archivePath, const std::string& entryName,
                    const std::string& destFolder, const std::string& destName,
                    const RarProgressHook& progress, std::int64_t entryIndex,
                    bool replaceExisting) {
  const std::vector<std::string> volumes = RarVolumeSet(archivePath);
  LibArchiveReader reader(ArchiveFamily::Rar);
  if (reader.OpenVolumes(volumes) != ARCHIVE_OK) ThrowOpenError(reader, archivePath);
  bool first = true;
  for (std::int64_t index = 0;; ++index) {
    archive_entry* entry = nullptr;
    const int r = reader.Next(entry);
    if (r == ARCHIVE_EOF) return false;
    if (r < ARCHIVE_WARN) {
      EndAtHeaderFailure(reader, archivePath, first);
      return false;
    }
    first = false;
    // Entries in different folders may share a name: the listing's position tells them apart.
    if (entryIndex >= 0 && index < entryIndex) continue;
    if (BaseName(EntryPath(entry)) != entryName) {
      if (entryIndex >= 0) return false;  // the archive changed since it was listed
      continue;
    }
    const std::string target =
        IncludeTrailingPathDelimiter(destFolder) + (destName.empty() ? entryName : destName);
    if (LibArchive().entry_filetype(entry) == AE_IFDIR) {
      // A folder entry is unpacked as a folder (whatever is there already stays); the caller,
      // which wants a file, finds none.
      MakeFolder(target);
      return true;
    }
    if (!IsPlainFile(entry)) {
      if (entryIndex >= 0) return false;
      continue;
    }

    WriteEntry(reader, entry, archivePath, volumes, index, entryName, target, progress,
               replaceExisting);
    return true;
  }
}

}  // namespace cw
