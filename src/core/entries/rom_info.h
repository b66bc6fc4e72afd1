#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/entries/found_list.h"
#include "core/entries/rom_file.h"

namespace cw {

// What the header info command does for the selected row of the shown list.
struct RomInfoRequest {
  enum class Action {
    kNothing,  // no row selected, or the image is gone since the scan
    kRefuse,   // an archive entry or not a DS image: CoreMessage::Id::OnlyUncompressedNds in a box
    kShow,     // open a header info window for `path`
  };
  Action action = Action::kNothing;
  std::string path;
};

// `selectedRow` is the list's item index (the first selected row), nothing when none is.
RomInfoRequest RomInfoFor(const std::vector<RomFile>& romList,
                          std::optional<std::size_t> selectedRow);
RomInfoRequest RomInfoFor(const EntryRows& romList, std::optional<std::size_t> selectedRow);

// What the header of a GBA image gives (title, game code, maker, checksum), as lines of text in
// the manner of the DS header info. Throws std::system_error when the file cannot be read.
std::vector<std::string> GbaInfoLines(const std::string& path);
// What the NCSD header of a 3DS card image gives (sizes, media, partitions) and the product and
// maker codes of its first partition, likewise.
std::vector<std::string> CtrInfoLines(const std::string& path);

}  // namespace cw
