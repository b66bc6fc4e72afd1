#pragma once

// The ZIP reader: lists the entries of an archive and unpacks one entry into a file. Reading only;
// stored and deflated entries, ZIP64 sizes and offsets, no encryption.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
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

enum class TOverwriteAction { oaSkip, oaSkipAll, oaOverwrite, oaOverwriteAll };
enum class TZipCompressionType { ctNormal, ctMaximum, ctFast, ctSuperFast, ctNone, ctUnknown };

// The on-disk records, field for field (little-endian on disk). Sizes and offsets are held in 64
// bits: a ZIP64 extra field replaces the 32-bit values that read 0xFFFFFFFF.
struct TEndOfCentralDir {
  std::uint32_t EndOfCentralDirSignature = 0;
  std::uint16_t NumberOfThisDisk = 0;
  std::uint16_t NumberOfTheDiskWithTheStartOfTheCentralDirectory = 0;
  std::uint16_t TotalNumberOfEntriesOnThisDisk = 0;
  std::uint16_t TotalNumberOfEntries = 0;
  std::uint32_t SizeOfTheCentralDirectory = 0;
  std::uint32_t OffsetOfStartOfCentralDirectory = 0;
  std::uint16_t ZipfileCommentLength = 0;
};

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

struct TLocalFile {
  std::uint32_t LocalFileHeaderSignature = 0;
  std::uint16_t VersionNeededToExtract = 0;
  std::uint16_t GeneralPurposeBitFlag = 0;
  std::uint16_t CompressionMethod = 0;
  std::uint32_t LastModFileTimeDate = 0;
  std::uint32_t Crc32 = 0;
  std::uint64_t CompressedSize = 0;
  std::uint64_t UncompressedSize = 0;
  std::uint16_t FilenameLength = 0;
  std::uint16_t ExtraFieldLength = 0;
  std::string FileName;
  std::string ExtraField;
};

// One archive entry, valid while its archive is open.
struct TKAZipEntriesEntry {
  TCentralDirectoryFile FCentralDirectoryFile;
  bool FIsEncrypted = false;
  bool FIsFolder = false;
  // Found by the fall-back scan with sizes it could not establish: never unpacked.
  bool FDamaged = false;
  TZipCompressionType FCompressionType = TZipCompressionType::ctUnknown;

  std::uint64_t SizeUncompressed() const { return FCentralDirectoryFile.UncompressedSize; }
};

class TKAZip {
 public:
  // Progress of inflation: bytes inflated so far and the entry's uncompressed size.
  using TOnDecompressFile = std::function<void(std::int64_t current, std::int64_t total)>;
  // Asked before unpacking onto an existing file; may change the name and must set the action.
  using TOnOverwriteFile = std::function<void(std::string& fileName, TOverwriteAction& action)>;

  TKAZip() = default;
  TKAZip(const TKAZip&) = delete;
  TKAZip& operator=(const TKAZip&) = delete;

  // Closes any open archive, then opens and parses `fileName`. A file that is no ZIP archive opens
  // without error and lists no entries. Throws ZipError when the file does not exist and
  // std::system_error when it cannot be opened or read.
  void Open(const std::string& fileName);
  void Close();

  const std::vector<TKAZipEntriesEntry>& Entries() const { return FEntries; }
  bool IsZipFile() const { return FIsZipFile; }
  std::string GetUnicodeFilename(const TKAZipEntriesEntry& entry) const;

  // Unpacks `entry` into `fileName` through a temporary file that takes the name only when the
  // data is complete and its CRC-32 matches. Returns false when nothing was written: the overwrite
  // answer said skip, or the local header is missing. Throws ZipDamagedEntry for data that fails
  // its CRC-32, lost its sizes, or is shorter or longer than recorded, ZipError for an
  // entry it cannot process, corrupt deflate data or data shared with another entry,
  // std::system_error for file errors. Whatever OnBlockWritten throws ends it with nothing written.
  bool SaveToFile(const TKAZipEntriesEntry& entry, const std::string& fileName);

  TOnDecompressFile OnDecompressFile;
  // Told the bytes written so far after every block of an unpack, stored or deflated.
  std::function<void(std::int64_t written)> OnBlockWritten;
  TOnOverwriteFile OnOverwriteFile;
  TOverwriteAction OverwriteAction = TOverwriteAction::oaSkip;
  bool ApplyAttributes = true;
  bool ReadOnly = false;
  // Whether the finished unpack may replace a file that took its name while it ran; without it
  // SaveToFile throws std::system_error (file_exists) and that file stays.
  bool ReplaceExisting = true;

  // What the last parse found (for tests and diagnostics).
  std::int64_t EndOfCentralDirPos() const { return FEndOfCentralDirPos; }
  const TEndOfCentralDir& EndOfCentralDir() const { return FEndOfCentralDir; }
  std::uint32_t LocalHeaderNumFiles() const { return FLocalHeaderNumFiles; }
  // Where the central directory starts and how many records it holds (from the ZIP64 end record
  // when the archive has one).
  std::uint64_t CentralDirectoryOffset() const { return FCentralDirOffset; }
  std::uint64_t CentralDirectoryCount() const { return FCentralDirCount; }

 private:
  bool Parse();
  bool FindEndOfCentralDir(std::int64_t fileSize);
  void ReadZip64EndOfCentralDir();
  bool ReadCentralDirectory();
  bool OverlapsAnother(const TKAZipEntriesEntry& entry, std::uint64_t dataEnd) const;
  void ScanLocalHeaders(std::int64_t fileSize);
  void AddEntry(const TCentralDirectoryFile& record);
  std::uint32_t CopyStored(const TKAZipEntriesEntry& entry, std::int64_t dataPos, const File& out);
  bool Inflate(const TKAZipEntriesEntry& entry, std::int64_t dataPos, const File& out,
               std::uint32_t& crc);

  File FZipStream;
  std::string FFileName;
  std::vector<TKAZipEntriesEntry> FEntries;
  bool FIsZipFile = false;
  std::int64_t FEndOfCentralDirPos = -1;
  std::int64_t FZipCommentPos = -1;
  TEndOfCentralDir FEndOfCentralDir;
  std::uint32_t FLocalHeaderNumFiles = 0;
  std::uint64_t FCentralDirOffset = 0;
  std::uint64_t FCentralDirCount = 0;
  std::int64_t FCurrentDFS = 0;
};

}  // namespace cw
