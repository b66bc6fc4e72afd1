#include "archive/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "archive/crc32.h"
#include "core/base/byte_order.h"
#include "core/base/text_util.h"
#include "core/platform/file_io.h"

namespace cw {

using zip_detail::TCentralDirectoryFile;

namespace {

// The end of central directory record, field for field.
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

// A local file header, field for field.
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

constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kDescriptorSignature = 0x08074B50;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::uint32_t kZip64Mark = 0xFFFFFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralFixedSize = 46;
constexpr std::size_t kLocalFixedSize = 30;
constexpr std::size_t kInflateInputBlock = 64 * 1024;
constexpr std::size_t kInflateOutputBlock = 512 * 1024;
constexpr std::size_t kStoredBlock = 1024 * 1024;

std::uint64_t LoadLe64(const unsigned char* p) {
  return static_cast<std::uint64_t>(LoadLe32(p)) |
         (static_cast<std::uint64_t>(LoadLe32(p + 4)) << 32);
}

// Sequential reads through a buffer; the central directory of a big archive is thousands of small
// records.
class BufferedReader {
 public:
  BufferedReader(const File& file, std::int64_t pos) : file_(file), pos_(pos) {}

  // Reads exactly `count` bytes; false when the file ends first.
  bool Read(void* out, std::size_t count) {
    auto* dst = static_cast<unsigned char*>(out);
    while (count > 0) {
      if (start_ == end_) {
        start_ = 0;
        end_ = file_.ReadAt(pos_, buf_.data(), buf_.size());
        pos_ += static_cast<std::int64_t>(end_);
        if (end_ == 0) return false;
      }
      const std::size_t n = std::min(count, end_ - start_);
      std::memcpy(dst, buf_.data() + start_, n);
      start_ += n;
      dst += n;
      count -= n;
    }
    return true;
  }

  bool ReadString(std::string& out, std::size_t count) {
    out.resize(count);
    return Read(out.data(), count);
  }

