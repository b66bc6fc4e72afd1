#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "core/rom_file.h"

namespace cw::cli {

// Keys stay in the order they are set, so every object reads type, file, entry, size, ...
using JsonObject = nlohmann::ordered_json;

// An entry as `list --json` shows it: "type" (the Type column text without its padding), "file"
// (the image, or the archive holding it), "entry" (the name inside the archive, or null) and "size"
// (bytes). Commands that say more about an entry add their own keys after these.
JsonObject EntryJson(const RomFile& entry, const std::string& typeText);

// The text of a JSON array, one object per line, with a final line end. Bytes that are not
// UTF-8 (a file name in another encoding) become U+FFFD, as JSON text must be UTF-8.
std::string JsonArrayText(const JsonObject& array);

}  // namespace cw::cli
