#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/catalogue/rom_db.h"
#include "core/image/image_digest.h"

namespace cw {

class DatReader;

// Where an image stands against the known dumps.
enum class VerifyState {
  Verified,         // as it is, the size and CRC-32 of a known dump
  VerifiedTrimmed,  // padded back to a known dump's size as real dumps are padded (0xFF, 0x00,
                    // or a DS image's zero block then 0xFF), that dump's CRC-32
  Mismatch,         // a DS image whose game code is a known release, but no padding matches
  Unknown,          // nothing matches
};

// "verified", "verified-trimmed", "mismatch", "unknown".
const char* VerifyStateText(VerifyState state);

using Sha1Digest = std::array<std::uint8_t, 20>;
using Md5Digest = std::array<std::uint8_t, 16>;

// The stronger hashes a DAT gives of a dump, when it gives them.
struct DumpHashes {
  std::optional<Sha1Digest> Sha1;
  std::optional<Md5Digest> Md5;
  bool Any() const { return Sha1 || Md5; }
};

struct VerifyOutcome {
  VerifyState State = VerifyState::Unknown;
  std::string Title;          // empty when unknown
  std::uint32_t Crc = 0;      // the full-size dump's CRC when verified, else the image's own
  std::int64_t FullSize = 0;  // verified (trimmed or not): the dump's size
  std::uint8_t Fill = 0xFF;   // verified-trimmed: the padding byte that matched
  // Verified (trimmed or not): the dump's SHA-1 and MD5 as its DAT gives them. A CRC-32 match
  // stands only once these agree over the same bytes (see ConfirmDumpHash).
  DumpHashes Hashes;
  // Mismatch: the hash ("SHA-1" or "MD5") that differed where the CRC-32 of the dump named by
  // Title matched; empty for any other mismatch.
  std::string HashDiffers;
  // Verified-trimmed with a DS image's zero block: the padding is 0x00 from the image's end up to
  // this offset, then Fill. 0 when the padding is Fill alone.
  std::int64_t ZeroUntil = 0;
};

// A DAT file that cannot be used; the text names the file and the reason.
class CatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RomCatalogue;

// Reads the DATs inside the archive at `path` into `catalogue` (each through a DatStream). The
// catalogue reads no archives itself: the run plugs in the archive layer.
using DatArchiveReader = std::function<void(const std::string& path, RomCatalogue& catalogue)>;

// The dumps an image can be matched against: the built-in DS list and any DAT files (Logiqx XML,
// as No-Intro and others publish them), looked up by (size, CRC-32).
class RomCatalogue {
 public:
  // The releases of the built-in list that carry a CRC; their serials also tell a DS image's
  // release by its game code.
  void AddBuiltInList(const std::vector<NDSRomDBType>& releases);
  // The same from what the build worked out of the list.
  void AddBuiltInList(std::span<const BuiltInRelease> releases);
  // A Logiqx DAT file, or every .dat, .xml and .zip file directly inside a folder (in name order).
  // A .zip file's DATs are read by `archives`; without it a .zip is refused. A file is read as a
  // stream: of each game only its name and its roms' size, CRC-32, SHA-1 and MD5 are kept. Throws
  // CatalogueError for a file that cannot be read, is no DAT, has a rom whose size or hashes are
  // malformed (a CRC must be 8 hex digits), or does not fit in memory; the text names the file (and
  // the line, for what is in it). Dumps of a DAT that fails may have been added before the failure.
  void AddDat(const std::string& path, const DatArchiveReader& archives = {});
  // A DAT's text; `source` names it in errors.
  void AddDatText(std::string_view xml, const std::string& source);

  std::size_t EntryCount() const { return dumps_.size(); }

  // The decision for an image of `size` bytes with CRC-32 `crc`. `dsGameCode` is the 4-byte game
  // code of a DS image's header (empty for other kinds). Every known dump larger than the image
  // is tried with the paddings real dumps have: 0xFF, 0x00, and, when `dsZeroBlockEnd` is beyond
  // the image's end, 0x00 up to there then 0xFF. The padded CRCs of every candidate size come
  // from `crc` by arithmetic: the image is never read again.
  VerifyOutcome Decide(std::int64_t size, std::uint32_t crc, std::string_view dsGameCode,
                       std::int64_t dsZeroBlockEnd = 0) const;

