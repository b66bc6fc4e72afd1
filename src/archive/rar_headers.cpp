/*
 * Walks the block headers of RAR 4 and RAR5 files to learn whether an archive is a volume, whether
 * its headers are encrypted, which files continue it and which hashes an entry's data must match.
 * A walk steps over a signature, reads one header, and moves past it and its packed data with
 * Advance until the wanted header turns up. RAR5 headers are first loaded whole into a Rar5Header,
 * which the field and extra-record parsers then read from memory; RAR 4 headers are read at fixed
 * offsets. The functions that open an archive do so anew on each call and keep no state between
 * calls. They catch std::system_error, so a failed open or read shows up as an unreadable main
 * header or as false.
 */
#include "archive/rar_headers.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <system_error>

#include "core/base/byte_order.h"
#include "core/platform/file_io.h"
#include "core/base/text_util.h"

namespace cw {
namespace {

// The two signatures differ at the seventh byte (0x00 against 0x01), so comparing seven bytes is
// enough to keep a RAR5 file from passing as RAR 4.
constexpr unsigned char kRar4Signature[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr unsigned char kRar5Signature[8] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};

// RAR 4 main header flags.
constexpr unsigned kRar4Volume = 0x0001;
constexpr unsigned kRar4Password = 0x0080;
constexpr unsigned kRar4FirstVolume = 0x0100;
// RAR 4 file header flags: the entry's data goes on from the last volume or into the next.
constexpr unsigned kRar4SplitBefore = 0x0001;
constexpr unsigned kRar4SplitAfter = 0x0002;
// RAR5 header types and flags.
constexpr std::uint64_t kRar5MainHeader = 1;
constexpr std::uint64_t kRar5FileHeader = 2;
constexpr std::uint64_t kRar5EncryptionHeader = 4;
// Record types within a header's extra area, numbered apart from the header types above: 1 is a
// main header there but an encryption record here.
constexpr std::uint64_t kRar5EncryptionRecord = 1;
constexpr std::uint64_t kRar5HashRecord = 2;
constexpr std::uint64_t kRar5HashBlake2 = 0;
// These two are bits of the main header's own flags field, which is read from its body, not of the
// common `Rar5Header::flags`.
constexpr std::uint64_t kRar5Volume = 0x0001;
constexpr std::uint64_t kRar5VolumeNumber = 0x0002;
// These two are bits of the common `Rar5Header::flags`.
constexpr std::uint64_t kRar5SplitBefore = 0x0008;
constexpr std::uint64_t kRar5SplitAfter = 0x0010;

// The largest file position: a header whose sizes lead beyond it is damaged (or hostile).
constexpr std::uint64_t kMaxPosition = std::numeric_limits<std::int64_t>::max();

// `pos` + `step`, false when that lies beyond any file position.
bool Advance(std::int64_t& pos, std::uint64_t step) {
  // The limit is compared by subtraction because adding first could wrap around; `pos` is known
  // not to be negative by then, so the subtraction cannot wrap either. On failure `pos` keeps its
  // value.
  if (pos < 0 || step > kMaxPosition - static_cast<std::uint64_t>(pos)) return false;
  pos = static_cast<std::int64_t>(static_cast<std::uint64_t>(pos) + step);
  return true;
}

// A folder that bears the next volume's name does not count, so the search for volumes stops
// there.
bool IsRegularFile(const std::string& path) {
  const auto info = StatPath(path);
  return info && info->kind == PathKind::File;
}

// One RAR5 header: its type, flags and body (the bytes after the common fields).
struct Rar5Header {
  // The extra area is part of `bytes`, at its end; the data of `dataSize` bytes follows the header
  // in the file and is not loaded.
  std::uint64_t type = 0, flags = 0, extraSize = 0, dataSize = 0;
  std::vector<unsigned char> bytes;  // the whole header after its size field
  std::size_t body = 0;              // where the type-specific fields start in `bytes`
  std::int64_t next = 0;             // file position of the next header
};

// Loads the header at `pos` in two reads: a short one for the size field, then the whole rest. On
// false, `h` may be partly filled and must not be used. On success `next` lies beyond `pos`, which
// keeps the walks moving forward.
bool ReadRar5Header(const File& f, std::int64_t pos, Rar5Header& h) {
  if (pos < 0) return false;
  unsigned char lead[7];  // CRC32, then the header size in at most three bytes
  const std::size_t got = f.ReadAt(pos, lead, sizeof lead);
  std::size_t at = 4;
  std::uint64_t headerSize = 0;
  // Five bytes are the least that can hold the CRC and a one-byte size. A size field that does not
  // end within the three bytes read makes ReadRar5Vint fail.
  if (got < 5 || !ReadRar5Vint(lead, got, at, headerSize)) return false;
  if (headerSize == 0 || headerSize > (2u << 20)) return false;
  // A header that the file cannot hold is not read (nor its buffer made).
  const std::int64_t fileSize = f.Size();
  // The first comparison must come before the subtraction: a negative difference would turn into a
  // huge unsigned number and let any size through.
  if (fileSize < pos || headerSize > static_cast<std::uint64_t>(fileSize - pos)) return false;
  h.bytes.resize(static_cast<std::size_t>(headerSize));
  // `at` now stands just after the size field, so `bytes` begins with the header type.
  if (f.ReadAt(pos + static_cast<std::int64_t>(at), h.bytes.data(), h.bytes.size()) !=
      h.bytes.size()) {
    return false;
  }
  std::size_t i = 0;
  const unsigned char* p = h.bytes.data();
  const std::size_t n = h.bytes.size();
  // Callers reuse one `h` for many headers, and these two sizes are only read when their flag is
  // set; without the reset a header would inherit those of the one before.
  h.extraSize = h.dataSize = 0;
  if (!ReadRar5Vint(p, n, i, h.type) || !ReadRar5Vint(p, n, i, h.flags)) return false;
  if ((h.flags & 1) != 0 && !ReadRar5Vint(p, n, i, h.extraSize)) return false;
  if ((h.flags & 2) != 0 && !ReadRar5Vint(p, n, i, h.dataSize)) return false;
  // Keeps the extra area from reaching back into the common fields.
  if (h.extraSize > n - i) return false;
  h.body = i;
  h.next = pos;
  // The size field counts neither itself nor the CRC, hence `at`. With `pos` 8, a one-byte size
  // field of 13 and 100 bytes of data: 8 + (5 + 13) = 26, then 126.
  return Advance(h.next, at + n) && Advance(h.next, h.dataSize);
}

// The first RAR5 file header at or after `pos` (the signature and service headers passed over).
bool FindRar5FileHeader(const File& f, std::int64_t pos, Rar5Header& h) {
  unsigned char sig[sizeof kRar5Signature];
  if (f.ReadAt(pos, sig, sizeof sig) == sizeof sig &&
      std::memcmp(sig, kRar5Signature, sizeof sig) == 0) {
    pos += static_cast<std::int64_t>(sizeof sig);
  }
  // The block limit bounds the reads spent on a file made up of many tiny blocks.
  for (int block = 0; block < 1024; ++block) {
    if (!ReadRar5Header(f, pos, h)) return false;
    if (h.type == kRar5FileHeader) return true;
    pos = h.next;
  }
  return false;
}

// Calls `visit(type, data, size)` for each record of a RAR5 header's extra area, which closes the
// header, until it returns true. False when the area is damaged or no record was accepted.
template <typename Visit>
bool FindRar5ExtraRecord(const Rar5Header& h, Visit visit) {
  // The area is found by counting back from the header's end. In a 50-byte header with an extra
  // area of 35, `j` starts at 15; a size byte of 34 puts the record at 16 to 50, as a record's
  // size does not count its own size field. With a one-byte type, `visit` gets the last 33 bytes.
  const unsigned char* p = h.bytes.data();
  const std::size_t size = h.bytes.size();
  if (h.extraSize > size) return false;
  std::size_t j = size - static_cast<std::size_t>(h.extraSize);
  while (j < size) {
    std::uint64_t recordSize = 0, recordType = 0;
    if (!ReadRar5Vint(p, size, j, recordSize)) return false;
    const std::size_t recordStart = j;
    if (recordSize > size - recordStart) return false;
    const std::size_t recordEnd = recordStart + static_cast<std::size_t>(recordSize);
    // Reading is bounded by the record's end, so a type cannot run on into the next record. A
    // record of size 0 has no type and ends the walk here.
    if (!ReadRar5Vint(p, recordEnd, j, recordType)) return false;
    if (visit(recordType, p + j, recordEnd - j)) return true;
    // Moves on by the stated size, whatever the visitor made of the contents, so unknown records
    // are passed over.
    j = recordEnd;
  }
  return false;
}

// The unpacked size of a RAR5 file header and what it records to check the data by.
bool Rar5FileFields(const Rar5Header& h, std::uint64_t& unpackedSize, RarEntryCheck& check) {
  constexpr std::uint64_t kHasTime = 0x0002;
  constexpr std::uint64_t kHasCrc = 0x0004;
  const unsigned char* p = h.bytes.data();
  const std::size_t n = h.bytes.size();
  std::size_t i = h.body;
  std::uint64_t fileFlags = 0, attributes = 0;
  if (!ReadRar5Vint(p, n, i, fileFlags) || !ReadRar5Vint(p, n, i, unpackedSize) ||
      !ReadRar5Vint(p, n, i, attributes)) {
    return false;
  }
  // The time itself is not used, but when present it shifts the CRC by four bytes.
  if ((fileFlags & kHasTime) != 0) {
    if (n - i < 4) return false;
    i += 4;
  }
  // Clears what an earlier entry may have left in `check`, since both hashes are optional.
  check = RarEntryCheck();
  if ((fileFlags & kHasCrc) != 0) {
    if (n - i < 4) return false;
    check.hasCrc = true;
    check.crc = LoadLe32(p + i);
  }
  // The result is ignored on purpose: without a usable hash record `hasBlake2` stays false and the
  // header still counts as read. A record of another hash type, or one too short for 32 bytes, is
  // refused so that the search goes on to later records.
  FindRar5ExtraRecord(h, [&](std::uint64_t type, const unsigned char* data, std::size_t size) {
    if (type != kRar5HashRecord) return false;
    std::size_t at = 0;
    std::uint64_t hashType = 0;
    if (!ReadRar5Vint(data, size, at, hashType) || hashType != kRar5HashBlake2 ||
        size - at < check.blake2.size()) {
      return false;
    }
    std::memcpy(check.blake2.data(), data + at, check.blake2.size());
    check.hasBlake2 = true;
    return true;
  });
  return true;
}

// The RAR 4 file header at or after `pos`: its first 26 bytes.
bool FindRar4FileHeader(const File& f, std::int64_t pos, unsigned char (&h)[26]) {
  // A RAR 4 block starts with seven bytes: a 2-byte CRC, the type at 2, the flags at 3 and the
  // header size at 5.
  constexpr unsigned char kFileHeader = 0x74;
  if (f.ReadAt(pos, h, sizeof kRar4Signature) == sizeof kRar4Signature &&
      std::memcmp(h, kRar4Signature, sizeof kRar4Signature) == 0) {
    pos += static_cast<std::int64_t>(sizeof kRar4Signature);
  }
  for (int block = 0; block < 1024; ++block) {
    const std::size_t got = f.ReadAt(pos, h, sizeof h);
    if (got < 7) return false;
    const unsigned flags = LoadLe16(h + 3);
    const unsigned size = LoadLe16(h + 5);
    // A size below the seven bytes just read is damage, and with 0 the walk would stay in place.
    if (size < 7) return false;
    // All 26 bytes must be there, because callers read fields further in, such as the CRC at 16.
    if (h[2] == kFileHeader) return got == sizeof h;
    std::uint64_t dataSize = 0;
    // This flag says that data follows the header, its 32-bit size standing at offset 7.
    if ((flags & 0x8000) != 0) {
      if (got < 11) return false;
      dataSize = LoadLe32(h + 7);
    }
    if (!Advance(pos, size + dataSize)) return false;
  }
  return false;
}

// "name.partN.rar": the text before N, N's digits, and N.
bool SplitPartName(const std::string& path, std::string& stem, std::size_t& digits,
                   unsigned long& number) {
  // The lowercase copy serves only for matching; the stem is cut from `path` and keeps its case.
  // "Foo.part02.rar" gives the stem "Foo.part", 2 digits and the number 2.
  const std::string lower = AsciiLower(path);
  if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".rar") != 0) return false;
  std::size_t end = lower.size() - 4;
  std::size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(lower[start - 1])) != 0) --start;
  // At most six digits keeps std::stoul within range, and `start < 5` protects the subtraction in
  // the comparison after it.
  if (start == end || end - start > 6 || start < 5 || lower.compare(start - 5, 5, ".part") != 0) {
    return false;
  }
  stem = path.substr(0, start);
  digits = end - start;
  number = std::stoul(path.substr(start, digits));
  return true;
}

