#include "core/image/trimmers.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#include "core/base/byte_order.h"
#include "core/base/text_util.h"
#include "core/platform/file_io.h"
#include "core/run/rom_session.h"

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

void LogSizeMismatch(RomSession& s, const RomFile& rom, std::int64_t size, std::uint64_t offset) {
  s.AddLog("ERROR: File size mismatch or previously overtrimmed: " + rom.FileFullPath);
  s.AddLog("Stream Size: " + std::to_string(size));
  s.LogError("TrimOffset: " + std::to_string(offset));
}

void LogIncorrectFile(RomSession& s, const RomFile& rom) {
  s.LogError("ERROR: Incorrect File: " + ExtractFileName(rom.FileFullPath));
}

void LogHomebrewWarning(RomSession& s, const RomFile& rom) {
  s.AddLog(
      "WARNING: File was previously trimmed incorrectly (or rom is homebrew). Proceeding to fix: " +
      rom.FileFullPath);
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
const char* PartBeyond(const std::uint8_t* header, bool dsi, const File& f, std::uint64_t used) {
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

void NdsTrimPoint(RomFile& rom, RomSession& s, const File& f) {
  const std::int64_t size = f.Size();
  const std::string name = ExtractFileName(rom.FileFullPath);
  if (size == 151361 || size == 548673) {
    s.AddLog("WARNING: POSSIBLE BRICKER: " + name);
    s.host().ShowMessage("WARNING: POSSIBLE BRICKER DETECTED!!! CHECK LOG! (" +
                         EscapeControlChars(name) + ")");
  }
  if (size < kMinImageSize) {
    LogIncorrectFile(s, rom);
    return;
  }

  std::uint8_t header[0x214];
  f.ReadZeroFilled(0, header, sizeof header);
  // A DSi-enhanced image is marked by its TWL digest offset or by bit 1 of the unit code (homebrew
  // is often built without digests). Its used size is the furthest of the two digest regions and
  // the header's total used size including the DSi area.
  // The ends are summed in 64 bits: a damaged header must never wrap to a short length.
  const bool dsi = Word(header, 0x1E8) != 0 || (header[0x012] & 0x02) != 0;
  std::uint64_t used = Word(header, 0x080);
  if (dsi) {
    const std::uint64_t ntrEnd = std::uint64_t{Word(header, 0x1E0)} + Word(header, 0x1E4);
    const std::uint64_t twlEnd = std::uint64_t{Word(header, 0x1E8)} + Word(header, 0x1EC);
    used = std::max({ntrEnd, twlEnd, std::uint64_t{Word(header, 0x210)}, used});
  }

  if (dsi) {
    if (s.RunOptions().SkipDSi) {
      s.LogSkip("SKIP: DSi rom, skipping trimming: " + rom.FileFullPath);
      return;
    }
    s.AddLog("WARNING: DSi rom: " + rom.FileFullPath);
  }

  const auto u = static_cast<std::int64_t>(used);
  if (used < (dsi ? kDsiHeaderEnd : kNdsHeaderEnd) || u > size) {
    LogSizeMismatch(s, rom, size, used);
    return;
  }
  // The used size must cover everything the header itself places in the image; a cut before the
  // end of one of them would take code, file tables or the banner with the padding.
  if (const char* part = PartBeyond(header, dsi, f, used)) {
    s.LogError("ERROR: Damaged header, used size ends before its " + std::string(part) + ": " +
               rom.FileFullPath);
    return;
  }
  if (u < size && size < u + kWifiBlock) {
    s.LogError("ERROR: Previous trimming was wrong. Untrimmed source rom needed: " +
               rom.FileFullPath);
    return;
  }
  if (size == u) {
    s.LogSkip("SKIP: File already trimmed (wifi status unknown): " + rom.FileFullPath);
    return;
  }
  if (size % kMiB != 0 && (dsi || size > u + kWifiBlock)) LogHomebrewWarning(s, rom);

  std::uint8_t wifi[kWifiBlock];
  f.ReadZeroFilled(u, wifi, sizeof wifi);
  std::uint16_t sum = 0;
  for (std::uint8_t b : wifi) sum = static_cast<std::uint16_t>(sum + b);
  rom.HasWifi = !(sum == 34680 || sum == 0);

  if (!dsi && size == u + kWifiBlock) {
    if (rom.HasWifi) {
      s.LogSkip("SKIP: File already trimmed (WIFI data found): " + rom.FileFullPath);
      return;
    }
    s.AddLog(
        "WARNING: File was previously trimmed incorrectly (empty wifi block). Proceeding to fix: " +
        rom.FileFullPath);
  }
  std::int64_t result = u;
  if (rom.HasWifi) {
    s.AddLog("INFO: Wifi game: " + rom.FileFullPath);
    ++s.counters().WifiGamesCount;
    s.UpdateLabels();
    result += kWifiBlock;
  }
  if (result > 0xFFFFFFFF) {
    // Lengths are 32-bit; a header pointing past 4 GiB would otherwise wrap to a tiny length.
    LogSizeMismatch(s, rom, size, static_cast<std::uint64_t>(result));
    return;
  }
  rom.TrimSize = static_cast<std::uint32_t>(result);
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

void CtrTrimPoint(RomFile& rom, RomSession& s, const File& f) {
  const std::int64_t size = f.Size();
  if (size < kMinImageSize) {
    LogIncorrectFile(s, rom);
    return;
  }
  std::uint8_t block[0x304];
  f.ReadZeroFilled(0, block, sizeof block);
  if (std::memcmp(block + 0x100, "NCSD", 4) != 0) {
    s.host().ShowMessage(AnsiToUtf8(std::string_view(reinterpret_cast<char*>(block + 0x100), 4)));
    s.LogError("ERROR: Rom format unsupported or corrupted: " + rom.FileFullPath);
    return;
  }
  if (Word(block, 0x200) != 0xFFFFFFFF) {
    if (s.RunOptions().Skip3DSCard12) {
      s.LogSkip("SKIP: Card1/2, skipping trimming: " + rom.FileFullPath);
      return;
    }
    s.AddLog("WARNING: Card1/2 rom detected: " + rom.FileFullPath);
    s.UpdateLabels();
  }
  const std::uint32_t used = Word(block, 0x300);
  if (used < kCtrHeaderEnd || used > size || used < PartitionTableEnd(block)) {
    LogSizeMismatch(s, rom, size, used);
    return;
  }
  if (size == used) {
    s.LogSkip("SKIP: File already trimmed: " + rom.FileFullPath);
    return;
  }
  if (size % kMiB != 0) LogHomebrewWarning(s, rom);
  rom.TrimSize = used;
}

// Thrown out of a calculator when a stop request is seen: the entry is left as it was.
struct CalculatorStopped {};

// Length of the image up to and including its last byte that differs from `filler`, read
// backwards in blocks so that only the filler run is read. A long scan lets events run every
// 100 ms, like a copy, and ends when a stop request is seen there.
std::uint32_t DataEnd(RomSession& s, const File& f, std::uint32_t length, std::uint8_t filler) {
  constexpr std::uint32_t kBlock = 65536;
  std::vector<std::uint8_t> buf(kBlock);
  std::uint32_t end = length;
  auto last = std::chrono::steady_clock::now();
  while (end > 0) {
    if (std::chrono::steady_clock::now() - last >= std::chrono::milliseconds(100)) {
      s.host().ProcessEvents();
      if (s.HaltRequested()) throw CalculatorStopped();
      last = std::chrono::steady_clock::now();
    }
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

void GbaTrimPoint(RomFile& rom, RomSession& s, const File& f) {
  const std::int64_t size = f.Size();
  if (size < kMinImageSize) {
    LogIncorrectFile(s, rom);
    return;
  }
  if (size > 0xFFFFFFFF) {
    s.LogError("ERROR: File too large for a GBA rom: " + rom.FileFullPath);
    return;
  }
  const auto length = static_cast<std::uint32_t>(size);
  std::uint8_t tail[3];
  f.ReadZeroFilled(length - 3, tail, sizeof tail);
  int filler = -1;
  if (tail[0] == 0x00 && tail[1] == 0x00 && tail[2] == 0x00) filler = 0x00;
  if (tail[0] == 0xFF && tail[1] == 0xFF && tail[2] == 0xFF) filler = 0xFF;
  std::uint32_t dataEnd = 0;
  if (filler >= 0) dataEnd = DataEnd(s, f, length, static_cast<std::uint8_t>(filler));

  s.host().ProcessEvents();
  // A stop given now ends this entry too: nothing of it is written.
  if (s.HaltRequested()) return;

  if (filler < 0) {
    s.LogSkip("SKIP: File already trimmed: " + rom.FileFullPath);
    return;
  }
  if (dataEnd <= 1) {
    s.LogError("ERROR: Previous trimming was wrong. Untrimmed source rom needed: " +
               rom.FileFullPath);
    return;
  }
  rom.TrimSize = dataEnd;
}

// Opens the image and runs one calculator; a file that cannot be opened or read is one error.
template <typename Calc>
void WithImage(RomFile& rom, RomSession& s, Calc calc) {
  rom.TrimSize = 0;
  try {
    const File f = File::OpenRead(rom.FileFullPath);
    calc(rom, s, f);
  } catch (const CalculatorStopped&) {
    rom.TrimSize = 0;
  } catch (const std::system_error& e) {
    rom.TrimSize = 0;
    s.LogError(CannotAccessLine(rom.FileFullPath, e));
  }
}

}  // namespace

std::string CannotAccessLine(const std::string& path, const std::system_error& error) {
  return "ERROR: Cannot access file: " + error.code().message() + ":" + ExtractFileName(path);
}

void TrimNDSRom(RomFile& rom, RomSession& session) {
  WithImage(rom, session, NdsTrimPoint);
}
void Trim3DSRom(RomFile& rom, RomSession& session) {
  WithImage(rom, session, CtrTrimPoint);
}
void TrimGBARom(RomFile& rom, RomSession& session) {
  WithImage(rom, session, GbaTrimPoint);
}

}  // namespace cw
