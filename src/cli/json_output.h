#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "core/entries/rom_file.h"

namespace cw::cli {

// Keys stay in the order they are set, so every object reads type, file, entry, size, ...
using JsonObject = nlohmann::ordered_json;

// An entry as `list --json` shows it: "type" (the Type column text without its padding), "file"
// (the image, or the archive holding it), "entry" (the entry's path inside the archive, folders
// included, or null) and "size" (bytes). Commands that say more about an entry add their own keys
// after these.
JsonObject EntryJson(const RomFile& entry, const std::string& typeText);

// The text of a JSON array, one object per line, with a final line end. A byte that is not part
// of a UTF-8 character (a file name in another encoding) is written as the escape of the lone
// surrogate U+DC00 + byte ("\udce9" for 0xE9), as Python's "surrogateescape" reads such names:
// every name is given exactly. Control characters, C1 controls and U+2028/U+2029 are escaped.
std::string JsonArrayText(const JsonObject& array);

// The same text given piece by piece, for an array written while its elements are still found:
// the concatenation of Element() for each element and then End() equals JsonArrayText.
class JsonArrayStream {
 public:
  std::string Element(const JsonObject& value);
  std::string End() const;

 private:
  bool any_ = false;
};

}  // namespace cw::cli
