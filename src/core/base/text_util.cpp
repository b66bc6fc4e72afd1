/*
 * Converts, checks, escapes and folds text held as bytes, and splits paths. DecodeUtf8At is the
 * shared decoder: validation, conversion to Windows-1252 and the public DecodeUtf8 step through
 * text by the length it reports, which is at least 1 even for bad bytes, so their loops always
 * advance. Case folding and sanitizing take a short way for pure ASCII. The functions named View
 * return parts of the caller's text, which must outlive them.
 */
#include "core/base/text_util.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/base/format_size.h"
#include "core/base/tag_rules.h"

namespace cw {
namespace {

// Windows-1252 0x80-0x9F. The five undefined positions map to the C1 control of the same value,
// as the Windows conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Lies beyond the last Unicode character, U+10FFFF, so no decoded character can equal it.
constexpr char32_t kIllFormed = 0xFFFFFFFF;

// Decodes the UTF-8 sequence at bytes[i]. Returns the character and its length in `len`, or
// kIllFormed with the length of the maximal ill-formed part (Unicode table 3-7).
char32_t DecodeUtf8At(std::string_view bytes, std::size_t i, std::size_t& len) {
  const auto b = static_cast<unsigned char>(bytes[i]);
  len = 1;
  if (b < 0x80) return b;
  std::size_t need = 0;
  // The range allowed for the second byte. Some lead bytes narrow it below, while later bytes
  // always use 0x80 to 0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t c = 0;
  // C0 and C1 could only start overlong forms of ASCII, so they fall through to the ill-formed
  // case.
  if (b >= 0xC2 && b <= 0xDF) {
    need = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 3;
    c = b & 0x0F;
    // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
    // encode a surrogate.
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 4;
    c = b & 0x07;
    // The same for four bytes: after F0 a second byte below 90 is overlong, and after F4 one above
    // 8F passes U+10FFFF.
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return kIllFormed;
  }
  while (len < need && i + len < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[i + len]);
    // The byte that does not fit is left out of len and gets decoded afresh. E2 82 41 gives an
    // ill-formed part of length 2, then the letter A.
    if (next < (len == 1 ? lo : 0x80) || next > (len == 1 ? hi : 0xBF)) break;
    c = (c << 6) | (next & 0x3F);
    ++len;
  }
  return len == need ? c : kIllFormed;
}

}  // namespace

// i must lie inside bytes. On failure len still tells how far to skip.
bool DecodeUtf8(std::string_view bytes, std::size_t i, char32_t& c, std::size_t& len) {
  c = DecodeUtf8At(bytes, i, len);
  return c != kIllFormed;
}

// The caller must pass a valid character, as surrogates and values above U+10FFFF are not checked.
// U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string SanitizeUtf8(std::string_view bytes) {
  // Nearly every name is plain ASCII, which is valid as it stands.
  if (tag_rules::IsAscii(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0, len = 0; i < bytes.size(); i += len) {
    if (DecodeUtf8At(bytes, i, len) == kIllFormed) {
      // One U+FFFD stands for a whole ill-formed part, not for each of its bytes.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.substr(i, len));
    }
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0, len = 0; i < utf8.size(); i += len) {
    const char32_t c = DecodeUtf8At(utf8, i, len);
    // Stays for characters Windows-1252 lacks and for ill-formed parts, whose marker value matches
    // neither the ranges nor the table.
    char byte = '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      byte = static_cast<char>(c);
    } else {
      for (int k = 0; k < 32; ++k) {
        if (kCp1252High[k] == c) byte = static_cast<char>(0x80 + k);
      }
    }
    out += byte;
  }
  return out;
}

std::string AnsiToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else if (b < 0xA0) {
      AppendUtf8(out, kCp1252High[b - 0x80]);
    } else {
      // From 0xA0 up, a Windows-1252 byte has the same value as its Unicode character.
      AppendUtf8(out, b);
    }
  }
  return out;
}

// Nothing is checked against the buffer's size: start + count must stay within it.
std::string BytesToStr(const std::uint8_t* buf, std::size_t start, std::size_t count) {
  return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(buf) + start, count));
}

std::string StripControlChars(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    // Without the unsigned cast, bytes above 0x7F would be negative where char is signed and would
    // be dropped, breaking UTF-8 names.
    if (static_cast<unsigned char>(ch) >= 32) out += ch;
  }
  return out;
}

