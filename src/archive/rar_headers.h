#pragma once

// What the RAR access reads from the archive's own headers, where libarchive does not tell it:
// the main header's flags, the hashes an entry's data must have, and the files of a volume set.
// Sizes in the headers are never trusted: a walk ends at one no file can hold.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cw {

// RAR5 numbers: seven bits a byte, low bits first, high bit set on all but the last byte.
bool ReadRar5Vint(const unsigned char* p, std::size_t size, std::size_t& pos, std::uint64_t& value);

struct RarMainHeader {
  bool readable = false;  // a RAR 4 or RAR5 main header was found at the file's start
  bool rar5 = false;
  bool volume = false;            // one volume of a set
  bool laterVolume = false;       // a volume of a set other than its first
  bool encryptedHeaders = false;  // the headers after it cannot be read without a password
};

RarMainHeader ReadRarMainHeader(const std::string& archivePath);

// The files of the volume set that starts at `archivePath` (name.part1.rar, name.part2.rar, ... or
// name.rar, name.r00, name.r01, ...), as far as they exist, the first one first. Just the path
// itself for an archive that is no volume.
std::vector<std::string> RarVolumeSet(const std::string& archivePath);

// What an entry's header records of its whole unpacked data: its CRC-32 (RAR 4 always, RAR5 when
// the header has it) and its BLAKE2sp hash (RAR5, when the header has a hash record).
struct RarEntryCheck {
  bool hasCrc = false;
  std::uint32_t crc = 0;
  bool hasBlake2 = false;
  std::array<std::uint8_t, 32> blake2{};
};

// The record of the entry whose headers libarchive began reading at `headerPos`; false when the
// header cannot be read or belongs to a part of an entry split over volumes (whose hashes are not
// those of the whole).
bool Rar4EntryCheck(const std::string& archivePath, std::int64_t headerPos, RarEntryCheck& check);
bool Rar5EntryCheck(const std::string& archivePath, std::int64_t headerPos, RarEntryCheck& check);

// The record of the entry at position `entryIndex` of the listing of a volume set (`volumes`,
// first volume first), whose unpacked size is `size`. An entry split over volumes records its
// hashes in its last part; the earlier parts record only their own part's. False when the headers
// cannot be walked, the set ends before the entry's last part, or the entry found there does not
// have that size.
bool RarVolumeSetEntryCheck(const std::vector<std::string>& volumes, std::int64_t entryIndex,
                            std::int64_t size, RarEntryCheck& check);

// Whether the RAR5 file header that libarchive began reading at `headerPos` carries an encryption
// record (libarchive 3.6 passes over it and would hand out the still encrypted data).
bool Rar5EntryIsEncrypted(const std::string& archivePath, std::int64_t headerPos);

}  // namespace cw
