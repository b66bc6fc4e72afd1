#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cw {

// Bytes taken as characters of the Windows-1252 code page, returned as UTF-8. Every byte becomes
// exactly one character; NUL bytes stay in the string.
std::string AnsiToUtf8(std::string_view bytes);

// UTF-8 text as Windows-1252 bytes. Characters the code page lacks, and ill-formed UTF-8, become
// '?'.
std::string Utf8ToAnsi(std::string_view utf8);

// UTF-8 text with every ill-formed byte sequence replaced by U+FFFD (one for each maximal
// ill-formed part, as Unicode recommends).
std::string SanitizeUtf8(std::string_view bytes);

// The UTF-8 character at bytes[i] (i < size): true with its code point in `c` and its length in
// `len`, or false with `len` the length of the maximal ill-formed part there (one or more bytes).
bool DecodeUtf8(std::string_view bytes, std::size_t i, char32_t& c, std::size_t& len);

// Appends one character as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// `count` bytes of `buf` from `start`, as characters (see AnsiToUtf8).
std::string BytesToStr(const std::uint8_t* buf, std::size_t start, std::size_t count);

// Removes every character whose code is below 32, keeping the rest in order.
std::string StripControlChars(std::string_view s);

// The text with every control character (below 32, and 127) shown as an escape: \n, \r, \t,
// else \xNN; the C1 controls (U+0080-U+009F) and the line and paragraph separators (U+2028,
// U+2029), which terminals and text boxes also act on, as \uNNNN. A backslash stays as it is:
// only a real control character can break a line. Escaping twice changes nothing more.
std::string EscapeControlChars(std::string_view s);
// The same, appended to `out`.
void AppendEscapedControlChars(std::string& out, std::string_view s);

// The text up to its first NUL character, as a text box or message box shows it.
std::string_view CutAtNul(std::string_view s);

// True for a non-empty text made only of the ASCII digits 0-9.
bool IsAllDigits(std::string_view s);

// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view s);

// Case folding that touches only the ASCII letters.
std::string AsciiLower(std::string_view s);
void AsciiLowerInPlace(std::string& s);
std::string AsciiUpper(std::string_view s);
// Whether `s` with its ASCII letters lower-cased is `lower`.
bool IsAsciiLowerOf(std::string_view s, std::string_view lower);

// The text folded for a search that ignores letter case in every script: Unicode full case
// folding ("Émeraude" and "ÉMERAUDE" give "émeraude", "Straße" gives "strasse"), composed (NFC)
// so that a decomposed accent matches a composed one. Ill-formed UTF-8 is folded as SanitizeUtf8
// shows it. A search folds both texts and looks for one inside the other.
std::string FoldCase(std::string_view utf8);

// Name helpers on UTF-8 paths with '/' as the delimiter (on Windows '\\' as well).
// The delimiter this system writes: '/', or '\\' on Windows.
#ifdef _WIN32
constexpr char kPathDelimiter = '\\';
#else
constexpr char kPathDelimiter = '/';
#endif
// Whether `c` separates the parts of a path here.
constexpr bool IsPathDelimiter(char c) {
  return c == '/' || (kPathDelimiter == '\\' && c == '\\');
}
// Extension of the name part, from its last dot on (dot included); empty when there is none.
std::string ExtractFileExt(std::string_view path);
// The same, as a part of `path`.
std::string_view FileExtView(std::string_view path);
// The part after the last delimiter.
std::string ExtractFileName(std::string_view path);
// The part up to and including the last delimiter (empty when there is none).
std::string ExtractFilePath(std::string_view path);
// The same, as a part of `path`.
std::string_view FilePathView(std::string_view path);
// The path with a delimiter at its end (kPathDelimiter added when it has none).
std::string IncludeTrailingPathDelimiter(std::string_view path);

// Whole-number text of a millisecond count with two zero decimals, e.g. "1534.00".
std::string FormatMilliseconds(std::int64_t ms);

}  // namespace cw
