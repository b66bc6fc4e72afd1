#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace cw {

struct RomFile;

// What the last trim run, dry run, verify or restore said about one entry. Empty until then.
struct RomOutcome {
  // "Would trim", "Trimmed", "Already trimmed", "Skipped: <reason>", "Error: <reason>",
  // "Verified", "Verified (trimmed)", "Mismatch", "Unknown", "Restored".
  std::string Status;
  std::string LogLine;        // the log line the status was read from, in full
  std::int64_t NewSize = -1;  // bytes after the cut (or after the cut a dry run found); -1: none
  std::int64_t Saving = 0;    // bytes the cut takes off (or would take off)

  bool operator==(const RomOutcome&) const = default;
};

// The outcome a log line of a run tells about the entry it was written for, or none for lines
// that tell no outcome (warnings, notes, the lines around an error). `romSize` is the entry's
// size before the run, `trimSize` the length its calculator decided.
std::optional<RomOutcome> OutcomeOfLogLine(const std::string& line, std::int64_t romSize,
                                           std::uint32_t trimSize);

// The list's outcome columns for an entry: title, new size, saving, status (empty texts where
// nothing is known).
std::array<std::string, 4> OutcomeTexts(const RomFile& e);

}  // namespace cw