 private:
  const File& file_;
  std::int64_t pos_;
  std::vector<unsigned char> buf_ = std::vector<unsigned char>(256 * 1024);
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

bool ReadLocalHeader(const File& file, std::int64_t pos, TLocalFile& local) {
  unsigned char h[kLocalFixedSize];
  if (file.ReadAt(pos, h, sizeof h) != sizeof h) return false;
  local.LocalFileHeaderSignature = LoadLe32(h);
  if (local.LocalFileHeaderSignature != kLocalSignature) return false;
  local.VersionNeededToExtract = LoadLe16(h + 4);
  local.GeneralPurposeBitFlag = LoadLe16(h + 6);
  local.CompressionMethod = LoadLe16(h + 8);
  local.LastModFileTimeDate = LoadLe32(h + 10);
  local.Crc32 = LoadLe32(h + 14);
  local.CompressedSize = LoadLe32(h + 18);
  local.UncompressedSize = LoadLe32(h + 22);
  local.FilenameLength = LoadLe16(h + 26);
  local.ExtraFieldLength = LoadLe16(h + 28);
  return true;
}

// Takes the values that read 0xFFFFFFFF from the ZIP64 extra field, which holds them in this order
// and only those. `offset` is null for a local header, which has none.
void ApplyZip64Extra(const std::string& extra, std::uint64_t& uncompressed,
                     std::uint64_t& compressed, std::uint64_t* offset) {
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const unsigned id = LoadLe16(p + at);
    const std::size_t size = LoadLe16(p + at + 2);
    const std::size_t start = at + 4;
    if (start + size > extra.size()) return;
    if (id == kZip64ExtraId) {
      std::size_t field = start;
      const auto take = [&](std::uint64_t& value) {
        if (value != kZip64Mark || field + 8 > start + size) return;
        value = LoadLe64(p + field);
        field += 8;
      };
      take(uncompressed);
      take(compressed);
      if (offset != nullptr) take(*offset);
      return;
    }
    at = start + size;
  }
}

struct InflateStream {
  z_stream zs{};
  InflateStream() {
    // Raw deflate: the entry's data carries no zlib header or trailer.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~InflateStream() { inflateEnd(&zs); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
};

std::string ZlibErrorText(const z_stream& zs, int ret) {
  return zs.msg != nullptr ? std::string(zs.msg) : std::string(zError(ret));
}

// Where the deflated data of an entry without recorded sizes ends, found by inflating it.
// Returns false when the data is cut off or corrupt.
bool MeasureDeflated(const File& file, std::int64_t dataPos, std::uint64_t& compressed,
                     std::uint64_t& uncompressed) {
  InflateStream s;
  std::vector<unsigned char> in(kInflateInputBlock);
  std::vector<unsigned char> out(kInflateOutputBlock);
  std::int64_t pos = dataPos;
  // Counted here: zlib's own totals are a C long, 32 bits on Windows.
  std::uint64_t read = 0;
  std::uint64_t made = 0;
  for (;;) {
    if (s.zs.avail_in == 0) {
      const std::size_t got = file.ReadAt(pos, in.data(), in.size());
      if (got == 0) return false;
      pos += static_cast<std::int64_t>(got);
      s.zs.next_in = in.data();
      s.zs.avail_in = static_cast<uInt>(got);
    }
    s.zs.next_out = out.data();
    s.zs.avail_out = static_cast<uInt>(out.size());
    const uInt availIn = s.zs.avail_in;
    const int ret = inflate(&s.zs, Z_NO_FLUSH);
    read += availIn - s.zs.avail_in;
    made += out.size() - s.zs.avail_out;
    if (ret == Z_STREAM_END) break;
    if (ret != Z_OK && ret != Z_BUF_ERROR) return false;
    if (ret == Z_BUF_ERROR && s.zs.avail_in != 0) return false;
  }
  compressed = read;
  uncompressed = made;
  return true;
}

// Stored data without recorded sizes ends at a data descriptor whose compressed size equals the
// distance from the data's start.
bool FindStoredEnd(const File& file, std::int64_t dataPos, std::uint64_t& size) {
  std::vector<unsigned char> buf(kStoredBlock + 12);
  std::int64_t pos = dataPos;
  for (;;) {
    const std::size_t got = file.ReadAt(pos, buf.data(), buf.size());
    if (got < 12) return false;
    for (std::size_t i = 0; i + 12 <= got; ++i) {
      if (LoadLe32(&buf[i]) != kDescriptorSignature) continue;
      const std::int64_t at = pos + static_cast<std::int64_t>(i);
      if (at - dataPos > 0xFFFFFFFF) return false;
      if (LoadLe32(&buf[i + 8]) == static_cast<std::uint32_t>(at - dataPos)) {
        size = static_cast<std::uint64_t>(at - dataPos);
        return true;
      }
    }
    pos += static_cast<std::int64_t>(got - 11);
  }
}

// Reads the data descriptor at `pos` (with or without its signature, with 32- or 64-bit sizes)
// and takes its CRC when its sizes are those the data was measured to have; then `pos` is just
// after it. False when no such descriptor is there.
bool ReadDescriptor(const File& file, std::int64_t& pos, TLocalFile& local) {
  unsigned char d[24] = {};
  const std::size_t got = file.ReadAt(pos, d, sizeof d);
  const auto matches = [&](std::size_t at, bool wide) {
    const std::size_t need = at + 4 + (wide ? 16 : 8);
    if (got < need) return false;
    const std::uint64_t compressed = wide ? LoadLe64(d + at + 4) : LoadLe32(d + at + 4);
    const std::uint64_t uncompressed = wide ? LoadLe64(d + at + 12) : LoadLe32(d + at + 8);
    if (compressed != local.CompressedSize || uncompressed != local.UncompressedSize) return false;
    local.Crc32 = LoadLe32(d + at);
    pos += static_cast<std::int64_t>(need);
    return true;
  };
  if (got >= 4 && LoadLe32(d) == kDescriptorSignature && (matches(4, false) || matches(4, true))) {
    return true;
  }
  return matches(0, false) || matches(0, true);
}

std::string EntryName(const TKAZipEntriesEntry& entry) {
  return SanitizeUtf8(entry.FCentralDirectoryFile.FileName);
}

}  // namespace

class TKAZip::Reader {
 public:
  explicit Reader(File file) : FZipStream(std::move(file)) {}