void AppendEscapedControlChars(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Most texts need nothing escaped: they are copied whole, up to the first byte that may.
  static constexpr auto kMayEscape = [] {
    std::array<bool, 256> may{};
    for (int c = 0; c < 0x20; ++c) may[c] = true;
    // C2 and E2 are the lead bytes of the C1 controls and of U+2028 and U+2029. Other bytes above
    // 0x7F never need escaping.
    may[0x7F] = may[0xC2] = may[0xE2] = true;
    return may;
  }();
  std::size_t plain = 0;
  // Eight bytes at a time while none is a control character, DEL or above 0x7F.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  for (std::uint64_t w = 0; plain + sizeof w <= s.size(); plain += sizeof w) {
    // memcpy reads the word without any alignment demand. Byte order does not matter, since the
    // tests only ask whether some byte matches.
    std::memcpy(&w, s.data() + plain, sizeof w);
    const std::uint64_t del = w ^ (kOnes * 0x7F);
    // Subtracting 0x20 from each byte sets the top bit of those below it. A borrow can mark a
    // neighbour too, but only when a real match exists, and a break merely hands over to the byte
    // loop.
    const std::uint64_t below20 = (w - kOnes * 0x20) & ~w & kHigh;
    const std::uint64_t isDel = (del - kOnes) & ~del & kHigh;
    if (((w & kHigh) | below20 | isDel) != 0) break;
  }
  while (plain < s.size() && !kMayEscape[static_cast<unsigned char>(s[plain])]) ++plain;
  out.append(s.substr(0, plain));
  for (std::size_t i = plain; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Reads past the end give 0, which matches no continuation byte, so a cut-off sequence at the
    // end is copied as it stands.
    const auto next = [&](std::size_t k) {
      return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
    };
    if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
      // A C1 control: U+0085 ends a line for some readers, U+009B starts a terminal sequence.
      out += "\\u00";
      out.push_back(kHex[next(1) >> 4]);
      out.push_back(kHex[next(1) & 0x0F]);
      ++i;
    } else if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {
      out += next(2) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else if (c >= 0x20 && c != 0x7F) {
      out.push_back(s[i]);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
}

std::string EscapeControlChars(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  AppendEscapedControlChars(out, s);
  return out;
}

std::string_view CutAtNul(std::string_view s) {
  const auto nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

bool IsAllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (char ch : s) {
    // Continuation bytes have the form 10xxxxxx, so counting the others counts characters in valid
    // UTF-8.
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

void AsciiLowerInPlace(std::string& s) {
  tag_rules::FoldAscii(s);
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  AsciiLowerInPlace(out);
  return out;
}

std::string FoldCase(std::string_view utf8) {
  // Names are mostly ASCII: they need no table and no allocation beyond the copy.
  if (tag_rules::IsAscii(utf8)) return AsciiLower(utf8);
  // Folds case and composes, so a letter with a separate accent matches its single-character form.
  // Returns false and leaves out untouched when utf8proc reports an error, as it does for invalid
  // UTF-8.
  const auto fold = [](std::string_view text, std::string& out) {
    utf8proc_uint8_t* folded = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
        static_cast<utf8proc_ssize_t>(text.size()), &folded,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
    // utf8proc_map allocates the result with malloc, so it has to be released with free.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(folded, &std::free);
    if (n < 0) return false;
    out.assign(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(n));
    return true;
  };
  std::string out;
  // A name in another encoding is folded as it is shown: its stray bytes as U+FFFD.
  if (!fold(utf8, out) && !fold(SanitizeUtf8(utf8), out)) out = AsciiLower(utf8);
  return out;
}

bool IsAsciiLowerOf(std::string_view s, std::string_view lower) {
  // The four-iterator form also compares lengths. Only s is folded, so an upper-case letter in
  // lower never matches.
  return std::equal(s.begin(), s.end(), lower.begin(), lower.end(),
                    [](char a, char b) { return tag_rules::FoldAscii(a) == b; });
}

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

namespace {

// The position of the last delimiter in `path`, npos when it has none.
std::size_t LastDelimiter(std::string_view path) {
  // Where the delimiter is '/', a backslash is an ordinary character of a name.
  return kPathDelimiter == '/' ? path.rfind('/') : path.find_last_of("/\\");
}

}  // namespace

std::string_view FileExtView(std::string_view path) {
  // From the end back to the last dot, unless a delimiter comes first.
  for (std::size_t i = path.size(); i-- > 0;) {
    // The dot is kept: "a.tar.gz" gives ".gz", and a name such as ".cfg" is all extension.
    if (path[i] == '.') return path.substr(i);
    // Stops a dot in a folder name from counting: "v1.2/rom" has no extension.
    if (IsPathDelimiter(path[i])) break;
  }
  return {};
}

std::string ExtractFileExt(std::string_view path) {
  return std::string(FileExtView(path));
}

std::string ExtractFileName(std::string_view path) {
  const auto pos = LastDelimiter(path);
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string_view FilePathView(std::string_view path) {
  const auto pos = LastDelimiter(path);
  // The delimiter stays on the folder part, so this and ExtractFileName together give back the
  // whole path.
  return pos == std::string_view::npos ? std::string_view() : path.substr(0, pos + 1);
}

std::string ExtractFilePath(std::string_view path) {
  return std::string(FilePathView(path));
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  // An empty path becomes a lone delimiter.
  if (out.empty() || !IsPathDelimiter(out.back())) out += kPathDelimiter;
  return out;
}

std::string FormatMilliseconds(std::int64_t ms) {
  // The decimals are fixed zeros: 1234 gives "1234,00" with a comma separator.
  return std::to_string(ms) + DecimalSeparator() + "00";
}

}  // namespace cw