 private:
  // One known dump. Its title (the DAT's game name, or "NNNN - Title" from the built-in list) lies
  // in titles_: the roms of a game share it, and a DAT of a million games costs no million strings.
  struct Dump {
    std::int64_t size = 0;
    std::uint64_t titleAt = 0;
    std::uint32_t titleLength = 0;
    std::uint32_t crc = 0;
    Sha1Digest sha1{};
    Md5Digest md5{};
    bool hasSha1 = false;
    bool hasMd5 = false;
  };
  // A title's place in titles_.
  struct TitleRef {
    std::uint64_t at = 0;
    std::uint32_t length = 0;
  };

  void AddRelease(std::uint32_t releaseNumber, std::string_view storedTitle,
                  std::string_view serial, std::uint32_t romSize, std::optional<std::uint32_t> crc);
  friend class DatReader;
  friend class DatStream;
  void AddDatFile(const std::string& path, const DatArchiveReader& archives);
  TitleRef AddTitle(std::string_view title);
  // A dump already known (by size and CRC-32) keeps its title and gains only the hashes it lacks.
  void Add(TitleRef title, std::int64_t size, std::uint32_t crc, const DumpHashes& hashes);
  // The dumps by (size, CRC-32) are an open-addressing table (index_) of a power-of-two size, at
  // most half full. A slot holds its dump's CRC-32 (most probes end there) and the dump's
  // position + 1, 0 when the slot is free.
  struct Slot {
    std::uint32_t crc = 0;
    std::uint32_t dump = 0;
  };
  // The slot of the dump of that size and CRC-32, else the free slot where it would go.
  Slot* FreeSlot(std::int64_t size, std::uint32_t crc);
  void SortSizes();
  const Dump* Find(std::int64_t size, std::uint32_t crc) const;
  std::string TitleOf(TitleRef title) const { return titles_.substr(title.at, title.length); }
  std::string TitleOf(const Dump& dump) const {
    return TitleOf(TitleRef{dump.titleAt, dump.titleLength});
  }
  static DumpHashes HashesOf(const Dump& dump);

  std::vector<Dump> dumps_;
  std::string titles_;  // every title, one after another
  std::vector<Slot> index_;
  // Bit k set when a dump's CRC-32 has k as its low 16 bits.
  std::array<std::uint64_t, 1024> crcSeen_{};
  // The sizes of the dumps, each once, ascending (after SortSizes; Add appends unsorted): the
  // candidate full sizes of a cut image are the sizes above its own, each one look-up in index_.
  std::vector<std::int64_t> sizes_;
  // A release's title by its game code ("AMFE", its four bytes as one number); the first release
  // of a code keeps it.
  std::unordered_map<std::uint32_t, TitleRef> releaseByGameCode_;
};

// A DAT fed in pieces as they arrive, e.g. unpacked from an archive: Feed each piece in order,
// then Finish. Throws CatalogueError as RomCatalogue::AddDat does; `source` names the DAT in
// errors. The catalogue is ready for Decide once the stream is destroyed.
class DatStream {
 public:
  DatStream(RomCatalogue& catalogue, std::string source);
  ~DatStream();
  DatStream(const DatStream&) = delete;
  DatStream& operator=(const DatStream&) = delete;

  void Feed(const char* data, std::size_t size);
  void Finish();

 private:
  RomCatalogue& catalogue_;
  std::string source_;
  std::unique_ptr<DatReader> reader_;
};

// The release number with at least four digits and the title: "0042 - Title". Entity references
// of the list's text are decoded.
std::string ReleaseTitle(const NDSRomDBType& release);
// The same from a release number and a title as the list stores it.
std::string ReleaseTitle(std::uint32_t releaseNumber, std::string_view storedTitle);

}  // namespace cw