  bool Parse();
  bool OverlapsAnother(const TKAZipEntriesEntry& entry, std::uint64_t dataEnd) const;
  // Where the entry's data starts, checked to lie within the archive and to share no bytes with
  // another entry; nothing when its local header is missing.
  std::optional<std::int64_t> DataStart(const TKAZipEntriesEntry& entry) const;
  // The entry's data in blocks to `out`; throws as SaveToFile does.
  void Unpack(const TKAZip& zip, const TKAZipEntriesEntry& entry, std::int64_t dataPos,
              const BlockSink& out);
  std::uint32_t CopyStored(const TKAZip& zip, const TKAZipEntriesEntry& entry, std::int64_t dataPos,
                           const BlockSink& out);
  bool Inflate(const TKAZip& zip, const TKAZipEntriesEntry& entry, std::int64_t dataPos,
               const BlockSink& out, std::uint32_t& crc);

  File FZipStream;
  std::vector<TKAZipEntriesEntry> FEntries;
  std::uint32_t FLocalHeaderNumFiles = 0;

 private:
  bool FindEndOfCentralDir(std::int64_t fileSize);
  void ReadZip64EndOfCentralDir();
  bool ReadCentralDirectory();
  void ScanLocalHeaders(std::int64_t fileSize);
  void AddEntry(TCentralDirectoryFile&& record);

