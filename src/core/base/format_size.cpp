/*
 * Formats byte counts with integer arithmetic and a separator taken from the locale. FormatSize
 * passes the cached separator to FormatSizeWith, which picks the unit and places the separator.
 */
#include "core/base/format_size.h"

#include <clocale>
#include <cstdlib>

namespace cw {

std::string FormatSizeWith(std::int64_t size, const std::string& separator) {
  // Unsigned negation gives the magnitude even for the lowest 64-bit value, whose signed negation
  // would overflow.
  const std::uint64_t a =
      size < 0 ? 0 - static_cast<std::uint64_t>(size) : static_cast<std::uint64_t>(size);
  if (a < 1024) return std::to_string(a) + " Bytes";

  std::int64_t n = 0;
  const char* unit = nullptr;
  if (a < 1048576) {
    // n holds hundredths of the unit: 1536 bytes give 150, shown as "1,50 KB" with a comma.
    n = size * 100 / 1024;
    unit = " KB";
  } else if (a < 1073741824) {
    n = (size / 1024) * 100 / 1024;
    unit = " MB";
  } else {
    n = ((size / 1024) / 1024) * 100 / 1024;
    unit = " GB";
  }
  std::string digits = std::to_string(n < 0 ? -n : n);
  // From 1024 bytes up n is at least 100, so a digit always stands before the separator.
  digits.insert(digits.size() - 2, separator);
  return digits + unit;
}

std::string DecimalSeparatorFrom(const char* point) {
  if (point == nullptr || *point == '\0') return ",";
  const std::string s(point);
  // Exactly one character: one ASCII byte or one complete UTF-8 sequence.
  const auto lead = static_cast<unsigned char>(s[0]);
  std::size_t len = 1;
  if (lead >= 0xF0) {
    len = 4;
  } else if (lead >= 0xE0) {
    len = 3;
  } else if (lead >= 0xC0) {
    len = 2;
  } else if (lead >= 0x80) {
    return ",";
  }
  return s.size() == len ? s : std::string(",");
}

const std::string& DecimalSeparator() {
  // The text is copied into a string because later locale calls may overwrite what localeconv
  // points to.
  static const std::string separator = [] {
    const std::lconv* conv = std::localeconv();
    return DecimalSeparatorFrom(conv != nullptr ? conv->decimal_point : nullptr);
  }();
  return separator;
}

std::string FormatSize(std::int64_t size) {
  return FormatSizeWith(size, DecimalSeparator());
}

}  // namespace cw
