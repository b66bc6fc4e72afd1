#include "core/image/trim_point.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "core/base/byte_order.h"
#include "core/base/text_util.h"
#include "core/platform/file_io.h"

namespace cw {
namespace {

constexpr std::int64_t kMinImageSize = 512;
constexpr std::int64_t kMiB = 1048576;
constexpr std::int64_t kWifiBlock = 136;
// The headers a used size can never end inside: the DS cartridge header, the DSi extended header,
// and the 3DS NCSD header with its card info. A damaged size there would cut the header itself.
constexpr std::uint64_t kNdsHeaderEnd = 0x200;
constexpr std::uint64_t kDsiHeaderEnd = 0x1000;
constexpr std::uint64_t kCtrHeaderEnd = 0x1000;

std::uint32_t Word(const std::uint8_t* b, std::size_t off) {
  return LoadLe32(b + off);
}

TrimDecision Decided(TrimDecision d, TrimKind kind, TrimReason reason = TrimReason::None) {
  d.Kind = kind;
  d.Reason = reason;
  return d;
}

TrimDecision SizeMismatch(TrimDecision d, std::int64_t size, std::uint64_t offset) {
  d.ImageSize = size;
  d.Offset = offset;
  return Decided(std::move(d), TrimKind::Error, TrimReason::SizeMismatch);
}

TrimDecision CutTo(TrimDecision d, std::uint32_t length) {
  d.NewSize = length;
  return Decided(std::move(d), TrimKind::Cut);
}

// The banner's length by its version word: 1 has the six titles, 2 adds Chinese, 3 Korean, 0x103
// the DSi's animated icon. Any other word is taken as the shortest.
std::uint64_t BannerLength(std::uint16_t version) {
  switch (version) {
    case 0x0002:
      return 0x940;
    case 0x0003:
      return 0xA40;
    case 0x0103:
      return 0x23C0;
    default:
      return 0x840;
  }
}

// The name of the first part the header places (by offset and length) beyond `used`, or null.
// Parts of length 0 are absent. Ends are summed in 64 bits: the words may be anything.
const char* PartBeyond(const std::uint8_t* header, bool dsi, const ByteSource& f,
                       std::uint64_t used) {
  struct Place {
    const char* name;
    std::size_t offsetWord, lengthWord;
    bool dsiOnly;
  };
  static constexpr Place kPlaces[] = {
      {"ARM9 binary", 0x020, 0x02C, false},        {"ARM7 binary", 0x030, 0x03C, false},
      {"file name table", 0x040, 0x044, false},    {"FAT", 0x048, 0x04C, false},
      {"ARM9 overlay table", 0x050, 0x054, false}, {"ARM7 overlay table", 0x058, 0x05C, false},
      {"ARM9i binary", 0x1C0, 0x1CC, true},        {"ARM7i binary", 0x1D0, 0x1DC, true},
  };
  for (const Place& p : kPlaces) {
    if (p.dsiOnly && !dsi) continue;
    const std::uint32_t length = Word(header, p.lengthWord);
    if (length == 0) continue;
    const std::uint64_t end = std::uint64_t{Word(header, p.offsetWord)} + length;
    if (end > used) return p.name;
  }
  if (const std::uint32_t banner = Word(header, 0x068); banner != 0) {
    std::uint8_t version[2];
    f.ReadZeroFilled(banner, version, sizeof version);
    const std::uint64_t end = std::uint64_t{banner} + BannerLength(LoadLe16(version));
    if (end > used) return "banner";
  }
  return nullptr;
}

// The DS calculator's used size: the header's, or for a DSi-enhanced image the furthest of the
// two digest regions and the header's total used size including the DSi area.
std::uint64_t NdsUsedSize(const std::uint8_t* header, bool dsi) {
  // The ends are summed in 64 bits: a damaged header must never wrap to a short length.
  std::uint64_t used = Word(header, 0x080);
  if (dsi) {
    const std::uint64_t ntrEnd = std::uint64_t{Word(header, 0x1E0)} + Word(header, 0x1E4);
    const std::uint64_t twlEnd = std::uint64_t{Word(header, 0x1E8)} + Word(header, 0x1EC);
    used = std::max({ntrEnd, twlEnd, std::uint64_t{Word(header, 0x210)}, used});
  }
  return used;
}

void NdsTrimPoint(const ByteSource& f, const TrimOptions& options, TrimDecision& d) {
  const std::int64_t size = f.Size();
  if (size == 151361 || size == 548673) d.Notes.push_back(TrimNote::PossibleBricker);
  if (size < kMinImageSize) {
    d = Decided(std::move(d), TrimKind::Error, TrimReason::IncorrectFile);
    return;
  }

  std::uint8_t header[0x214];
  f.ReadZeroFilled(0, header, sizeof header);
  // A DSi-enhanced image is marked by its TWL digest offset or by bit 1 of the unit code (homebrew
  // is often built without digests).
  const bool dsi = Word(header, 0x1E8) != 0 || (header[0x012] & 0x02) != 0;
  const std::uint64_t used = NdsUsedSize(header, dsi);
  if (dsi) {
    if (options.SkipDSi) {
      d = Decided(std::move(d), TrimKind::Skip, TrimReason::DsiRom);
      return;
    }
    d.Notes.push_back(TrimNote::DsiRom);
  }

  const auto u = static_cast<std::int64_t>(used);
  if (used < (dsi ? kDsiHeaderEnd : kNdsHeaderEnd) || u > size) {
    d = SizeMismatch(std::move(d), size, used);
    return;
  }
  // The used size must cover everything the header itself places in the image; a cut before the
  // end of one of them would take code, file tables or the banner with the padding.
  if (const char* part = PartBeyond(header, dsi, f, used)) {
    d.Detail = part;
    d = Decided(std::move(d), TrimKind::Error, TrimReason::DamagedHeader);
    return;
  }
  if (u < size && size < u + kWifiBlock) {
    d = Decided(std::move(d), TrimKind::Error, TrimReason::PreviousTrimWrong);
    return;
  }
  if (size == u) {
    d = Decided(std::move(d), TrimKind::AlreadyTrimmed, TrimReason::WifiStatusUnknown);
    return;
  }
  if (size % kMiB != 0 && (dsi || size > u + kWifiBlock)) {
    d.Notes.push_back(TrimNote::HomebrewOrRetrimmed);
  }

  std::uint8_t wifi[kWifiBlock];
  f.ReadZeroFilled(u, wifi, sizeof wifi);
  std::uint16_t sum = 0;
  for (std::uint8_t b : wifi) sum = static_cast<std::uint16_t>(sum + b);
  d.HasWifi = !(sum == 34680 || sum == 0);

  if (!dsi && size == u + kWifiBlock) {
    if (d.HasWifi) {
      d = Decided(std::move(d), TrimKind::AlreadyTrimmed, TrimReason::WifiDataFound);
      return;
    }
    d.Notes.push_back(TrimNote::EmptyWifiBlock);
  }
  std::int64_t result = u;
  if (d.HasWifi) {
    d.Notes.push_back(TrimNote::WifiGame);
    result += kWifiBlock;
  }
  if (result > 0xFFFFFFFF) {
    // Lengths are 32-bit; a header pointing past 4 GiB would otherwise wrap to a tiny length.
    d = SizeMismatch(std::move(d), size, static_cast<std::uint64_t>(result));
    return;
  }
  d = CutTo(std::move(d), static_cast<std::uint32_t>(result));
}

// The end of the last partition in the NCSD partition table at 0x120 (eight offset and length
// pairs in media units of 0x200 << byte 0x18E), 0 when the table is empty.
std::uint64_t PartitionTableEnd(const std::uint8_t* block) {
  const unsigned shift = block[0x18E];
  std::uint64_t end = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint32_t length = Word(block, 0x124 + 8 * i);
    if (length == 0) continue;  // an unused slot
    const std::uint64_t units = std::uint64_t{Word(block, 0x120 + 8 * i)} + length;
    // A shift this large names no real card; any partition then lies beyond every file.
    const std::uint64_t partEnd =
        shift > 22 ? (units != 0 ? UINT64_MAX : 0) : (units << (9 + shift));
    end = std::max(end, partEnd);
  }
  return end;
}

void CtrTrimPoint(const ByteSource& f, const TrimOptions& options, TrimDecision& d) {
  const std::int64_t size = f.Size();
  if (size < kMinImageSize) {
    d = Decided(std::move(d), TrimKind::Error, TrimReason::IncorrectFile);
    return;
  }
  std::uint8_t block[0x304];
  f.ReadZeroFilled(0, block, sizeof block);
  if (std::memcmp(block + 0x100, "NCSD", 4) != 0) {
    d.Detail = AnsiToUtf8(std::string_view(reinterpret_cast<char*>(block + 0x100), 4));
    d = Decided(std::move(d), TrimKind::Error, TrimReason::UnsupportedFormat);
    return;
  }
  if (Word(block, 0x200) != 0xFFFFFFFF) {
    if (options.Skip3DSCard12) {
      d = Decided(std::move(d), TrimKind::Skip, TrimReason::Card12);
      return;
    }
    d.Notes.push_back(TrimNote::Card12);
  }
  const std::uint32_t used = Word(block, 0x300);
  if (used < kCtrHeaderEnd || used > size || used < PartitionTableEnd(block)) {
    d = SizeMismatch(std::move(d), size, used);
    return;
  }
  if (size == used) {
    d = Decided(std::move(d), TrimKind::AlreadyTrimmed);
    return;
  }
  if (size % kMiB != 0) d.Notes.push_back(TrimNote::HomebrewOrRetrimmed);
  d = CutTo(std::move(d), used);
}

// Thrown out of the scan when the check says stop.
struct CalculatorStopped {};

// Length of the image up to and including its last byte that differs from `filler`, read
// backwards in blocks so that only the filler run is read. The check is asked before each block.
std::uint32_t DataEnd(const ByteSource& f, std::uint32_t length, std::uint8_t filler,
                      const ScanCheck& check) {
  constexpr std::uint32_t kBlock = 65536;
  std::vector<std::uint8_t> buf(kBlock);
  std::uint32_t end = length;
  while (end > 0) {
    if (check && !check(false)) throw CalculatorStopped();
    const std::uint32_t n = std::min(kBlock, end);
    const std::uint32_t start = end - n;
    if (f.ReadAt(start, buf.data(), n) != n) ThrowErrno(EIO);  // the file shrank meanwhile
    for (std::uint32_t i = n; i > 0; --i) {
      if (buf[i - 1] != filler) return start + i;
    }
    end = start;
  }
  return 0;
}

void GbaTrimPoint(const ByteSource& f, const ScanCheck& check, TrimDecision& d) {
  const std::int64_t size = f.Size();
  if (size < kMinImageSize) {
    d = Decided(std::move(d), TrimKind::Error, TrimReason::IncorrectFile);
    return;
  }
  if (size > 0xFFFFFFFF) {
    d = Decided(std::move(d), TrimKind::Error, TrimReason::TooLargeForGba);
    return;
  }
  const auto length = static_cast<std::uint32_t>(size);
  std::uint8_t tail[3];
  f.ReadZeroFilled(length - 3, tail, sizeof tail);
  int filler = -1;
  if (tail[0] == 0x00 && tail[1] == 0x00 && tail[2] == 0x00) filler = 0x00;
  if (tail[0] == 0xFF && tail[1] == 0xFF && tail[2] == 0xFF) filler = 0xFF;
  std::uint32_t dataEnd = 0;
  if (filler >= 0) dataEnd = DataEnd(f, length, static_cast<std::uint8_t>(filler), check);
  // A stop given once the scan is over ends this image too: nothing of it is written.
  if (check && !check(true)) throw CalculatorStopped();

  if (filler < 0) {
    d = Decided(std::move(d), TrimKind::AlreadyTrimmed);
    return;
  }
  if (dataEnd <= 1) {
    d = Decided(std::move(d), TrimKind::Error, TrimReason::PreviousTrimWrong);
    return;
  }
  d = CutTo(std::move(d), dataEnd);
}

// Runs one calculator; a read that fails is an error, a stop a stop, each with the notes found
// before it.
template <typename Calc>
TrimDecision Guarded(Calc calc) {
  TrimDecision d;
  try {
    calc(d);
  } catch (const CalculatorStopped&) {
    d.NewSize = 0;
    d = Decided(std::move(d), TrimKind::Stopped);
  } catch (const std::system_error& e) {
    d.NewSize = 0;
    d.Detail = e.code().message();
    d = Decided(std::move(d), TrimKind::Error, TrimReason::CannotRead);
  }
  return d;
}

}  // namespace

TrimDecision DecideNdsTrim(const ByteSource& image, const TrimOptions& options) {
  return Guarded([&](TrimDecision& d) { NdsTrimPoint(image, options, d); });
}

TrimDecision Decide3dsTrim(const ByteSource& image, const TrimOptions& options) {
  return Guarded([&](TrimDecision& d) { CtrTrimPoint(image, options, d); });
}

TrimDecision DecideGbaTrim(const ByteSource& image, const ScanCheck& check) {
  return Guarded([&](TrimDecision& d) { GbaTrimPoint(image, check, d); });
}

TrimDecision DecideTrimPoint(RomTypes type, const ByteSource& image, const TrimOptions& options,
                             const ScanCheck& check) {
  switch (type) {
    case RomTypes::romNDS:
      return DecideNdsTrim(image, options);
    case RomTypes::rom3DS:
      return Decide3dsTrim(image, options);
    case RomTypes::romGBA:
      return DecideGbaTrim(image, check);
    case RomTypes::romNone:
      break;
  }
  TrimDecision d;
  d.Reason = TrimReason::IncorrectFile;
  return d;
}

}  // namespace cw
