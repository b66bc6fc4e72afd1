#include "core/catalogue/rom_catalogue.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <system_error>

#include "core/base/crc32.h"
#include "core/base/text_util.h"
#include "core/platform/file_io.h"

namespace cw {
namespace {

// A game code's four bytes as one number, the key of releaseByGameCode_.
std::uint32_t GameCodeKey(std::string_view code) {
  std::uint32_t key = 0;
  for (const char c : code.substr(0, 4)) key = key << 8 | static_cast<unsigned char>(c);
  return key;
}

// The game code of a serial: "NTR-AMFE-USA" -> "AMFE".
std::string_view GameCodeOfSerial(std::string_view serial) {
  const std::size_t first = serial.find('-');
  if (first == std::string_view::npos) return {};
  const std::size_t second = serial.find('-', first + 1);
  const std::string_view code = serial.substr(
      first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
  return code.size() == 4 ? code : std::string_view();
}

bool IsDatFileName(const std::filesystem::path& p) {
  const std::string ext = AsciiLower(p.extension().string());
  return ext == ".dat" || ext == ".xml";
}

bool IsZipName(const std::filesystem::path& p) {
  return AsciiLower(p.extension().string()) == ".zip";
}

// The value of each hex digit (either case), 0xFF for any other byte: a table, as the digits of
// a hash are random and a branch per digit would be guessed wrong half of the time.
constexpr std::array<std::uint8_t, 256> kHexDigits = [] {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = 0xFF;
  for (int i = 0; i < 10; ++i) t[static_cast<std::size_t>('0' + i)] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) {
    t[static_cast<std::size_t>('a' + i)] = t[static_cast<std::size_t>('A' + i)] =
        static_cast<std::uint8_t>(10 + i);
  }
  return t;
}();

// Exactly 2 * N hex digits (either case), as the N bytes they spell.
template <std::size_t N>
bool ParseHex(std::string_view text, std::array<std::uint8_t, N>& out) {
  if (text.size() != 2 * N) return false;
  std::uint8_t bad = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const std::uint8_t high = kHexDigits[static_cast<unsigned char>(text[2 * i])];
    const std::uint8_t low = kHexDigits[static_cast<unsigned char>(text[2 * i + 1])];
    bad |= static_cast<std::uint8_t>(high | low);
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return (bad & 0xF0) == 0;
}

bool ParseCrc(std::string_view text, std::uint32_t& crc) {
  std::array<std::uint8_t, 4> bytes{};
  if (!ParseHex(text, bytes)) return false;
  crc = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
        (std::uint32_t{bytes[2]} << 8) | bytes[3];
  return true;
}

bool ParseSize(std::string_view text, std::int64_t& size) {
  // Digits only: from_chars alone would take a leading '-'.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), size);
  return read.ec == std::errc() && read.ptr == text.data() + text.size();
}

std::string_view Attribute(const XML_Char** attributes, std::string_view name) {
  for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
    if (name == a[0]) return a[1];
  }
  return {};
}

// What a rom element says of its dump, from one pass over its attributes.
struct RomAttributes {
  const XML_Char* size = nullptr;
  const XML_Char* crc = nullptr;
  const XML_Char* sha1 = nullptr;
  const XML_Char* md5 = nullptr;
  bool nodump = false;

  explicit RomAttributes(const XML_Char** attributes) {
    for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
      const XML_Char* name = a[0];
      if (std::strcmp(name, "size") == 0) {
        size = a[1];
      } else if (std::strcmp(name, "crc") == 0) {
        crc = a[1];
      } else if (std::strcmp(name, "sha1") == 0) {
        sha1 = a[1];
      } else if (std::strcmp(name, "md5") == 0) {
        md5 = a[1];
      } else if (std::strcmp(name, "status") == 0) {
        nodump = std::strcmp(a[1], "nodump") == 0;
      }
    }
  }
};

std::string_view View(const XML_Char* text) {
  return text == nullptr ? std::string_view() : std::string_view(text);
}

}  // namespace

