/*
 * Turns the DS release list into the rows and texts of a database window. LoadRomDatabase picks
 * the source, an override file or else the built-in zlib data, loads it into a TagText for
 * ReadRomDatabase to walk, and turns exceptions into an error text. Entries keep their strings as
 * stored; entities are decoded later, when RomDbRowTexts builds cells and when RomDbList builds
 * its search keys. RomDbList prepares those keys once, so a filter change only rebuilds the list
 * of shown positions.
 */
#include "core/catalogue/rom_db.h"

#include <zlib.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/base/format_size.h"
#include "core/base/text_util.h"
#include "core/platform/file_io.h"
#include "core/platform/tag_text.h"

namespace cw {
namespace {

// Both the largest input slice given to zlib and the size of the output buffer, which lives on the
// stack.
constexpr std::size_t kInflateBlock = 32 * 1024;

// Frees zlib's internal state only; the z_stream itself is a local of InflateZlib and must not be
// deleted.
struct InflateEnd {
  void operator()(z_stream* s) const { inflateEnd(s); }
};

}  // namespace

std::string InflateZlib(std::string_view z) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::runtime_error("cannot start inflating");
  // Made only after inflateInit succeeded, so inflateEnd runs on an initialised stream at every
  // later exit, throws included.
  const std::unique_ptr<z_stream, InflateEnd> guard(&stream);

  std::string out;
  // A starting capacity, not a limit: 1 MiB of input reserves 8 MiB, the request stops at 1 GiB,
  // and append can grow beyond it.
  out.reserve(std::min<std::size_t>(z.size() * 8, std::size_t{1} << 30));  // text packs ~1:7
  char block[kInflateBlock];
  std::size_t pos = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // Refills only once zlib has used up the previous slice, otherwise unread input would be lost.
    // 70000 bytes go in as 32768, 32768 and 4464.
    if (stream.avail_in == 0 && pos < z.size()) {
      const std::size_t take = std::min(kInflateBlock, z.size() - pos);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data() + pos));
      stream.avail_in = static_cast<uInt>(take);
      pos += take;
    }
    stream.next_out = reinterpret_cast<Bytef*>(block);
    stream.avail_out = sizeof block;
    rc = inflate(&stream, Z_NO_FLUSH);
    // Taken before rc is examined, because the call that reports the stream's end can also deliver
    // its last bytes.
    out.append(block, sizeof block - stream.avail_out);
    if (rc == Z_STREAM_END) break;
    // Z_BUF_ERROR means zlib could make no progress. With all input handed over, the stream is cut
    // short; empty input ends here too. Without this check the loop would never finish.
    if (rc == Z_BUF_ERROR && stream.avail_in == 0 && pos >= z.size()) {
      throw std::runtime_error("unexpected end of compressed data");
    }
    // zlib does not set msg for every failure, so zError supplies a general text for the code.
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
    // The last folder is joined with "or", earlier ones with commas: three give "A, B or C".
    if (i > 0) places += i + 1 == folders.size() ? " or " : ", ";
    places += RomListOverridePath(folders[i]);
  }
  return "This build carries no ROM list. Save the ADVANsCEne DS list as " + places +
         " and open the list again.";
}

