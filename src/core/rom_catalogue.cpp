/*
 * Recognises ROM images by size and CRC, including images whose padding was cut off. The built-in
 * list and DAT files both end in Add, which keeps one entry per size and CRC and indexes it for
 * exact lookup and for the search by size. Decide tries an exact dump first, then larger dumps the
 * image could be padded to, and last the game code. The middle step needs bySize_ in ascending
 * order, so adding entries has to be followed by SortSizes.
 */
#include "core/rom_catalogue.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/crc32.h"
#include "core/text_util.h"

namespace cw {
namespace {

// The game code of a serial: "NTR-AMFE-USA" -> "AMFE".
std::string_view GameCodeOfSerial(std::string_view serial) {
  const std::size_t first = serial.find('-');
  if (first == std::string_view::npos) return {};
  const std::size_t second = serial.find('-', first + 1);
  // Dashes at 3 and 8 give the four characters from offset 4; with a single dash everything after
  // it is taken. The view points into serial and must not outlive it.
  const std::string_view code = serial.substr(
      first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
  return code.size() == 4 ? code : std::string_view();
}

bool IsDatFileName(const std::filesystem::path& p) {
  const std::string ext = AsciiLower(p.extension().string());
  return ext == ".dat" || ext == ".xml";
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CatalogueError("Cannot read DAT file: " + path + ": " +
                         std::generic_category().message(errno));
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw CatalogueError("Cannot read DAT file: " + path);
  return std::move(text).str();
}

}  // namespace

const char* VerifyStateText(VerifyState state) {
  switch (state) {
    case VerifyState::Verified:
      return "verified";
    case VerifyState::VerifiedTrimmed:
      return "verified-trimmed";
    case VerifyState::Mismatch:
      return "mismatch";
    case VerifyState::Unknown:
      break;
  }
  return "unknown";
}

std::string ReleaseTitle(const NDSRomDBType& release) {
  char number[16];
  // The precision pads to four digits: release 12 becomes "0012", while 12345 keeps all five.
  std::snprintf(number, sizeof number, "%.4u", static_cast<unsigned>(release.ReleaseNumber));
  return std::string(number) + " - " + DecodeXmlEntities(release.Title);
}

void RomCatalogue::AddBuiltInList(const std::vector<NDSRomDBType>& releases) {
  for (const NDSRomDBType& r : releases) {
    const std::string title = ReleaseTitle(r);
    const std::string_view code = GameCodeOfSerial(r.Serial);
    // The code is kept even when the release has no CRC or size, so Decide can still name it for a
    // mismatch.
    if (!code.empty()) releaseByGameCode_.emplace(code, title);
    if (r.RomCRC && r.RomSize > 0) Add({title, static_cast<std::int64_t>(r.RomSize), *r.RomCRC});
  }
  SortSizes();
}

void RomCatalogue::AddDat(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(path, ec)) {
      if (item.is_regular_file(ec) && IsDatFileName(item.path())) files.push_back(item.path());
    }
    if (ec) throw CatalogueError("Cannot read DAT folder: " + path + ": " + ec.message());
    if (files.empty()) throw CatalogueError("No .dat or .xml files in folder: " + path);
    // Directory order is unspecified. Sorting fixes which file's title wins when two list the same
    // size and CRC, as Add keeps the first.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) AddDatText(ReadWholeFile(f.string()), f.string());
    return;
  }
  AddDatText(ReadWholeFile(path), path);
}

void RomCatalogue::AddDatText(std::string_view xml, const std::string& source) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    throw CatalogueError("Not a DAT file (no valid XML at byte " + std::to_string(parsed.offset) +
                         ": " + parsed.description() + "): " + source);
  }
  const pugi::xml_node root = doc.child("datafile");
  if (!root) throw CatalogueError("Not a DAT file (no <datafile> element): " + source);

  for (const pugi::xml_node game : root.children()) {
    // Arcade DATs name their games "machine".
    if (std::string_view(game.name()) != "game" && std::string_view(game.name()) != "machine") {
      continue;
    }
    const std::string title = game.attribute("name").as_string();
    for (const pugi::xml_node rom : game.children("rom")) {
      const std::string_view sizeText = rom.attribute("size").as_string();
      const std::string_view crcText = rom.attribute("crc").as_string();
      // A dump nobody has (status="nodump") carries no CRC.
      if (crcText.empty()) continue;
      std::int64_t size = -1;
      std::uint32_t crc = 0;
      const auto sizeRead =
          std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
      const auto crcRead =
          std::from_chars(crcText.data(), crcText.data() + crcText.size(), crc, 16);
      // Both texts must be used up whole, so "12x" is refused, and so is a missing size, which
      // reads as empty text. from_chars accepts a minus sign for the signed size, hence the test
      // below zero. The length test refuses nine hex digits even when leading zeros would let the
      // value fit.
      if (sizeRead.ec != std::errc() || sizeRead.ptr != sizeText.data() + sizeText.size() ||
          size < 0 || crcRead.ec != std::errc() || crcRead.ptr != crcText.data() + crcText.size() ||
          crcText.size() > 8) {
        throw CatalogueError("Bad size or crc of a rom of game \"" + title + "\" at byte " +
                             std::to_string(rom.offset_debug()) + ": " + source);
      }
      Add({title, size, crc});
    }
  }
  SortSizes();
}