  std::int64_t FEndOfCentralDirPos = -1;
  TEndOfCentralDir FEndOfCentralDir;
  std::uint64_t FCentralDirOffset = 0;
  std::uint64_t FCentralDirCount = 0;
};

TKAZip::TKAZip() = default;
TKAZip::~TKAZip() = default;

void TKAZip::Open(const std::string& fileName) {
  Close();
  int error = 0;
  const auto info = StatPath(fileName, true, &error);
  if (!info) {
    if (error == ENOENT || error == ENOTDIR) {
      throw ZipError("File \"" + fileName + "\" not found!");
    }
    ThrowErrno(error);
  }
  // A pipe or device named .zip is no archive (and opening a pipe would wait for a writer).
  if (info->kind != PathKind::File && info->kind != PathKind::Folder) return;
  // The archive is only ever read.
  auto reader = std::make_unique<Reader>(File::OpenRead(fileName));
  if (reader->Parse()) reader_ = std::move(reader);
}

void TKAZip::Close() {
  reader_.reset();
}

const std::vector<TKAZipEntriesEntry>& TKAZip::Entries() const {
  static const std::vector<TKAZipEntriesEntry> kNone;
  return reader_ != nullptr ? reader_->FEntries : kNone;
}

std::string TKAZip::GetUnicodeFilename(const TKAZipEntriesEntry& entry) const {
  return EntryName(entry);
}

bool TKAZip::HasCentralDirectory() const {
  return reader_ == nullptr || reader_->FLocalHeaderNumFiles == 0;
}

bool TKAZip::Reader::Parse() {
  FEntries.clear();
  const std::int64_t size = FZipStream.Size();
  if (FindEndOfCentralDir(size)) {
    if (ReadCentralDirectory()) return true;
    FEntries.clear();
    return false;
  }
  ScanLocalHeaders(size);
  return !FEntries.empty();
}

bool TKAZip::Reader::FindEndOfCentralDir(std::int64_t size) {
  if (size < static_cast<std::int64_t>(kEndRecordSize)) return false;
  // The end record is searched backwards in up to three windows: the last 256 positions, then
  // (files of 1 KiB and more) the next 1,024, then (files of 64 KiB and more) a window reaching
  // back far enough for the longest comment.
  struct Window {
    std::int64_t high, low;
  };
  std::vector<Window> windows;
  windows.push_back({size - 22, size - 22 - std::min<std::int64_t>(256, size)});
  if (size >= 1024) windows.push_back({size - 278, size - 1302});
  if (size >= 65536) windows.push_back({size - 1046, size - 66582});

  const std::int64_t tailStart = std::max<std::int64_t>(0, size - 66582);
  std::vector<unsigned char> tail(static_cast<std::size_t>(size - tailStart));
  if (FZipStream.ReadAt(tailStart, tail.data(), tail.size()) != tail.size()) return false;
  const auto at = [&](std::int64_t pos) {
    return &tail[static_cast<std::size_t>(pos - tailStart)];
  };

  for (const Window& w : windows) {
    const std::int64_t low = std::max<std::int64_t>(w.low, 0);
    std::int64_t pos = w.high;
    while (pos >= low) {
      const unsigned char* p = at(pos);
      if (p[0] != 'P') {
        --pos;
        continue;
      }
      if (LoadLe32(p) == kEndSignature) {
        FEndOfCentralDirPos = pos;
        FEndOfCentralDir.EndOfCentralDirSignature = LoadLe32(p);
        FEndOfCentralDir.NumberOfThisDisk = LoadLe16(p + 4);
        FEndOfCentralDir.NumberOfTheDiskWithTheStartOfTheCentralDirectory = LoadLe16(p + 6);
        FEndOfCentralDir.TotalNumberOfEntriesOnThisDisk = LoadLe16(p + 8);
        FEndOfCentralDir.TotalNumberOfEntries = LoadLe16(p + 10);
        FEndOfCentralDir.SizeOfTheCentralDirectory = LoadLe32(p + 12);
        FEndOfCentralDir.OffsetOfStartOfCentralDirectory = LoadLe32(p + 16);
        FEndOfCentralDir.ZipfileCommentLength = LoadLe16(p + 20);
        FCentralDirOffset = FEndOfCentralDir.OffsetOfStartOfCentralDirectory;
        FCentralDirCount = FEndOfCentralDir.TotalNumberOfEntriesOnThisDisk;
        ReadZip64EndOfCentralDir();
        return true;
      }
      // No signature can start within the next three bytes below a false 'P'.
      pos -= 4;
    }
  }
  return false;
}

void TKAZip::Reader::ReadZip64EndOfCentralDir() {
  // Archives too large for the classic end record (sizes, offsets or counts that overflow it)
  // carry a ZIP64 end record, found through the locator just before the classic one.
  if (FEndOfCentralDirPos < static_cast<std::int64_t>(kZip64LocatorSize)) return;
  unsigned char loc[kZip64LocatorSize];
  const std::int64_t locPos = FEndOfCentralDirPos - static_cast<std::int64_t>(kZip64LocatorSize);
  if (FZipStream.ReadAt(locPos, loc, sizeof loc) != sizeof loc) return;
  if (LoadLe32(loc) != kZip64LocatorSignature) return;
  const std::uint64_t recordPos = LoadLe64(loc + 8);
  if (recordPos > static_cast<std::uint64_t>(locPos)) return;
  unsigned char rec[kZip64EndSize];
  if (FZipStream.ReadAt(static_cast<std::int64_t>(recordPos), rec, sizeof rec) != sizeof rec) {
    return;
  }
  if (LoadLe32(rec) != kZip64EndSignature) return;
  FCentralDirCount = LoadLe64(rec + 24);
  FCentralDirOffset = LoadLe64(rec + 48);
}

bool TKAZip::Reader::ReadCentralDirectory() {
  if (FCentralDirOffset > static_cast<std::uint64_t>(FZipStream.Size())) return false;
  BufferedReader in(FZipStream, static_cast<std::int64_t>(FCentralDirOffset));
  const std::uint64_t count = FCentralDirCount;
  // The count is the archive's word; the records themselves prove it.
  FEntries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
      count, static_cast<std::uint64_t>(FZipStream.Size()) / kCentralFixedSize)));
  for (std::uint64_t i = 0; i < count; ++i) {
    unsigned char h[kCentralFixedSize];
    if (!in.Read(h, sizeof h)) return false;
    TCentralDirectoryFile r;
    r.CentralFileHeaderSignature = LoadLe32(h);
    r.VersionMadeBy = LoadLe16(h + 4);
    r.VersionNeededToExtract = LoadLe16(h + 6);
    r.GeneralPurposeBitFlag = LoadLe16(h + 8);
    r.CompressionMethod = LoadLe16(h + 10);
    r.LastModFileTimeDate = LoadLe32(h + 12);
    r.Crc32 = LoadLe32(h + 16);
    r.CompressedSize = LoadLe32(h + 20);
    r.UncompressedSize = LoadLe32(h + 24);
    r.FilenameLength = LoadLe16(h + 28);
    r.ExtraFieldLength = LoadLe16(h + 30);
    r.FileCommentLength = LoadLe16(h + 32);
    r.DiskNumberStart = LoadLe16(h + 34);
    r.InternalFileAttributes = LoadLe16(h + 36);
    r.ExternalFileAttributes = LoadLe32(h + 38);
    r.RelativeOffsetOfLocalHeader = LoadLe32(h + 42);
    if (!in.ReadString(r.FileName, r.FilenameLength) ||
        !in.ReadString(r.ExtraField, r.ExtraFieldLength) ||
        !in.ReadString(r.FileComment, r.FileCommentLength)) {
      return false;
    }
    ApplyZip64Extra(r.ExtraField, r.UncompressedSize, r.CompressedSize,
                    &r.RelativeOffsetOfLocalHeader);
    AddEntry(std::move(r));
  }
  return true;
}

