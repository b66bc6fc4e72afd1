#pragma once

// The ZIP reader: lists the entries of an archive and unpacks one entry into a file. Reading only;
// stored and deflated entries, ZIP64 sizes and offsets, no encryption.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform/file_io.h"

namespace cw {

// Errors of the reader (missing archive, an entry it cannot process, corrupt data); the file
// layer's own errors arrive as std::system_error.
class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An entry whose data cannot be the data it was stored with: its CRC-32 differs, it is shorter or
// longer than recorded (a cut-off archive), or its sizes were lost (a broken data descriptor in an
// archive without its central directory).
class ZipDamagedEntry : public ZipError {
 public:
  using ZipError::ZipError;
};

namespace zip_detail {

// The central directory record of an entry, field for field (little-endian on disk). Sizes and
// offsets are held in 64 bits: a ZIP64 extra field replaces the 32-bit values that read 0xFFFFFFFF.
struct TCentralDirectoryFile {
  std::uint32_t CentralFileHeaderSignature = 0;
  std::uint16_t VersionMadeBy = 0;
  std::uint16_t VersionNeededToExtract = 0;
  std::uint16_t GeneralPurposeBitFlag = 0;
  std::uint16_t CompressionMethod = 0;
  std::uint32_t LastModFileTimeDate = 0;
  std::uint32_t Crc32 = 0;
  std::uint64_t CompressedSize = 0;
  std::uint64_t UncompressedSize = 0;
  std::uint16_t FilenameLength = 0;
  std::uint16_t ExtraFieldLength = 0;
  std::uint16_t FileCommentLength = 0;
  std::uint16_t DiskNumberStart = 0;
  std::uint16_t InternalFileAttributes = 0;
  std::uint32_t ExternalFileAttributes = 0;
  std::uint64_t RelativeOffsetOfLocalHeader = 0;
  std::string FileName;  // the stored bytes
  std::string ExtraField;
  std::string FileComment;
};

}  // namespace zip_detail

// One archive entry as its archive lists it.
struct TKAZipEntriesEntry {
  std::uint64_t SizeUncompressed() const { return FCentralDirectoryFile.UncompressedSize; }
  std::uint32_t Crc32() const { return FCentralDirectoryFile.Crc32; }
  // Stored or deflated and not encrypted: data SaveToFile can unpack.
  bool IsSupported() const {
    const std::uint16_t method = FCentralDirectoryFile.CompressionMethod;
    return !FIsEncrypted && (method == 0 || method == 8);
  }

  bool FIsEncrypted = false;
  bool FIsFolder = false;
  // Found by the fall-back scan with sizes it could not establish: never unpacked.
  bool FDamaged = false;
  zip_detail::TCentralDirectoryFile FCentralDirectoryFile;
};

class TKAZip {
 public:
  // Progress of inflation: bytes inflated so far and the entry's uncompressed size.
  using TOnDecompressFile = std::function<void(std::int64_t current, std::int64_t total)>;

  TKAZip();
  ~TKAZip();
  TKAZip(const TKAZip&) = delete;
  TKAZip& operator=(const TKAZip&) = delete;

  // Closes any open archive, then opens and parses `fileName`. A file that is no ZIP archive opens
  // without error and lists no entries. Throws ZipError when the file does not exist and
  // std::system_error when it cannot be opened or read.
  void Open(const std::string& fileName);
  void Close();

  const std::vector<TKAZipEntriesEntry>& Entries() const;
  std::string GetUnicodeFilename(const TKAZipEntriesEntry& entry) const;
  // Whether the entries were read from the central directory; without one (a cut-off archive)
  // they come from a scan of the local headers, and a CRC may only follow an entry's data.
  bool HasCentralDirectory() const;

  // Unpacks `entry` into `fileName` through a temporary file that takes the name only when the
  // data is complete and its CRC-32 matches; the file gets no attributes from the archive (an
  // image is cut right after). Returns false when nothing was written because the local header is
  // missing. Throws ZipDamagedEntry for data that fails its CRC-32, lost its sizes, or is shorter
  // or longer than recorded, ZipError for an entry it cannot process, corrupt deflate data or
  // data shared with another entry, std::system_error for file errors. Whatever OnBlockWritten
  // throws ends it with nothing written.
  bool SaveToFile(const TKAZipEntriesEntry& entry, const std::string& fileName);

  // The bytes of an entry, as SaveToFile checks them, handed to `sink` block by block instead of
  // written to a file. Its CRC-32 is known only after the last block: a damaged entry throws once
  // every block has been handed on. Returns false for a folder or a missing local header; throws
  // as SaveToFile does, and whatever `sink` or OnBlockWritten throws ends it.
  using BlockSink = std::function<void(const unsigned char* data, std::size_t size)>;
  bool ReadEntry(const TKAZipEntriesEntry& entry, const BlockSink& sink);

  // The status of the open archive's file (what Entries() was read from). Throws when none is open.
  PathInfo OpenedFileInfo() const;
  // Hands over the entries read (Entries() is then empty).
  std::vector<TKAZipEntriesEntry> TakeEntries();

  TOnDecompressFile OnDecompressFile;
  // Told the bytes written so far after every block of an unpack, stored or deflated.
  std::function<void(std::int64_t written)> OnBlockWritten;
  // Whether the finished unpack may replace a file that took its name while it ran; without it
  // SaveToFile throws std::system_error (file_exists) and that file stays.
  bool ReplaceExisting = true;

 private:
  // Throws for an entry no unpack can give: unsupported, or with its sizes lost.
  static void CheckUnpackable(const TKAZipEntriesEntry& entry);

  // The open archive and what its parse found.
  class Reader;
  std::unique_ptr<Reader> reader_;
};

// Reads the first bytes of entries of one archive, one entry after another: the file is read in
// blocks, so entries that lie together share a read, and one inflater serves every entry.
class ZipHeadReader {
 public:
  explicit ZipHeadReader(File archive);
  ~ZipHeadReader();
  ZipHeadReader(const ZipHeadReader&) = delete;
  ZipHeadReader& operator=(const ZipHeadReader&) = delete;

  // The first `size` bytes (or fewer, the whole entry) of a supported entry, without unpacking
  // the rest; false when they cannot be read. Throws std::system_error for file errors.
  bool Read(const TKAZipEntriesEntry& entry, std::uint8_t* head, std::size_t size);

 private:
  // Up to `count` bytes at `offset`, from the block held or from a new one read there; fewer
  // only at the end of the file.
  std::size_t View(std::int64_t offset, std::size_t count, const unsigned char*& data);

  struct Inflater;
  File file_;
  std::vector<unsigned char> block_;
  std::int64_t blockAt_ = 0;
  std::size_t blockLength_ = 0;
  std::unique_ptr<Inflater> inflater_;
};

}  // namespace cw
