/*
 * Builds the ROM list from XML and keeps a filtered view of it. LoadRomDatabase takes the override
 * file of the first folder that has one, else the embedded data, which InflateZlib expands, and
 * ReadRomDatabase turns the nodes into entries. A failure while loading comes back as text in the
 * result's error field, not as an exception. RomDbList then holds the entries beside lower-cased
 * copies of the searched texts, and SetFilter picks the indices to show.
 */
#include "core/rom_db.h"

#include <zlib.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

#include "core/file_io.h"
#include "core/format_size.h"
#include "core/lib_xml2.h"
#include "core/text_util.h"

namespace cw {
namespace {

constexpr std::size_t kInflateBlock = 32 * 1024;

// Releases zlib's internal state on every way out of InflateZlib, including the throws. The
// z_stream itself is a local variable, so it is not deleted.
struct InflateEnd {
  void operator()(z_stream* s) const { inflateEnd(s); }
};

}  // namespace

std::string InflateZlib(std::string_view z) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::runtime_error("cannot start inflating");
  const std::unique_ptr<z_stream, InflateEnd> guard(&stream);

  std::string out;
  // Only a first guess, capped at 1 GiB: 100 KB of input reserves 800 KB, and out still grows if
  // the text is longer.
  out.reserve(std::min<std::size_t>(z.size() * 8, std::size_t{1} << 30));  // text packs ~1:7
  char block[kInflateBlock];
  std::size_t pos = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // New input is handed over only once the last piece is used up, as replacing next_in earlier
    // would lose the unread bytes. pos counts what was handed over, not what was consumed.
    if (stream.avail_in == 0 && pos < z.size()) {
      const std::size_t take = std::min(kInflateBlock, z.size() - pos);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data() + pos));
      stream.avail_in = static_cast<uInt>(take);
      pos += take;
    }
    stream.next_out = reinterpret_cast<Bytef*>(block);
    stream.avail_out = sizeof block;
    rc = inflate(&stream, Z_NO_FLUSH);
    // avail_out is the room left in the block, so the difference is what this call produced,
    // possibly nothing.
    out.append(block, sizeof block - stream.avail_out);
    if (rc == Z_STREAM_END) break;
    // Z_BUF_ERROR only says that no progress was possible. It is final once all input has been
    // handed over, which is also how empty input ends; otherwise the loop goes on.
    if (rc == Z_BUF_ERROR && stream.avail_in == 0 && pos >= z.size()) {
      throw std::runtime_error("unexpected end of compressed data");
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      throw std::runtime_error(stream.msg != nullptr ? stream.msg : zError(rc));
    }
  }
  return out;
}

std::string RomListOverridePath(const std::string& programFolder) {
  return IncludeTrailingPathDelimiter(programFolder) + kRomListFileName;
}

std::string RomsDbCaption(std::size_t count) {
  return "RomsDB: " + std::to_string(count) + " roms.";
}

std::string RomListMissingText(const std::string& programFolder) {
  return "This build carries no ROM list. Save the ADVANsCEne DS list as " +
         RomListOverridePath(programFolder) + " and open the list again.";
}

std::string RomListMissingText(const std::vector<std::string>& folders) {
  if (folders.size() == 1) return RomListMissingText(folders.front());
  std::string places;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // Three folders read as "A, B or C": the last one gets " or ", the ones between a comma.
    if (i > 0) places += i + 1 == folders.size() ? " or " : ", ";
    places += RomListOverridePath(folders[i]);
  }
  return "This build carries no ROM list. Save the ADVANsCEne DS list as " + places +
         " and open the list again.";
}

