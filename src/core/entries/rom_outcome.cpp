#include "core/entries/rom_outcome.h"

#include <string_view>

#include "core/base/format_size.h"
#include "core/entries/rom_file.h"

namespace cw {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The reason of "PREFIX: reason: path": the text up to the next ": ".
std::string Reason(std::string_view rest) {
  const std::size_t end = rest.find(": ");
  return std::string(rest.substr(0, end));
}

}  // namespace

std::optional<RomOutcome> OutcomeOfLogLine(const std::string& line, std::int64_t romSize,
                                           std::uint32_t trimSize) {
  RomOutcome o;
  o.LogLine = line;
  const std::string_view text = line;
  if (StartsWith(text, "Trimmed ")) {
    o.Status = "Trimmed";
    o.NewSize = trimSize;
    o.Saving = romSize - o.NewSize;
  } else if (StartsWith(text, "Would trim ")) {
    o.Status = "Would trim";
    o.NewSize = trimSize;
    o.Saving = romSize - o.NewSize;
  } else if (StartsWith(text, "Restored ")) {
    o.Status = "Restored";
  } else if (StartsWith(text, "SKIP: File already trimmed")) {
    o.Status = "Already trimmed";
  } else if (StartsWith(text, "SKIP: ")) {
    o.Status = "Skipped: " + Reason(text.substr(6));
  } else if (StartsWith(text, "ERROR")) {
    // "ERROR: ", "ERROR(2): " ...
    const std::size_t colon = text.find(": ");
    o.Status = "Error: " + Reason(colon == std::string_view::npos ? text : text.substr(colon + 2));
  } else if (StartsWith(text, "Unpack failed")) {
    o.Status = "Error: Unpack failed";
  } else {
    return std::nullopt;
  }
  return o;
}

std::array<std::string, 4> OutcomeTexts(const RomFile& e) {
  const RomOutcome& o = e.Outcome;
  std::string newSize, saving;
  if (o.NewSize >= 0) {
    newSize = FormatSize(o.NewSize);
    saving = FormatSize(o.Saving);
  }
  return {e.Title, newSize, saving, o.Status};
}

}  // namespace cw
