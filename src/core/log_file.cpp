/*
 * Converts log lines from UTF-8 to Windows-1252 and saves them with CR LF line ends. Each line is
 * decoded one code point at a time, every code point becomes one byte, and the whole text is built
 * in memory before the output is opened. A separate helper completes a path whose file name has no
 * extension.
 */
#include "core/log_file.h"

#include "core/file_io.h"
#include "core/text_util.h"

namespace cw {
namespace {

// Windows-1252 bytes 0x80-0x9F by the character they stand for. The five undefined positions
// carry the C1 control of the same value, as the reading side does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char AnsiByte(char32_t c) {
  // These ranges have the same values in both sets. The table covers the bytes between: U+20AC is
  // entry 0 and gives 0x80. Anything else becomes '?', including the U+FFFD of a malformed
  // sequence.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Decodes one UTF-8 sequence at `i`; advances `i`. Returns U+FFFD for a malformed sequence
// (advancing by one byte).
char32_t NextChar(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int extra = 0;
  char32_t c = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    c = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // The last continuation byte sits at i + extra, so reaching the size already means a cut-off
  // sequence.
  if (i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Smallest value each length may encode, indexed by `extra`. The bytes C0 80 decode to 0, below
  // 0x80, and are refused as overlong.
  static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return c;
}

}  // namespace

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  // Each decoding step consumes at least one byte and adds exactly one, so this capacity suffices.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) out += AnsiByte(NextChar(utf8, i));
  return out;
}

std::string LogFileBytes(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += Utf8ToAnsi(line);
    out += "\r\n";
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
