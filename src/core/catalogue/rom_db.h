#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/tag_rules.h"

namespace cw {

class TagText;

// One release of the ADVANsCEne DS list.
struct NDSRomDBType {
  std::uint16_t ImageNumber = 0;  // low 16 bits of "imageNumber"
  std::string Title;
  std::uint32_t RomSize = 0;  // bytes
  std::string Publisher;
  std::string Genre;
  std::string Wifi;      // as stored: "Yes", "No", "yes"
  std::string DumpDate;  // as stored, year-month-day
  // What verifying an image needs: the release number, the serial ("NTR-AMFE-USA") and the
  // CRC-32 of the full-size dump, when the list gives one.
  std::uint32_t ReleaseNumber = 0;
  std::string Serial;
  std::optional<std::uint32_t> RomCRC;
  // The list's region code ("location") and its bit set of languages, when given.
  std::optional<std::uint32_t> Location;
  std::optional<std::uint32_t> Languages;

  bool operator==(const NDSRomDBType&) const = default;
};

// The file beside the program that replaces the built-in list.
inline constexpr char kRomListFileName[] = "ADVANsCEne_NDScrc.xml";
// The database window's captions before a list is loaded.
inline constexpr char kRomsDbDesignCaption[] = "RomsDB";
inline constexpr char kRomListLabelDesignCaption[] = "Rom list by ADVANsCEne ver. 1940";

// What opening the database window loads.
struct RomDatabase {
  std::vector<NDSRomDBType> entries;               // every release, in list order
  std::string caption = kRomsDbDesignCaption;      // the window's caption
  std::string label = kRomListLabelDesignCaption;  // the caption beside the filter
  // Set when the list could not be read (damaged built-in data, an unreadable override file):
  // the text for an error box. The window then opens empty with its design captions.
  std::string error;
  bool fromOverrideFile = false;  // the list came from the file beside the program
  // No file beside the program and this build carries no list: the window shows
  // RomListMissingText so the user knows where to put one.
  bool noListAvailable = false;
};

// The built-in list as a zlib stream; empty in a build made without the list.
std::string_view EmbeddedRomListZ();

// What a verify takes of one release of the built-in list, worked out from the list when the
// program was built: the values ReadRomDatabase reads.
struct BuiltInRelease {
  std::uint32_t releaseNumber;
  std::uint32_t romSize;
  bool hasCrc;
  std::uint32_t crc;
  const char* title;  // as stored, entities not decoded
  const char* serial;
};
// The built-in list's releases in list order (none in a build made without the list); nothing
// when the build could not work them out (a list that is not plain ASCII): the list is then read.
std::optional<std::span<const BuiltInRelease>> BuiltInReleases();

// Inflates a zlib stream (32 KiB at a time). Throws std::runtime_error with zlib's message when
// the data is damaged or ends early.
std::string InflateZlib(std::string_view z);

// The path of the override file in the program's folder.
std::string RomListOverridePath(const std::string& programFolder);

// The override file in the first of `folders` that holds one; empty when none does.
std::string FindRomListOverride(const std::vector<std::string>& folders);

// Loads the list as the database window does when it opens: the override file in the first of
// `folders` that holds one (DataSearchFolders gives them), else the built-in list. Never throws;
// failures are in `error`.
RomDatabase LoadRomDatabase(const std::vector<std::string>& folders);
// The same with the given compressed data standing in for the built-in list.
RomDatabase LoadRomDatabase(const std::vector<std::string>& folders, std::string_view embeddedZ);
// The same with the program's folder as the only place to look.
RomDatabase LoadRomDatabase(const std::string& programFolder);
RomDatabase LoadRomDatabase(const std::string& programFolder, std::string_view embeddedZ);

// Reads the configuration's datVersion and every game from a loaded document into captions and
// entries.
RomDatabase ReadRomDatabase(TagText& xml);

// "RomsDB: <count> roms."
std::string RomsDbCaption(std::size_t count);
// What the window says when there is no list at all.
std::string RomListMissingText(const std::string& programFolder);
// The same naming every folder the list is looked up in.
std::string RomListMissingText(const std::vector<std::string>& folders);

// The database table's columns, left to right, with their widths in pixels ("Rom #" has the
// classic list control's default width, which leaves room for all seven in the window).
struct RomDbColumn {
  const char* title;
  int width;
};
inline constexpr std::array<RomDbColumn, 9> kRomDbColumns = {{{"Rom #", 50},
                                                              {"Title", 280},
                                                              {"Size", 65},
                                                              {"Publisher", 125},
                                                              {"Genre", 125},
                                                              {"Wifi", 35},
                                                              {"Date", 80},
                                                              {"Region", 55},
                                                              {"Languages", 120}}};

// The region of a "location" code ("EUR", "USA", "JPN", ...); "#" and the number for a code this
// program does not know, empty without one.
std::string RegionText(std::optional<std::uint32_t> location);
// The languages of a "language" bit set as ISO 639-1 codes ("en, fr, de"); a bit this program
// does not know shows as "#" and its value.
std::string LanguagesText(std::optional<std::uint32_t> languages);

// The image number with at least four digits: 0042, 7589, 12345.
std::string RomNumberText(std::uint16_t imageNumber);
// Stored text with the XML entities written out: "&amp;" becomes "&", "&#233;" "é"; an
// unknown or broken entity stays as it is.
std::string DecodeXmlEntities(std::string_view text);

// The cell texts of a row, entities decoded.
std::array<std::string, kRomDbColumns.size()> RomDbRowTexts(const NDSRomDBType& entry);

// The window's list: every entry, and the rows shown under the current filter.
class RomDbList {
 public:
  RomDbList() = default;
  // All entries are shown.
  explicit RomDbList(std::vector<NDSRomDBType> entries);

  // Shows the entries whose title, publisher or genre, as shown (entities decoded), contains the
  // text, letter case ignored in every script (FoldCase; nothing is trimmed); an empty text shows
  // every entry. The order stays the list's.
  void SetFilter(std::string_view filterText);

  std::size_t RowCount() const { return shown_.size(); }
  const NDSRomDBType& Row(std::size_t n) const { return all_[shown_[n]]; }
  std::array<std::string, kRomDbColumns.size()> RowTexts(std::size_t n) const {
    return RomDbRowTexts(Row(n));
  }
  const std::vector<NDSRomDBType>& All() const { return all_; }

 private:
  std::vector<NDSRomDBType> all_;
  std::vector<std::string> folded_;  // title, publisher, genre of each entry, case-folded
  std::vector<std::size_t> shown_;
};

}  // namespace cw