// Reads a Logiqx DAT with expat, element by element: nothing of the document is held but the
// parser's current piece of input and the game being read, so a DAT's size bounds neither the
// memory nor, beyond one pass, the time. The handlers run inside expat's C code and must not
// throw: the first failure is kept and the parse stopped.
class DatReader {
 public:
  DatReader(RomCatalogue& catalogue, const std::string& source)
      : catalogue_(catalogue), source_(source), parser_(XML_ParserCreate(nullptr)) {
    if (parser_ == nullptr) throw CatalogueError("Out of memory reading DAT file: " + source_);
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &DatReader::Start, &DatReader::End);
  }
  ~DatReader() { XML_ParserFree(parser_); }
  DatReader(const DatReader&) = delete;
  DatReader& operator=(const DatReader&) = delete;

  // Feeds the next piece of the document; `last` for the final one (which may be empty).
  void Feed(const char* data, std::size_t size, bool last) {
    while (size > 0 || last) {
      const int piece = static_cast<int>(std::min<std::size_t>(size, kPiece));
      const bool final = last && static_cast<std::size_t>(piece) == size;
      if (XML_Parse(parser_, data, piece, final ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) Fail();
      fed_ += piece;
      // Text between tags streams through, but expat holds a tag (or a comment) whole until its
      // end, and scans it again with every piece: one that never ends would take all memory.
      // Some builds of expat tell no position between two calls (-1): then the last element's.
      XML_Index at = XML_GetCurrentByteIndex(parser_);
      if (at < 0) at = lastEvent_;
      if (fed_ - at > kMaxToken) {
        throw CatalogueError("Not a DAT file (a tag of over 16 MiB at line " + Line() +
                             "): " + source_);
      }
      data += piece;
      size -= static_cast<std::size_t>(piece);
      if (final) break;
    }
  }

  // Large enough that a tag is rarely scanned twice.
  static constexpr std::size_t kPiece = 1 << 20;

  // The end of the document: a DAT names its root.
  void Finish() const {
    if (!rootSeen_) throw CatalogueError("Not a DAT file (no <datafile> element): " + source_);
  }

 private:
  [[noreturn]] void Fail() const {
    if (!error_.empty()) throw CatalogueError(error_);
    const XML_Error code = XML_GetErrorCode(parser_);
    if (code == XML_ERROR_NO_MEMORY) {
      throw CatalogueError("Out of memory reading DAT file: " + source_);
    }
    throw CatalogueError("Not a DAT file (no valid XML at line " + Line() + ": " +
                         XML_ErrorString(code) + "): " + source_);
  }

  std::string Line() const { return std::to_string(XML_GetCurrentLineNumber(parser_)); }

  void Stop(std::string error) {
    if (error_.empty()) error_ = std::move(error);
    XML_StopParser(parser_, XML_FALSE);
  }

  static void XMLCALL Start(void* self, const XML_Char* name, const XML_Char** attributes) {
    auto* r = static_cast<DatReader*>(self);
    r->lastEvent_ = std::max<XML_Index>(XML_GetCurrentByteIndex(r->parser_), 0);
    try {
      r->OnStart(name, attributes);
    } catch (const std::bad_alloc&) {
      r->Stop("Out of memory reading DAT file: " + r->source_);
    } catch (const std::exception& e) {
      r->Stop(e.what());
    }
  }

  static void XMLCALL End(void* self, const XML_Char* /*name*/) {
    auto* r = static_cast<DatReader*>(self);
    r->lastEvent_ = std::max<XML_Index>(XML_GetCurrentByteIndex(r->parser_), 0);
    if (--r->depth_ == 1) r->inGame_ = false;
  }

  void OnStart(std::string_view name, const XML_Char** attributes) {
    ++depth_;
    if (depth_ == 1) {
      if (name != "datafile") {
        Stop("Not a DAT file (no <datafile> element): " + source_);
        return;
      }
      rootSeen_ = true;
    } else if (depth_ == 2) {
      // Arcade DATs name their games "machine".
      inGame_ = name == "game" || name == "machine";
      if (inGame_) {
        title_ = Attribute(attributes, "name");
        titleStored_ = false;
      }
    } else if (depth_ == 3 && inGame_ && name == "rom") {
      AddRom(attributes);
    }
  }

  void AddRom(const XML_Char** attributes) {
    const RomAttributes rom(attributes);
    // A dump nobody has (status="nodump") carries no CRC, or an empty one.
    if (rom.crc == nullptr || rom.nodump) return;
    std::int64_t size = 0;
    std::uint32_t crc = 0;
    DumpHashes hashes;
    Sha1Digest sha1{};
    Md5Digest md5{};
    if (!ParseSize(View(rom.size), size) || !ParseCrc(rom.crc, crc) ||
        (rom.sha1 != nullptr && !ParseHex(rom.sha1, sha1)) ||
        (rom.md5 != nullptr && !ParseHex(rom.md5, md5))) {
      Stop("Bad size or crc of a rom of game \"" + title_ + "\" at line " + Line() + ": " +
           source_);
      return;
    }
    if (rom.sha1 != nullptr) hashes.Sha1 = sha1;
    if (rom.md5 != nullptr) hashes.Md5 = md5;
    // The game's title is stored once, with its first rom.
    if (!titleStored_) {
      titleRef_ = catalogue_.AddTitle(title_);
      titleStored_ = true;
    }
    catalogue_.Add(titleRef_, size, crc, hashes);
  }

  RomCatalogue& catalogue_;
  const std::string& source_;
  XML_Parser parser_;
  static constexpr XML_Index kMaxToken = XML_Index{16} << 20;
  std::string error_;
  XML_Index fed_ = 0;
  XML_Index lastEvent_ = 0;  // where the last element's start or end tag began
  int depth_ = 0;
  bool rootSeen_ = false;
  bool inGame_ = false;
  std::string title_;
  bool titleStored_ = false;
  RomCatalogue::TitleRef titleRef_;
};