void TKAZip::Reader::ScanLocalHeaders(std::int64_t fileSize) {
  std::int64_t pos = 0;
  while (pos < fileSize) {
    TLocalFile local;
    if (!ReadLocalHeader(FZipStream, pos, local)) return;
    const std::int64_t namePos = pos + static_cast<std::int64_t>(kLocalFixedSize);
    local.FileName.resize(local.FilenameLength);
    local.ExtraField.resize(local.ExtraFieldLength);
    if (FZipStream.ReadAt(namePos, local.FileName.data(), local.FilenameLength) !=
            local.FilenameLength ||
        FZipStream.ReadAt(namePos + local.FilenameLength, local.ExtraField.data(),
                          local.ExtraFieldLength) != local.ExtraFieldLength) {
      return;
    }
    ApplyZip64Extra(local.ExtraField, local.UncompressedSize, local.CompressedSize, nullptr);
    const std::int64_t dataPos = namePos + local.FilenameLength + local.ExtraFieldLength;
    std::int64_t next = dataPos + static_cast<std::int64_t>(local.CompressedSize);
    bool damaged = false;
    if ((local.GeneralPurposeBitFlag & 0x08) != 0 && local.CompressedSize == 0) {
      // Sizes follow the data in a descriptor (written by streaming tools): find the data's end,
      // then take the entry only when the descriptor after it confirms the sizes found.
      std::uint64_t compressed = 0, uncompressed = 0;
      bool found = false;
      if (local.CompressionMethod == 8) {
        found = MeasureDeflated(FZipStream, dataPos, compressed, uncompressed);
      } else if (local.CompressionMethod == 0) {
        found = FindStoredEnd(FZipStream, dataPos, compressed);
        uncompressed = compressed;
      }
      damaged = !found;
      if (found) {
        local.CompressedSize = compressed;
        local.UncompressedSize = uncompressed;
        next = dataPos + static_cast<std::int64_t>(compressed);
        if (!ReadDescriptor(FZipStream, next, local)) damaged = true;
      }
    }
    if (damaged) {
      // What the entry holds cannot be told; listed, but never unpacked.
      local.CompressedSize = 0;
      local.UncompressedSize = 0;
    }

    TCentralDirectoryFile r;
    r.CentralFileHeaderSignature = 0x02014B50;
    r.VersionMadeBy = 20;
    r.VersionNeededToExtract = local.VersionNeededToExtract;
    r.GeneralPurposeBitFlag = local.GeneralPurposeBitFlag;
    r.CompressionMethod = local.CompressionMethod;
    r.LastModFileTimeDate = local.LastModFileTimeDate;
    r.Crc32 = local.Crc32;
    r.CompressedSize = local.CompressedSize;
    r.UncompressedSize = local.UncompressedSize;
    r.FilenameLength = local.FilenameLength;
    r.ExtraFieldLength = local.ExtraFieldLength;
    r.ExternalFileAttributes =
        (!local.FileName.empty() && local.FileName.back() == '/') ? 0x10 : 0x20;
    r.RelativeOffsetOfLocalHeader = static_cast<std::uint64_t>(pos);
    r.FileName = std::move(local.FileName);
    r.ExtraField = std::move(local.ExtraField);
    AddEntry(std::move(r));
    FEntries.back().FDamaged = damaged;
    ++FLocalHeaderNumFiles;
    if (damaged) return;
    pos = next;
  }
}

void TKAZip::Reader::AddEntry(TCentralDirectoryFile&& record) {
  TKAZipEntriesEntry e;
  e.FIsEncrypted = (record.GeneralPurposeBitFlag & 0x01) != 0;
  e.FIsFolder = (record.ExternalFileAttributes & 0x10) != 0;
  e.FCentralDirectoryFile = std::move(record);
  FEntries.push_back(std::move(e));
}

void TKAZip::CheckUnpackable(const TKAZipEntriesEntry& entry) {
  if (!entry.IsSupported()) {
    throw ZipError("Cannot process this file: " + EntryName(entry) + " ");
  }
  if (entry.FDamaged) {
    throw ZipDamagedEntry("Damaged entry, its sizes are lost: " + EntryName(entry));
  }
}

