#pragma once

// Synthetic full-size dumps of every system, their trimmed copies and a Logiqx DAT that lists
// them, with CRCs computed here with zlib (independently of the program's own CRC code).

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/catalogue/rom_db.h"
#include "core/image/image_digest.h"
#include "utf8_path.h"

namespace cw::test {

using Dump = std::vector<std::uint8_t>;

inline void PutLe32(Dump& d, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// `size` bytes: pseudo-random data up to `used` (never ending in the fill), then `fill`.
inline Dump DataThenFill(std::size_t size, std::size_t used, std::uint8_t fill,
                         std::uint32_t seed = 7) {
  Dump d(size, fill);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < used; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    d[i] = static_cast<std::uint8_t>(x);
  }
  d[used - 1] = 0x5A;  // the data's last byte is no filler
  return d;
}

// A DS dump of 128 KiB << `capacity` bytes with game code `code`, its header stating `used`.
inline Dump DsDump(const char* code, unsigned capacity, std::size_t used, std::uint8_t fill,
                   std::uint32_t seed = 1) {
  Dump d = DataThenFill(std::size_t{128 * 1024} << capacity, used, fill, seed);
  std::memset(d.data(), 0, 0x200);
  std::memcpy(d.data(), "TESTGAME", 8);
  std::memcpy(d.data() + 0x0C, code, 4);
  d[0x14] = static_cast<std::uint8_t>(capacity);
  PutLe32(d, 0x80, static_cast<std::uint32_t>(used));
  return d;
}

// A DS dump padded as cartridges are dumped: after the used size a block of 136 zero bytes, then
// 0xFF.
inline Dump DsDumpWithZeroBlock(const char* code, unsigned capacity, std::size_t used,
                                std::uint32_t seed = 4) {
  Dump d = DsDump(code, capacity, used, 0xFF, seed);
  std::fill(d.begin() + static_cast<std::ptrdiff_t>(used),
            d.begin() + static_cast<std::ptrdiff_t>(used + 136), std::uint8_t{0});
  return d;
}

// A 3DS dump of `size` bytes (NCSD, media unit 512) whose used data ends at `used`.
inline Dump CtrDump(std::size_t size, std::size_t used, std::uint32_t seed = 3) {
  Dump d = DataThenFill(size, used, 0xFF, seed);
  std::memset(d.data() + 0x100, 0, 0x100);
  std::memcpy(d.data() + 0x100, "NCSD", 4);
  PutLe32(d, 0x104, static_cast<std::uint32_t>(size / 512));
  PutLe32(d, 0x200, 0xFFFFFFFF);
  PutLe32(d, 0x300, static_cast<std::uint32_t>(used));
  return d;
}

inline std::uint32_t ZlibCrc(const Dump& d, std::size_t length) {
  return static_cast<std::uint32_t>(crc32_z(0, d.data(), length));
}
inline std::uint32_t ZlibCrc(const Dump& d) {
  return ZlibCrc(d, d.size());
}

// What one read of the image would give.
inline ImageDigest DigestOf(const Dump& d) {
  ImageDigest digest;
  digest.Size = static_cast<std::int64_t>(d.size());
  digest.Crc = ZlibCrc(d);
  std::memcpy(digest.Head.data(), d.data(), std::min(d.size(), digest.Head.size()));
  return digest;
}

// A release of the built-in DS list whose full-size dump is `full`.
inline NDSRomDBType ListedRelease(std::uint32_t number, const std::string& title, const Dump& full,
                                  const std::string& serial) {
  NDSRomDBType r;
  r.ReleaseNumber = number;
  r.Title = title;
  r.RomSize = static_cast<std::uint32_t>(full.size());
  r.Serial = serial;
  r.RomCRC = ZlibCrc(full);
  return r;
}

inline Dump Sliced(const Dump& d, std::size_t length) {
  return Dump(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(length));
}

// A Logiqx DAT entry.
struct DatGame {
  std::string name;  // as written into the file (entities allowed)
  std::string romName;
  const Dump* dump;
};

inline std::string Hex8(std::uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

// As the program prints a CRC.
inline std::string HexUpper(std::uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

inline std::string LogiqxDat(const std::vector<DatGame>& games) {
  std::string x =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
      "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
      "<datafile>\n\t<header>\n\t\t<name>Test set</name>\n\t</header>\n";
  for (const DatGame& g : games) {
    x += "\t<game name=\"" + g.name + "\">\n\t\t<description>" + g.name + "</description>\n";
    x += "\t\t<rom name=\"" + g.romName + "\" size=\"" + std::to_string(g.dump->size()) +
         "\" crc=\"" + Hex8(ZlibCrc(*g.dump)) + "\"/>\n\t</game>\n";
  }
  return x + "</datafile>\n";
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(Utf8Path(path), std::ios::binary | std::ios::trunc) << text;
}

}  // namespace cw::test
