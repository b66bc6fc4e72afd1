#pragma once

#include <cstdint>
#include <string>

namespace cw {

// A byte count as text: "N Bytes" below 1 KiB, else two truncated decimals with KB, MB or GB.
// The decimal separator is the user's locale's (see DecimalSeparator).
std::string FormatSize(std::int64_t size);

// FormatSize with a given decimal separator.
std::string FormatSizeWith(std::int64_t size, const std::string& separator);

// The locale's decimal separator, read once on first use (after the program has called
// setlocale(LC_ALL, "")) and kept. A comma when the locale gives none or more than one character.
const std::string& DecimalSeparator();

// The separator rule applied to a locale's decimal-point text (UTF-8).
std::string DecimalSeparatorFrom(const char* localeDecimalPoint);

}  // namespace cw