namespace {

void ReadDatFile(RomCatalogue& catalogue, const std::string& path) {
  // A pipe (a DAT unpacked on the fly) is read as it comes.
  int error = 0;
  const File file = File::TryOpen(path, File::Mode::ReadStream, true, error);
  if (!file.IsOpen()) {
    throw CatalogueError("Cannot read DAT file: " + path + ": " +
                         std::generic_category().message(error));
  }
  DatReader reader(catalogue, path);
  const std::unique_ptr<char[]> buf(new char[DatReader::kPiece]);
  for (;;) {
    std::size_t got = 0;
    try {
      got = file.Read(buf.get(), DatReader::kPiece);
    } catch (const std::system_error& e) {
      throw CatalogueError("Cannot read DAT file: " + path + ": " + e.code().message());
    }
    reader.Feed(buf.get(), got, got == 0);
    if (got == 0) break;
  }
  reader.Finish();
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
  return ReleaseTitle(release.ReleaseNumber, release.Title);
}

std::string ReleaseTitle(std::uint32_t releaseNumber, std::string_view storedTitle) {
  // The number with at least four digits, then the title.
  char number[16];
  const auto made = std::to_chars(number, number + sizeof number, releaseNumber);
  const auto digits = static_cast<std::size_t>(made.ptr - number);
  std::string title(digits < 4 ? 4 - digits : 0, '0');
  title.append(number, digits).append(" - ").append(DecodeXmlEntities(storedTitle));
  return title;
}

void RomCatalogue::AddRelease(std::uint32_t releaseNumber, std::string_view storedTitle,
                              std::string_view serial, std::uint32_t romSize,
                              std::optional<std::uint32_t> crc) {
  const std::string_view code = GameCodeOfSerial(serial);
  const bool dumped = crc && romSize > 0;
  if (code.empty() && !dumped) return;
  const TitleRef title = AddTitle(ReleaseTitle(releaseNumber, storedTitle));
  if (!code.empty()) releaseByGameCode_.emplace(GameCodeKey(code), title);
  if (dumped) Add(title, static_cast<std::int64_t>(romSize), *crc, {});
}

void RomCatalogue::AddBuiltInList(const std::vector<NDSRomDBType>& releases) {
  for (const NDSRomDBType& r : releases) {
    AddRelease(r.ReleaseNumber, r.Title, r.Serial, r.RomSize, r.RomCRC);
  }
  SortSizes();
}

void RomCatalogue::AddBuiltInList(std::span<const BuiltInRelease> releases) {
  for (const BuiltInRelease& r : releases) {
    AddRelease(r.releaseNumber, r.title, r.serial, r.romSize,
               r.hasCrc ? std::optional<std::uint32_t>(r.crc) : std::nullopt);
  }
  SortSizes();
}

void RomCatalogue::AddDat(const std::string& path, const DatArchiveReader& archives) {
  if (DirectoryExistsQuiet(path)) {
    int error = 0;
    const auto names = ListFolder(path, &error);
    if (!names) {
      throw CatalogueError("Cannot read DAT folder: " + path + ": " +
                           std::generic_category().message(error));
    }
    std::vector<std::filesystem::path> files;
    for (const std::string& name : *names) {
      const std::filesystem::path item = std::filesystem::path(path) / name;
      if ((IsDatFileName(item) || IsZipName(item)) && FileExists(item.string())) {
        files.push_back(item);
      }
    }
    if (files.empty()) throw CatalogueError("No .dat or .xml files in folder: " + path);
    std::sort(files.begin(), files.end());
    for (const auto& f : files) AddDatFile(f.string(), archives);
    return;
  }
  AddDatFile(path, archives);
}

void RomCatalogue::AddDatFile(const std::string& path, const DatArchiveReader& archives) {
  try {
    if (!IsZipName(path)) {
      ReadDatFile(*this, path);
    } else if (archives) {
      archives(path, *this);
    } else {
      throw CatalogueError("Cannot read zipped DAT file here: " + path);
    }
  } catch (const std::bad_alloc&) {
    SortSizes();
    throw CatalogueError("Out of memory reading DAT file: " + path);
  } catch (...) {
    SortSizes();
    throw;
  }
  SortSizes();
}

void RomCatalogue::AddDatText(std::string_view xml, const std::string& source) {
  try {
    DatReader reader(*this, source);
    reader.Feed(xml.data(), xml.size(), true);
    reader.Finish();
  } catch (const std::bad_alloc&) {
    SortSizes();
    throw CatalogueError("Out of memory reading DAT file: " + source);
  } catch (...) {
    SortSizes();
    throw;
  }
  SortSizes();
}

DatStream::DatStream(RomCatalogue& catalogue, std::string source)
    : catalogue_(catalogue),
      source_(std::move(source)),
      reader_(std::make_unique<DatReader>(catalogue_, source_)) {}

DatStream::~DatStream() {
  catalogue_.SortSizes();
}

void DatStream::Feed(const char* data, std::size_t size) {
  try {
    if (size > 0) reader_->Feed(data, size, false);
  } catch (const std::bad_alloc&) {
    throw CatalogueError("Out of memory reading DAT file: " + source_);
  }
}

void DatStream::Finish() {
  try {
    reader_->Feed(nullptr, 0, true);
    reader_->Finish();
  } catch (const std::bad_alloc&) {
    throw CatalogueError("Out of memory reading DAT file: " + source_);
  }
}

namespace {

std::size_t SlotOf(std::int64_t size, std::uint32_t crc, std::size_t mask) {
  std::uint64_t h = static_cast<std::uint64_t>(size) * 0x9E3779B97F4A7C15u ^ crc;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9u;
  h ^= h >> 29;
  return static_cast<std::size_t>(h) & mask;
}

}  // namespace

RomCatalogue::TitleRef RomCatalogue::AddTitle(std::string_view title) {
  const TitleRef ref{titles_.size(), static_cast<std::uint32_t>(title.size())};
  titles_.append(title);
  return ref;
}

DumpHashes RomCatalogue::HashesOf(const Dump& dump) {
  DumpHashes hashes;
  if (dump.hasSha1) hashes.Sha1 = dump.sha1;
  if (dump.hasMd5) hashes.Md5 = dump.md5;
  return hashes;
}

void RomCatalogue::Add(TitleRef title, std::int64_t size, std::uint32_t crc,
                       const DumpHashes& hashes) {
  if (2 * (dumps_.size() + 1) > index_.size()) {
    // Twice as many slots, every dump placed anew.
    index_.assign(std::max<std::size_t>(1024, 2 * index_.size()), Slot{});
    for (std::uint32_t d = 0; d < dumps_.size(); ++d)
      *FreeSlot(dumps_[d].size, dumps_[d].crc) = {dumps_[d].crc, d + 1};
  }
  Slot* const slot = FreeSlot(size, crc);
  if (slot->dump != 0) {
    // The first entry names the dump; a later list may still know its stronger hashes.
    Dump& kept = dumps_[slot->dump - 1];
    if (!kept.hasSha1 && hashes.Sha1) kept.sha1 = *hashes.Sha1, kept.hasSha1 = true;
    if (!kept.hasMd5 && hashes.Md5) kept.md5 = *hashes.Md5, kept.hasMd5 = true;
    return;
  }
  if (dumps_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) throw std::bad_alloc();
  Dump dump;
  dump.size = size;
  dump.crc = crc;
  dump.titleAt = title.at;
  dump.titleLength = title.length;
  if (hashes.Sha1) dump.sha1 = *hashes.Sha1, dump.hasSha1 = true;
  if (hashes.Md5) dump.md5 = *hashes.Md5, dump.hasMd5 = true;
  const auto position = static_cast<std::uint32_t>(dumps_.size());
  dumps_.push_back(dump);
  sizes_.push_back(size);
  *slot = {crc, position + 1};
  crcSeen_[(crc & 0xFFFF) >> 6] |= std::uint64_t{1} << (crc & 63);
}

RomCatalogue::Slot* RomCatalogue::FreeSlot(std::int64_t size, std::uint32_t crc) {
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = SlotOf(size, crc, mask);; i = (i + 1) & mask) {
    Slot& slot = index_[i];
    if (slot.dump == 0 || (slot.crc == crc && dumps_[slot.dump - 1].size == size)) return &slot;
  }
}

