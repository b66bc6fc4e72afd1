#include "core/platform/log_file.h"

#include "core/base/text_util.h"
#include "core/platform/file_io.h"

namespace cw {
std::string LogFileBytes(const std::vector<std::string>& lines) {
  // LF on every system: a log read on Windows (Notepad reads LF since 2018) is the same bytes
  // as one written on Linux.
  constexpr char kLineEnd[] = "\n";
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += kLineEnd;
  }
  return out;
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  const std::string name = ExtractFileName(path);
  if (name.empty() || !ExtractFileExt(name).empty()) return path;
  return path + extension;
}

void SaveLogFile(const std::string& path, const std::vector<std::string>& lines) {
  const std::string bytes = LogFileBytes(lines);
  TempFile out(path);
  out.file().WriteAll(bytes.data(), bytes.size());
  out.Commit();
}

}  // namespace cw
