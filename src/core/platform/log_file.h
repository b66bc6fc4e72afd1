#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/text_util.h"

namespace cw {

// The bytes of a saved log: each line in UTF-8 (every character kept), followed by the
// line end LF, on every system. No byte-order mark.
std::string LogFileBytes(const std::vector<std::string>& lines);

// `path` with `extension` (".txt") appended when its file name has no extension of its own.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

// Writes the log to `path`, replacing a file of that name. The file is written under a temporary
// name and takes its name only when complete. Throws std::system_error on failure.
void SaveLogFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace cw