std::optional<std::int64_t> TKAZip::Reader::DataStart(const TKAZipEntriesEntry& entry) const {
  const TCentralDirectoryFile& cd = entry.FCentralDirectoryFile;
  TLocalFile local;
  if (!ReadLocalHeader(FZipStream, static_cast<std::int64_t>(cd.RelativeOffsetOfLocalHeader),
                       local)) {
    return std::nullopt;
  }
  const std::uint64_t dataPos = cd.RelativeOffsetOfLocalHeader + kLocalFixedSize +
                                local.FilenameLength + local.ExtraFieldLength;
  // The entry's data is taken as a whole; an archive that ends inside it cannot give the entry.
  const auto size = static_cast<std::uint64_t>(FZipStream.Size());
  if (dataPos > size || cd.CompressedSize > size - dataPos) {
    throw ZipDamagedEntry("Read error: the archive ends inside " + EntryName(entry));
  }
  // Entries that share their data make a small archive unpack to any size (a "zip bomb").
  if (OverlapsAnother(entry, dataPos + cd.CompressedSize)) {
    throw ZipError("Entry overlaps another entry's data: " + EntryName(entry));
  }
  return static_cast<std::int64_t>(dataPos);
}

void TKAZip::Reader::Unpack(const TKAZip& zip, const TKAZipEntriesEntry& entry,
                            std::int64_t dataPos, const BlockSink& out) {
  const TCentralDirectoryFile& cd = entry.FCentralDirectoryFile;
  std::uint32_t crc = 0;
  if (cd.CompressionMethod == 0) {
    crc = CopyStored(zip, entry, dataPos, out);
  } else if (!Inflate(zip, entry, dataPos, out, crc)) {
    // Data that is not as long as recorded is never the entry, whatever its CRC says.
    throw ZipDamagedEntry("Damaged entry, not as long as recorded: " + EntryName(entry));
  }
  if (crc != cd.Crc32) {
    throw ZipDamagedEntry("CRC error: " + EntryName(entry));
  }
}

bool TKAZip::SaveToFile(const TKAZipEntriesEntry& entry, const std::string& fileName) {
  if (reader_ == nullptr) return false;
  if (entry.FIsFolder) {
    std::error_code ec;
    std::filesystem::create_directories(FsPath(fileName), ec);
    if (ec) throw std::system_error(ec);
    return true;
  }
  CheckUnpackable(entry);
  const std::optional<std::int64_t> dataPos = reader_->DataStart(entry);
  if (!dataPos) return false;
  // A failure leaves no file: the temporary one goes with `out`.
  TempFile out(fileName);
  reader_->Unpack(*this, entry, *dataPos, [&](const unsigned char* data, std::size_t size) {
    out.file().WriteAll(data, size);
  });
  if (ReplaceExisting) {
    out.Commit();
  } else {
    out.CommitNoReplace();
  }
  return true;
}

bool TKAZip::ReadEntry(const TKAZipEntriesEntry& entry, const BlockSink& sink) {
  if (reader_ == nullptr || entry.FIsFolder) return false;
  CheckUnpackable(entry);
  const std::optional<std::int64_t> dataPos = reader_->DataStart(entry);
  if (!dataPos) return false;
  reader_->Unpack(*this, entry, *dataPos, sink);
  return true;
}

PathInfo TKAZip::OpenedFileInfo() const {
  if (reader_ == nullptr) throw ZipError("No archive is open");
  return reader_->FZipStream.Info();
}

std::vector<TKAZipEntriesEntry> TKAZip::TakeEntries() {
  if (reader_ == nullptr) return {};
  return std::exchange(reader_->FEntries, {});
}

// Only as much is inflated as a head needs, so a block the size of an inflate input block holds
// the local headers and heads of many small entries.
struct ZipHeadReader::Inflater {
  InflateStream stream;
  // Where the head is inflated: room for zlib's fast path (258 bytes to spare) through the whole
  // head, which is copied out of it.
  std::vector<unsigned char> out;
};

ZipHeadReader::ZipHeadReader(File archive) : file_(std::move(archive)) {}

ZipHeadReader::~ZipHeadReader() = default;