namespace {

// A whole decimal number, nothing for anything else.
std::optional<std::uint32_t> NumberItem(std::string_view text) {
  std::uint32_t value = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit, so the end is compared too: "12a"
  // gives nothing, and neither does "4294967296", which overflows 32 bits.
  if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

RomDatabase ReadRomDatabase(TagText& xml) {
  RomDatabase db;
  xml.SetMainNode("configuration");
  // Without a configuration node the label keeps its design caption.
  if (xml.Nodes() >= 1) {
    xml.LoadNode(1);
    db.label = "Rom list by ADVANsCEne ver. " + xml.GetItem("datVersion");
  }
  xml.SetMainNode("game");
  // Sized up front so that node i, counted from 1, fills entries[i - 1] and list order is kept.
  db.entries.resize(xml.Nodes());
  for (std::uint32_t i = 1; i <= xml.Nodes(); ++i) {
    xml.LoadNode(i);
    NDSRomDBType& e = db.entries[i - 1];
    // The cast drops the high bits: 65578 would be stored as 42.
    e.ImageNumber = static_cast<std::uint16_t>(xml.GetItemInt("imageNumber"));
    e.Title = xml.GetItem("title");
    e.RomSize = static_cast<std::uint32_t>(xml.GetItemInt("romSize"));
    e.Publisher = xml.GetItem("publisher");
    e.Genre = xml.GetItem("genre");
    e.Wifi = xml.GetItem("wifi");
    e.DumpDate = xml.GetItem("dumpdate");
    e.ReleaseNumber = static_cast<std::uint32_t>(xml.GetItemInt("releaseNumber"));
    e.Serial = xml.GetItem("serial");
    e.RomCRC = RomCrcOfNode(xml.NodeData());
    // Text that is no number leaves these two unset instead of 0, since 0 is a real region code
    // (EUR).
    e.Location = NumberItem(xml.GetItem("location"));
    e.Languages = NumberItem(xml.GetItem("language"));
    xml.CloseNode();
  }
  db.caption = RomsDbCaption(db.entries.size());
  return db;
}

std::string FindRomListOverride(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    const std::string path = RomListOverridePath(folder);
    // The folder is tested first, so no file is looked for in a folder that does not exist. The
    // first hit wins.
    if (DirectoryExistsQuiet(folder) && FileExists(path)) return path;
  }
  return {};
}

RomDatabase LoadRomDatabase(const std::vector<std::string>& folders, std::string_view embeddedZ) {
  try {
    TagText xml;
    const std::string overridePath = FindRomListOverride(folders);
    bool fromFile = false;
    bool noList = false;
    if (!overridePath.empty()) {
      // An override file takes precedence even when reading it throws: the failure goes to the
      // error text, with no fallback to the built-in list.
      xml.LoadFromFile(overridePath);
      fromFile = true;
    } else if (embeddedZ.empty()) {
      noList = true;
    } else {
      xml.LoadFromStream(InflateZlib(embeddedZ), TextEncoding::Ansi);
    }
    RomDatabase db = ReadRomDatabase(xml);
    // ReadRomDatabase returns a fresh object, so the source flags wait in locals and are set only
    // now.
    db.fromOverrideFile = fromFile;
    db.noListAvailable = noList;
    return db;
  } catch (const std::exception& e) {
    // A new object drops whatever was read before the failure and brings back the empty list and
    // design captions.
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
  // The precision pads with zeros to four digits but cuts nothing: 42 gives "0042", 12345 stays
  // whole.
  std::snprintf(buf, sizeof buf, "%.4u", static_cast<unsigned>(imageNumber));
  return buf;
}

namespace {

// The character an entity body ("amp", "#233", "#xE9") stands for; none for anything else.
std::optional<std::uint32_t> EntityValue(std::string_view body) {
  if (body == "amp") return '&';
  if (body == "lt") return '<';
  if (body == "gt") return '>';
  if (body == "quot") return '"';
  if (body == "apos") return '\'';
  if (body.size() < 2 || body[0] != '#') return std::nullopt;
  const bool hex = body[1] == 'x' || body[1] == 'X';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  // At most 8 digits keep the sum below within 32 bits, even for "FFFFFFFF".
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char ch : digits) {
    // Stays -1 for a character outside the chosen base, so "#x1F" is accepted and "#1F" is not.
    int d = -1;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    if (hex && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    if (hex && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    if (d < 0) return std::nullopt;
    // For "#xE9": 14, then 14 * 16 + 9 = 233.
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
  }
  // No NUL, no surrogate halves, nothing past the last code point.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return value;
}

}  // namespace

std::string DecodeXmlEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(i, amp - i));
    const std::size_t semi = text.find(';', amp + 1);
    // The longest body EntityValue accepts has 10 characters ("#x" and 8 digits), so a semicolon
    // more than 12 past the ampersand cannot end an entity.
    const std::optional<std::uint32_t> value =
        semi == std::string_view::npos || semi - amp > 12
            ? std::nullopt
            : EntityValue(text.substr(amp + 1, semi - amp - 1));
    if (value) {
      AppendUtf8(out, *value);
      // Decoded output is not scanned again: "&amp;lt;" becomes "&lt;", not "<".
      i = semi + 1;
    } else {
      out += '&';
      // Steps past the ampersand alone, so an entity right behind it is still found: "&&lt;"
      // becomes "&<".
      i = amp + 1;
    }
  }
  if (i < text.size()) out.append(text.substr(i));
  return out;
}