void RomCatalogue::SortSizes() {
  std::sort(sizes_.begin(), sizes_.end());
  sizes_.erase(std::unique(sizes_.begin(), sizes_.end()), sizes_.end());
  sizes_.shrink_to_fit();
}

const RomCatalogue::Dump* RomCatalogue::Find(std::int64_t size, std::uint32_t crc) const {
  // Most look-ups of a cut image's paddings find nothing: the low bits of the CRC tell most of
  // them without a look into the table.
  if ((crcSeen_[(crc & 0xFFFF) >> 6] & std::uint64_t{1} << (crc & 63)) == 0) return nullptr;
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = SlotOf(size, crc, mask);; i = (i + 1) & mask) {
    const Slot& slot = index_[i];
    if (slot.dump == 0) return nullptr;
    if (slot.crc == crc && dumps_[slot.dump - 1].size == size) return &dumps_[slot.dump - 1];
  }
}

VerifyOutcome RomCatalogue::Decide(std::int64_t size, std::uint32_t crc,
                                   std::string_view dsGameCode, std::int64_t dsZeroBlockEnd) const {
  VerifyOutcome out;
  out.Crc = crc;
  if (const Dump* d = Find(size, crc)) {
    out.State = VerifyState::Verified;
    out.Title = TitleOf(*d);
    out.FullSize = size;
    out.Hashes = HashesOf(*d);
    return out;
  }
  // The paddings tried, each with its CRC so far and the size it has reached. Each larger size,
  // in ascending order, extends a padding's CRC by the gap between the two sizes: one small step
  // per distinct size, whatever the number of dumps. The DS zero block starts at its end.
  struct Padding {
    std::uint8_t fill;
    std::int64_t zeroUntil;
    std::uint32_t crc;
    std::int64_t reached;
  };
  Padding paddings[] = {{0xFF, 0, crc, size}, {0x00, 0, crc, size}, {0xFF, 0, crc, size}};
  std::size_t tried = 2;
  if (dsZeroBlockEnd > size) {
    paddings[2] = {0xFF, dsZeroBlockEnd,
                   Crc32AppendRun(crc, static_cast<std::uint64_t>(dsZeroBlockEnd - size), 0x00),
                   dsZeroBlockEnd};
    tried = 3;
  }
  // One dump at most has a given size and CRC-32, so a look-up per size and padding finds it.
  for (auto next = std::upper_bound(sizes_.begin(), sizes_.end(), size); next != sizes_.end();
       ++next) {
    const std::int64_t groupSize = *next;
    for (std::size_t p = 0; p < tried; ++p) {
      Padding& pad = paddings[p];
      // Below the zero block's end that padding is all zeros, which 0x00 already tries.
      if (groupSize < pad.reached) continue;
      pad.crc =
          Crc32AppendRun(pad.crc, static_cast<std::uint64_t>(groupSize - pad.reached), pad.fill);
      pad.reached = groupSize;
      const Dump* e = Find(groupSize, pad.crc);
      if (e == nullptr) continue;
      out.State = VerifyState::VerifiedTrimmed;
      out.Title = TitleOf(*e);
      out.Crc = e->crc;
      out.FullSize = groupSize;
      out.Fill = pad.fill;
      out.ZeroUntil = pad.zeroUntil;
      out.Hashes = HashesOf(*e);
      return out;
    }
  }
  if (dsGameCode.size() == 4) {
    const auto it = releaseByGameCode_.find(GameCodeKey(dsGameCode));
    if (it != releaseByGameCode_.end()) {
      out.State = VerifyState::Mismatch;
      out.Title = TitleOf(it->second);
    }
  }
  return out;
}

}  // namespace cw
