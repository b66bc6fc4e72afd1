#include "cli/json_output.h"

namespace cw::cli {

JsonObject EntryJson(const RomFile& entry, const std::string& typeText) {
  JsonObject o = JsonObject::object();
  // The column pads "(NDS) " for the eye; a script compares the word.
  std::string type = typeText;
  while (!type.empty() && type.back() == ' ') type.pop_back();
  o["type"] = type;
  o["file"] = entry.IsPacked ? entry.PackedFile : entry.FileFullPath;
  o["entry"] = entry.IsPacked ? JsonObject(entry.FileName) : JsonObject(nullptr);
  o["size"] = entry.RomSize;
  return o;
}

std::string JsonArrayText(const JsonObject& array) {
  constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;
  if (array.empty()) return "[]\n";
  std::string text = "[\n";
  for (std::size_t i = 0; i < array.size(); ++i) {
    text.append("  ").append(array[i].dump(-1, ' ', false, kReplace));
    text.append(i + 1 < array.size() ? ",\n" : "\n");
  }
  text.append("]\n");
  return text;
}

}  // namespace cw::cli