void RomCatalogue::Add(CatalogueEntry entry) {
  // The first entry with a given size and CRC stays; later ones are dropped. Both indexes store
  // the place the entry is about to take in entries_, so they are filled before push_back.
  const DumpKey key{entry.Size, entry.Crc};
  if (byDump_.count(key) != 0) return;
  byDump_.emplace(key, entries_.size());
  bySize_.push_back({entry.Size, entry.Crc, static_cast<std::uint32_t>(entries_.size())});
  entries_.push_back(std::move(entry));
}

void RomCatalogue::SortSizes() {
  // Stable: among dumps of one size the one added first is tried first.
  std::stable_sort(bySize_.begin(), bySize_.end(),
                   [](const SizedDump& a, const SizedDump& b) { return a.size < b.size; });
}

const CatalogueEntry* RomCatalogue::Find(std::int64_t size, std::uint32_t crc) const {
  const auto it = byDump_.find({size, crc});
  return it == byDump_.end() ? nullptr : &entries_[it->second];
}

VerifyOutcome RomCatalogue::Decide(std::int64_t size, std::uint32_t crc,
                                   std::string_view dsGameCode, std::int64_t dsZeroBlockEnd) const {
  VerifyOutcome out;
  out.Crc = crc;
  if (const CatalogueEntry* e = Find(size, crc)) {
    out.State = VerifyState::Verified;
    out.Title = e->Title;
    out.FullSize = size;
    return out;
  }
  // The paddings tried, each with its CRC so far and the size it has reached. Each larger size,
  // in ascending order, extends a padding's CRC by the gap between the two sizes: one small step
  // per distinct size, whatever the number of dumps. The DS zero block starts at its end.
  struct Padding {
    std::uint8_t fill;
    std::int64_t zeroUntil;
    std::uint32_t crc;
    // crc covers the image plus its padding up to this size, so the two must change together.
    std::int64_t reached;
  };
  Padding paddings[] = {{0xFF, 0, crc, size}, {0x00, 0, crc, size}, {0xFF, 0, crc, size}};
  std::size_t tried = 2;
  if (dsZeroBlockEnd > size) {
    // For an image of 1000 bytes and a zero block ending at 1500, this padding starts with 500
    // zeros already in its CRC. A dump of 1200 is then skipped for it, and one of 2000 adds 500
    // bytes of 0xFF.
    paddings[2] = {0xFF, dsZeroBlockEnd,
                   Crc32AppendRun(crc, static_cast<std::uint64_t>(dsZeroBlockEnd - size), 0x00),
                   dsZeroBlockEnd};
    tried = 3;
  }
  // Only larger sizes matter: Find has settled an equal one, and a smaller dump cannot be this
  // image with padding added.
  const auto first =
      std::upper_bound(bySize_.begin(), bySize_.end(), size,
                       [](std::int64_t s, const SizedDump& d) { return s < d.size; });
  for (auto group = first; group != bySize_.end();) {
    const std::int64_t groupSize = group->size;
    auto end = group;
    while (end != bySize_.end() && end->size == groupSize) ++end;
    // The smallest matching size wins, and within one size 0xFF is tried before 0x00.
    for (std::size_t p = 0; p < tried; ++p) {
      Padding& pad = paddings[p];
      // Below the zero block's end that padding is all zeros, which 0x00 already tries.
      if (groupSize < pad.reached) continue;
      // This runs even when no dump matches, since the next size builds on it: an image of 100
      // bytes with dumps of 128 and 256 takes runs of 28 and then 128 bytes.
      pad.crc =
          Crc32AppendRun(pad.crc, static_cast<std::uint64_t>(groupSize - pad.reached), pad.fill);
      pad.reached = groupSize;
      for (auto d = group; d != end; ++d) {
        if (d->crc != pad.crc) continue;
        const CatalogueEntry& e = entries_[d->entry];
        out.State = VerifyState::VerifiedTrimmed;
        out.Title = e.Title;
        out.Crc = e.Crc;
        out.FullSize = groupSize;
        out.Fill = pad.fill;
        out.ZeroUntil = pad.zeroUntil;
        return out;
      }
    }
    group = end;
  }
  // The game code alone gives a title, not a match. Without a hit, out keeps its default state.
  if (dsGameCode.size() == 4) {
    const auto it = releaseByGameCode_.find(std::string(dsGameCode));
    if (it != releaseByGameCode_.end()) {
      out.State = VerifyState::Mismatch;
      out.Title = it->second;
    }
  }
  return out;
}

}  // namespace cw