RomDatabase ReadRomDatabase(TLibXML2& xml) {
  RomDatabase db;
  xml.SetMainNode("configuration");
  if (xml.Nodes() >= 1) {
    xml.LoadNode(1);
    db.label = "Rom list by ADVANsCEne ver. " + xml.GetItem("datVersion");
  }
  xml.SetMainNode("game");
  db.entries.resize(xml.Nodes());
  for (std::uint32_t i = 1; i <= xml.Nodes(); ++i) {
    xml.LoadNode(i);
    // Nodes count from 1 and entries from 0, so node 1 fills entry 0.
    NDSRomDBType& e = db.entries[i - 1];
    e.ImageNumber = static_cast<std::uint16_t>(xml.GetItemInt("imageNumber"));
    e.Title = xml.GetItem("title");
    e.RomSize = static_cast<std::uint32_t>(xml.GetItemInt("romSize"));
    e.Publisher = xml.GetItem("publisher");
    e.Genre = xml.GetItem("genre");
    e.Wifi = xml.GetItem("wifi");
    e.DumpDate = xml.GetItem("dumpdate");
    xml.CloseNode();
  }
  db.caption = RomsDbCaption(db.entries.size());
  return db;
}

RomDatabase LoadRomDatabase(const std::vector<std::string>& folders, std::string_view embeddedZ) {
  try {
    TLibXML2 xml;
    std::string overridePath;
    for (const std::string& folder : folders) {
      const std::string path = RomListOverridePath(folder);
      if (DirectoryExistsQuiet(folder) && FileExists(path)) {
        overridePath = path;
        break;
      }
    }
    bool fromFile = false;
    bool noList = false;
    if (!overridePath.empty()) {
      // An override that exists but cannot be read ends in the error result; the embedded list is
      // not tried in its place.
      xml.LoadFromFile(overridePath);
      fromFile = true;
    } else if (embeddedZ.empty()) {
      noList = true;
    } else {
      xml.LoadFromStream(InflateZlib(embeddedZ), TextEncoding::Ansi);
    }
    RomDatabase db = ReadRomDatabase(xml);
    db.fromOverrideFile = fromFile;
    db.noListAvailable = noList;
    return db;
  } catch (const std::exception& e) {
    // A fresh object, so that no half-read entries come back with the error.
    RomDatabase failed;
    failed.error = e.what();
    return failed;
  } catch (...) {
    RomDatabase failed;
    failed.error = "The ROM list could not be read";
    return failed;
  }
}

RomDatabase LoadRomDatabase(const std::vector<std::string>& folders) {
  return LoadRomDatabase(folders, EmbeddedRomListZ());
}

RomDatabase LoadRomDatabase(const std::string& programFolder, std::string_view embeddedZ) {
  return LoadRomDatabase(std::vector<std::string>{programFolder}, embeddedZ);
}

RomDatabase LoadRomDatabase(const std::string& programFolder) {
  return LoadRomDatabase(programFolder, EmbeddedRomListZ());
}

std::string RomNumberText(std::uint16_t imageNumber) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.4u", static_cast<unsigned>(imageNumber));
  return buf;
}

std::array<std::string, 7> RomDbRowTexts(const NDSRomDBType& entry) {
  return {RomNumberText(entry.ImageNumber),
          entry.Title,
          FormatSize(static_cast<std::int64_t>(entry.RomSize)),
          entry.Publisher,
          entry.Genre,
          entry.Wifi,
          entry.DumpDate};
}

RomDbList::RomDbList(std::vector<NDSRomDBType> entries) : all_(std::move(entries)) {
  folded_.reserve(all_.size() * 3);
  for (const NDSRomDBType& e : all_) {
    // Three texts per entry in a fixed order, which SetFilter relies on: those of entry 2 are at
    // 6, 7 and 8.
    folded_.push_back(AsciiLower(e.Title));
    folded_.push_back(AsciiLower(e.Publisher));
    folded_.push_back(AsciiLower(e.Genre));
  }
  SetFilter({});
}

void RomDbList::SetFilter(std::string_view filterText) {
  const std::string filter = AsciiLower(filterText);
  // shown_ holds indices into all_ in ascending order, so filtering keeps the list's order. An
  // empty filter shows every entry.
  shown_.clear();
  shown_.reserve(all_.size());
  for (std::size_t i = 0; i < all_.size(); ++i) {
    const std::string* f = &folded_[3 * i];
    if (filter.empty() || f[0].find(filter) != std::string::npos ||
        f[1].find(filter) != std::string::npos || f[2].find(filter) != std::string::npos) {
      shown_.push_back(i);
    }
  }
}

}  // namespace cw