std::size_t ZipHeadReader::View(std::int64_t offset, std::size_t count,
                                const unsigned char*& data) {
  const bool held = offset >= blockAt_ && offset - blockAt_ + static_cast<std::int64_t>(count) <=
                                              static_cast<std::int64_t>(blockLength_);
  if (!held) {
    if (block_.size() < std::max(count, kInflateInputBlock)) {
      block_.resize(std::max(count, kInflateInputBlock));
    }
    blockAt_ = offset;
    blockLength_ = 0;  // kept empty should the read throw
    blockLength_ = file_.ReadAt(offset, block_.data(), block_.size());
  }
  const auto skip = static_cast<std::size_t>(offset - blockAt_);
  data = block_.data() + skip;
  return std::min(count, blockLength_ - std::min(skip, blockLength_));
}

bool ZipHeadReader::Read(const TKAZipEntriesEntry& entry, std::uint8_t* head, std::size_t size) {
  const TCentralDirectoryFile& cd = entry.FCentralDirectoryFile;
  if (!entry.IsSupported()) return false;
  // Offsets and sizes come from the archive: none may reach past what a file offset can hold.
  constexpr std::uint64_t kFar = std::uint64_t{1} << 62;
  if (cd.RelativeOffsetOfLocalHeader >= kFar || cd.CompressedSize >= kFar) return false;
  const auto at = static_cast<std::int64_t>(cd.RelativeOffsetOfLocalHeader);
  const unsigned char* h = nullptr;
  if (View(at, kLocalFixedSize, h) != kLocalFixedSize || LoadLe32(h) != kLocalSignature) {
    return false;
  }
  const std::int64_t data =
      at + static_cast<std::int64_t>(kLocalFixedSize) + LoadLe16(h + 26) + LoadLe16(h + 28);
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, cd.UncompressedSize));
  std::int64_t inAt = data;
  std::uint64_t inLeft = cd.CompressedSize;
  // The bytes of the entry's data from `inAt` on, as many as one view gives.
  const auto next = [&](const unsigned char*& p) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kInflateInputBlock, inLeft));
    const std::size_t got = n == 0 ? 0 : View(inAt, n, p);
    inAt += static_cast<std::int64_t>(got);
    inLeft -= got;
    return got;
  };
  if (cd.CompressionMethod == 0) {
    std::size_t done = 0;
    while (done < want) {
      const unsigned char* p = nullptr;
      const std::size_t got = next(p);
      if (got == 0) return false;
      const std::size_t take = std::min(got, want - done);
      std::memcpy(head + done, p, take);
      done += take;
    }
    return true;
  }
  if (!inflater_) {
    inflater_ = std::make_unique<Inflater>();
  } else if (inflateReset(&inflater_->stream.zs) != Z_OK) {
    return false;
  }
  constexpr std::size_t kFastPathRoom = 258;
  std::vector<unsigned char>& out = inflater_->out;
  if (out.size() < want + kFastPathRoom) out.resize(want + kFastPathRoom);
  z_stream& zs = inflater_->stream.zs;
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  zs.avail_in = 0;
  const auto made = [&] { return out.size() - zs.avail_out; };
  while (made() < want) {
    if (zs.avail_in == 0) {
      const unsigned char* p = nullptr;
      const std::size_t got = next(p);
      if (got == 0) return false;
      zs.next_in = const_cast<unsigned char*>(p);
      zs.avail_in = static_cast<uInt>(got);
    }
    const int rc = inflate(&zs, Z_NO_FLUSH);
    // What comes after the head (the spare room) is no concern of it: only the head's own bytes
    // must inflate.
    if (rc != Z_OK) break;
  }
  if (made() < want) return false;
  std::memcpy(head, out.data(), want);
  return true;
}

bool TKAZip::Reader::OverlapsAnother(const TKAZipEntriesEntry& entry, std::uint64_t dataEnd) const {
  const std::uint64_t start = entry.FCentralDirectoryFile.RelativeOffsetOfLocalHeader;
  for (const TKAZipEntriesEntry& other : FEntries) {
    if (&other == &entry || other.FIsFolder) continue;
    const TCentralDirectoryFile& o = other.FCentralDirectoryFile;
    const std::uint64_t otherStart = o.RelativeOffsetOfLocalHeader;
    if (otherStart == start) return true;
    // Another header inside this entry's span, or this header inside the other's (its span
    // counted as short as it can be: the fixed header, its name and its data).
    if (otherStart > start && otherStart < dataEnd) return true;
    if (otherStart < start &&
        start - otherStart < kLocalFixedSize + o.FilenameLength + o.CompressedSize) {
      return true;
    }
  }
  return false;
}