// Pads with zeros but never shortens: 3 with two digits gives "03", 10 with one digit gives "10",
// so part9 is followed by part10.
std::string Numbered(unsigned long n, std::size_t digits) {
  std::string s = std::to_string(n);
  if (s.size() < digits) s.insert(0, digits - s.size(), '0');
  return s;
}

}  // namespace

// Reads at most ten bytes and fails when the number does not end within them or within `size`. The
// bytes 0x96 0x01 give 22 + (1 << 7) = 150. `pos` moves past the bytes read even on failure.
bool ReadRar5Vint(const unsigned char* p, std::size_t size, std::size_t& pos,
                  std::uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64 && pos < size; shift += 7) {
    const unsigned char b = p[pos++];
    value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

RarMainHeader ReadRarMainHeader(const std::string& archivePath) {
  RarMainHeader m;
  try {
    const File f = File::OpenRead(archivePath);
    unsigned char h[16];
    const std::size_t got = f.ReadAt(0, h, sizeof h);
    // Fourteen bytes are the signature and one block start; the main header's type is then at 7 +
    // 2 = 9 and its flags at 10.
    if (got >= 14 && std::memcmp(h, kRar4Signature, sizeof kRar4Signature) == 0 && h[9] == 0x73) {
      const unsigned flags = LoadLe16(h + 10);
      m.readable = true;
      m.volume = (flags & kRar4Volume) != 0;
      m.encryptedHeaders = (flags & kRar4Password) != 0;
      // Archivers before RAR 3 do not mark the first volume: then the name tells, name.part1.rar
      // or (in sets named name.rar, name.r00, ...) the one named .rar.
      unsigned long part = 0;
      std::string stem;
      std::size_t digits = 0;
      const bool first = SplitPartName(archivePath, stem, digits, part)
                             ? part == 1
                             : IsAsciiLowerOf(FileExtView(archivePath), ".rar");
      // Either sign is enough to make it the first volume, the flag or the name.
      m.laterVolume = m.volume && (flags & kRar4FirstVolume) == 0 && !first;
      return m;
    }
    if (got >= 8 && std::memcmp(h, kRar5Signature, sizeof kRar5Signature) == 0) {
      Rar5Header header;
      if (!ReadRar5Header(f, sizeof kRar5Signature, header)) return m;
      m.readable = true;
      m.rar5 = true;
      // The main header itself is encrypted here, so `volume` stays false and RarVolumeSet will
      // return just the one path.
      if (header.type == kRar5EncryptionHeader) {
        m.encryptedHeaders = true;
        return m;
      }
      if (header.type != kRar5MainHeader) return m;
      std::size_t i = header.body;
      std::uint64_t archiveFlags = 0, number = 0;
      if (!ReadRar5Vint(header.bytes.data(), header.bytes.size(), i, archiveFlags)) return m;
      m.volume = (archiveFlags & kRar5Volume) != 0;
      // A volume without a recorded number is taken as the first.
      if ((archiveFlags & kRar5VolumeNumber) != 0 &&
          ReadRar5Vint(header.bytes.data(), header.bytes.size(), i, number)) {
        m.laterVolume = m.volume && number > 0;
      }
    }
  } catch (const std::system_error&) {
  }
  return m;
}

std::vector<std::string> RarVolumeSet(const std::string& archivePath) {
  std::vector<std::string> set = {archivePath};
  const RarMainHeader m = ReadRarMainHeader(archivePath);
  if (!m.volume) return set;
  std::string stem;
  std::size_t digits = 0;
  unsigned long part = 0;
  if (SplitPartName(archivePath, stem, digits, part)) {
    const std::string ext = archivePath.substr(archivePath.size() - 4);
    // Counts up from the given part and stops at the first gap, so volumes behind a missing one
    // are left out. The digit count of the given name is kept: part09 leads to part10, part001 to
    // part002.
    for (unsigned long n = part + 1; n < part + 10000; ++n) {
      const std::string next = stem + Numbered(n, digits) + ext;
      if (!IsRegularFile(next)) break;
      set.push_back(next);
    }
    return set;
  }
  // name.rar, then name.r00 ... name.r99, name.s00 ...: the letter keeps the extension's case.
  const std::string base = archivePath.substr(0, archivePath.size() - 3);
  const bool upper = archivePath.back() == 'R';
  // `n` selects letter and number together: 0 gives r00, 99 gives r99 and 100 gives s00.
  for (int n = 0; n < 1000; ++n) {
    const char letter = static_cast<char>((upper ? 'R' : 'r') + n / 100);
    const std::string next = base + letter + Numbered(static_cast<unsigned long>(n % 100), 2);
    if (!IsRegularFile(next)) break;
    set.push_back(next);
  }
  return set;
}

bool Rar4EntryCheck(const std::string& archivePath, std::int64_t headerPos, RarEntryCheck& check) {
  try {
    const File f = File::OpenRead(archivePath);
    unsigned char h[26];
    if (!FindRar4FileHeader(f, headerPos, h)) return false;
    // Part of an entry split over volumes: its CRC is not that of the whole.
    if ((LoadLe16(h + 3) & (kRar4SplitBefore | kRar4SplitAfter)) != 0) return false;
    // `check` is written only from here on, so a false result leaves it as it was.
    check = RarEntryCheck();
    check.hasCrc = true;
    check.crc = LoadLe32(h + 16);
    return true;
  } catch (const std::system_error&) {
  }
  return false;
}

bool Rar5EntryCheck(const std::string& archivePath, std::int64_t headerPos, RarEntryCheck& check) {
  try {
    const File f = File::OpenRead(archivePath);
    Rar5Header h;
    if (!FindRar5FileHeader(f, headerPos, h)) return false;
    if ((h.flags & (kRar5SplitBefore | kRar5SplitAfter)) != 0) return false;
    std::uint64_t unpackedSize = 0;
    // The unpacked size has to be read to reach the fields behind it, but is not compared here;
    // RarVolumeSetEntryCheck does that.
    return Rar5FileFields(h, unpackedSize, check);
  } catch (const std::system_error&) {
  }
  return false;
}

// `index` runs on across the volumes. If entry 1 starts in the first volume, its header there is
// marked as split after and skipped; the continuing header in the second volume leaves `index` at
// 1, and being the last part it supplies the hashes.
bool RarVolumeSetEntryCheck(const std::vector<std::string>& volumes, std::int64_t entryIndex,
                            std::int64_t size, RarEntryCheck& check) {
  constexpr unsigned char kRar4FileHeader = 0x74;
  constexpr unsigned char kRar4EndOfArchive = 0x7B;
  constexpr unsigned kRar4LargeFile = 0x0100;
  constexpr std::uint64_t kRar5EndOfArchive = 5;
  constexpr int kMaxHeaders = 1 << 20;
  // Entries are counted as the listing counts them: a file header that does not go on from the
  // last volume starts one; service headers are none.
  std::int64_t index = -1;
  try {
    for (const std::string& volume : volumes) {
      const File f = File::OpenRead(volume);
      unsigned char sig[sizeof kRar5Signature];
      const std::size_t got = f.ReadAt(0, sig, sizeof sig);
      if (got == sizeof kRar5Signature && std::memcmp(sig, kRar5Signature, got) == 0) {
        std::int64_t pos = sizeof kRar5Signature;
        Rar5Header h;
        for (int n = 0; n < kMaxHeaders && ReadRar5Header(f, pos, h) && h.next > pos; ++n) {
          // Ends only this volume's loop; the count goes on in the next file.
          if (h.type == kRar5EndOfArchive) break;
          pos = h.next;
          if (h.type != kRar5FileHeader) continue;
          if ((h.flags & kRar5SplitBefore) == 0) ++index;
          // Passes over earlier entries and parts that are not the last. The first header to get
          // beyond this line settles the result: if its index is already past `entryIndex`, the
          // entry's last part was not found.
          if (index < entryIndex || (h.flags & kRar5SplitAfter) != 0) continue;
          std::uint64_t unpackedSize = 0;
          return index == entryIndex && Rar5FileFields(h, unpackedSize, check) &&
                 unpackedSize == static_cast<std::uint64_t>(size);
        }
      } else if (got >= sizeof kRar4Signature &&
                 std::memcmp(sig, kRar4Signature, sizeof kRar4Signature) == 0) {
        std::int64_t pos = sizeof kRar4Signature;
        // Up to the high halves of the sizes of a large file: at 32 (packed) and 36 (unpacked).
        unsigned char h[40];
        for (int n = 0; n < kMaxHeaders; ++n) {
          const std::size_t read = f.ReadAt(pos, h, sizeof h);
          if (read < 7) break;
          const unsigned char type = h[2];
          const unsigned flags = LoadLe16(h + 3);
          const unsigned headerSize = LoadLe16(h + 5);
          if (headerSize < 7 || type == kRar4EndOfArchive) break;
          std::uint64_t dataSize = 0;
          if ((flags & 0x8000) != 0) {
            if (read < 11) return false;
            dataSize = LoadLe32(h + 7);
          }
          const bool file = type == kRar4FileHeader;
          if (file && (flags & kRar4LargeFile) != 0) {
            if (read < sizeof h) return false;
            // Large files keep the upper 32 bits of their packed size apart: a low half of 0 and a
            // high half of 1 mean 4 GiB.
            dataSize |= static_cast<std::uint64_t>(LoadLe32(h + 32)) << 32;
          }
          // Two steps, because with a 64-bit data size the sum of both could wrap around before
          // Advance sees it. `pos` has to move before the `continue` lines below.
          if (!Advance(pos, headerSize) || !Advance(pos, dataSize)) return false;
          if (!file) continue;
          if (read < 26) return false;
          if ((flags & kRar4SplitBefore) == 0) ++index;
          if (index < entryIndex || (flags & kRar4SplitAfter) != 0) continue;
          std::uint64_t unpackedSize = LoadLe32(h + 11);
          if ((flags & kRar4LargeFile) != 0) {
            unpackedSize |= static_cast<std::uint64_t>(LoadLe32(h + 36)) << 32;
          }
          // `check` is filled before index and size are compared, so its contents count only when
          // the function returns true.
          check = RarEntryCheck();
          check.hasCrc = true;
          check.crc = LoadLe32(h + 16);
          return index == entryIndex && unpackedSize == static_cast<std::uint64_t>(size);
        }
      } else {
        return false;
      }
    }
  } catch (const std::system_error&) {
  }
  return false;
}

// The mere presence of the record decides; its contents are not read. False also results when the
// header cannot be read or its extra area is damaged before such a record.
bool Rar5EntryIsEncrypted(const std::string& archivePath, std::int64_t headerPos) {
  try {
    const File f = File::OpenRead(archivePath);
    Rar5Header h;
    if (!FindRar5FileHeader(f, headerPos, h)) return false;
    return FindRar5ExtraRecord(h, [](std::uint64_t type, const unsigned char*, std::size_t) {
      return type == kRar5EncryptionRecord;
    });
  } catch (const std::system_error&) {
  }
  return false;
}

}  // namespace cw