std::string RegionText(std::optional<std::uint32_t> location) {
  // The codes the ADVANsCEne list uses, each seen with the matching serial suffix.
  static constexpr std::pair<std::uint32_t, const char*> kRegions[] = {
      {0, "EUR"}, {1, "USA"}, {2, "GER"}, {3, "CHN"},  {4, "ESP"},  {5, "FRA"},
      {6, "ITA"}, {7, "JPN"}, {8, "NED"}, {19, "AUS"}, {22, "KOR"}, {27, "RUS"}};
  // An absent code gives an empty text, unlike code 0. The codes have gaps, hence a search rather
  // than an index; code 9 gives "#9".
  if (!location) return {};
  for (const auto& [code, text] : kRegions) {
    if (code == *location) return text;
  }
  return "#" + std::to_string(*location);
}

std::string LanguagesText(std::optional<std::uint32_t> languages) {
  // The position in this table is the bit number; empty strings hold the places of bits without a
  // name. 16387 sets bits 0, 1 and 14 and gives "fr, en, #16384".
  static constexpr const char* kLanguages[] = {"fr", "en", "zh", "da", "nl", "fi",
                                               "de", "it", "ja", "no", "pl", "pt",
                                               "es", "sv", "",   "",   "ko", "ru"};
  if (!languages) return {};
  std::string text;
  for (std::uint32_t bit = 0; bit < 32; ++bit) {
    const std::uint32_t value = std::uint32_t{1} << bit;
    if ((*languages & value) == 0) continue;
    if (!text.empty()) text += ", ";
    // The size test must come first: the table has 18 places, while bits run up to 31.
    const bool known = bit < std::size(kLanguages) && kLanguages[bit][0] != '\0';
    text += known ? std::string(kLanguages[bit]) : "#" + std::to_string(value);
  }
  return text;
}

std::array<std::string, kRomDbColumns.size()> RomDbRowTexts(const NDSRomDBType& entry) {
  // The order must match kRomDbColumns. A shorter list would still compile and leave the last
  // cells empty.
  return {RomNumberText(entry.ImageNumber),
          DecodeXmlEntities(entry.Title),
          FormatSize(static_cast<std::int64_t>(entry.RomSize)),
          DecodeXmlEntities(entry.Publisher),
          DecodeXmlEntities(entry.Genre),
          DecodeXmlEntities(entry.Wifi),
          DecodeXmlEntities(entry.DumpDate),
          RegionText(entry.Location),
          LanguagesText(entry.Languages)};
}

RomDbList::RomDbList(std::vector<NDSRomDBType> entries) : all_(std::move(entries)) {
  // Three keys per entry in the order title, publisher, genre; SetFilter relies on this layout.
  folded_.reserve(all_.size() * 3);
  for (const NDSRomDBType& e : all_) {
    folded_.push_back(FoldCase(DecodeXmlEntities(e.Title)));
    folded_.push_back(FoldCase(DecodeXmlEntities(e.Publisher)));
    folded_.push_back(FoldCase(DecodeXmlEntities(e.Genre)));
  }
  // Fills shown_ with every entry; it needs folded_ complete, as SetFilter takes pointers into it.
  SetFilter({});
}

void RomDbList::SetFilter(std::string_view filterText) {
  const std::string filter = FoldCase(filterText);
  shown_.clear();
  shown_.reserve(all_.size());
  for (std::size_t i = 0; i < all_.size(); ++i) {
    // Entry 2 has its keys at 6, 7 and 8. Each is searched on its own, so a text running from
    // title into publisher does not match.
    const std::string* f = &folded_[3 * i];
    if (filter.empty() || f[0].find(filter) != std::string::npos ||
        f[1].find(filter) != std::string::npos || f[2].find(filter) != std::string::npos) {
      // Positions in all_, not copies, so Row can look entries up; they ascend, which keeps the
      // list's order.
      shown_.push_back(i);
    }
  }
}

}  // namespace cw