std::uint32_t TKAZip::Reader::CopyStored(const TKAZip& zip, const TKAZipEntriesEntry& entry,
                                         std::int64_t dataPos, const BlockSink& out) {
  const TCentralDirectoryFile& cd = entry.FCentralDirectoryFile;
  const auto size = static_cast<std::int64_t>(cd.UncompressedSize);
  // The entry's data is its recorded compressed size; a shorter one cannot give the whole entry.
  const std::int64_t available =
      std::min<std::int64_t>(size, static_cast<std::int64_t>(cd.CompressedSize));
  // Read through memory rather than copied inside the kernel: every byte goes through the CRC.
  std::vector<unsigned char> buf(static_cast<std::size_t>(std::min<std::int64_t>(
      static_cast<std::int64_t>(kStoredBlock), std::max<std::int64_t>(available, 1))));
  std::uint32_t crc = 0;
  std::int64_t done = 0;
  while (done < available) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(buf.size()), available - done));
    const std::size_t got = FZipStream.ReadAt(dataPos + done, buf.data(), want);
    crc = Crc32Update(crc, buf.data(), got);
    out(buf.data(), got);
    done += static_cast<std::int64_t>(got);
    if (got < want) break;
    if (zip.OnBlockWritten) zip.OnBlockWritten(done);
  }
  if (done < size) {
    throw ZipDamagedEntry("Read error: the archive ends inside " + EntryName(entry));
  }
  return crc;
}

bool TKAZip::Reader::Inflate(const TKAZip& zip, const TKAZipEntriesEntry& entry,
                             std::int64_t dataPos, const BlockSink& out, std::uint32_t& crc) {
  const TCentralDirectoryFile& cd = entry.FCentralDirectoryFile;
  const auto expected = static_cast<std::int64_t>(cd.UncompressedSize);
  InflateStream s;
  std::vector<unsigned char> in(kInflateInputBlock);
  std::vector<unsigned char> buf(kInflateOutputBlock);
  std::int64_t inPos = dataPos;
  auto inLeft = static_cast<std::int64_t>(cd.CompressedSize);
  std::int64_t produced = 0;
  crc = 0;
  // Progress is counted in 64 KiB blocks of the entry's data taken as a zlib stream, whose
  // two-byte header takes the place of two bytes of the first block.
  std::size_t block = in.size() - 2;
  bool outputFull = false;
  for (;;) {
    // A new block only once the inflater has given out all it can of the last one, so that a
    // report counts every byte that block made.
    if (s.zs.avail_in == 0 && !outputFull) {
      if (inLeft == 0) break;
      const auto want = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(block), inLeft));
      block = in.size();
      const std::size_t got = FZipStream.ReadAt(inPos, in.data(), want);
      if (got == 0) break;  // the archive is cut off
      inPos += static_cast<std::int64_t>(got);
      inLeft -= static_cast<std::int64_t>(got);
      s.zs.next_in = in.data();
      s.zs.avail_in = static_cast<uInt>(got);
      // Once the recorded size is out the entry is complete: the rest is only checked.
      if (zip.OnDecompressFile && produced < expected) zip.OnDecompressFile(produced, expected);
    }
    s.zs.next_out = buf.data();
    s.zs.avail_out = static_cast<uInt>(buf.size());
    const int ret = inflate(&s.zs, Z_NO_FLUSH);
    if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) {
      throw ZipError(ZlibErrorText(s.zs, ret));
    }
    const std::size_t have = buf.size() - s.zs.avail_out;
    outputFull = s.zs.avail_out == 0;
    if (produced + static_cast<std::int64_t>(have) > expected)
      return false;  // longer than recorded
    crc = Crc32Update(crc, buf.data(), have);
    out(buf.data(), have);
    produced += static_cast<std::int64_t>(have);
    if (zip.OnBlockWritten && have > 0) zip.OnBlockWritten(produced);
    if (ret == Z_STREAM_END) break;
    if (ret == Z_BUF_ERROR && s.zs.avail_in != 0) break;  // no progress possible
  }
  return produced == expected;
}

}  // namespace cw
