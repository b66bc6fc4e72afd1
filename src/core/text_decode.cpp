/*
 * Turns text bytes of several encodings into UTF-8 and gives lines uniform CR LF ends.
 * DecodeTextWithBom picks the route from the leading byte order mark: marked UTF-8 is checked by
 * SanitizeUtf8, marked UTF-16 is converted by Utf16ToUtf8, and the rest goes to AnsiToUtf8. The
 * first two put U+FFFD where the input is malformed instead of failing. NormalizeLineEnds stands
 * apart and expects text whose CR and LF are single bytes, such as UTF-8.
 */
#include "core/text_decode.h"

#include <cstdint>

#include "core/text_util.h"

namespace cw {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Does not check `c`: callers must keep out surrogates and values above 0x10FFFF. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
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

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string SanitizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      out += static_cast<char>(b0);
      ++i;
      continue;
    }
    std::size_t len = 0;
    char32_t c = 0;
    // The smallest code point that needs `len` bytes; a lower result is an overlong form, as with
    // E0 80 80, which decodes to 0. Lead bytes outside the three ranges leave `len` at 0 and so
    // fail at once.
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4, c = b0 & 0x07, min = 0x10000;
    }
    // Take as many continuation bytes as fit; a broken sequence is replaced as one character.
    std::size_t used = 1;
    bool ok = len != 0;
    while (ok && used < len) {
      if (i + used >= n) {
        ok = false;
        break;
      }
      const auto b = static_cast<unsigned char>(bytes[i + used]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (b & 0x3F);
      ++used;
    }
    if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (ok) {
      out.append(bytes.substr(i, len));
    } else {
      AppendUtf8(out, kReplacement);
    }
    // `used` is at least 1, so the loop always advances. The byte that broke a sequence is not
    // counted and gets decoded afresh: E2 82 41 gives one U+FFFD, then "A".
    i += used;
  }
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  // Rounds down, so an odd last byte is ignored.
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t k) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * k]);
    const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
    return bigEndian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const char32_t low = unit(k + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
        // extra ++k steps over the low half.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++k;
        continue;
      }
    }
    // A surrogate without its partner is replaced alone; the unit after it is still decoded by
    // itself.
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
  }
  return out;
}

std::string DecodeTextWithBom(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return SanitizeUtf8(bytes.substr(3));
  if (StartsWith(bytes, "\xFF\xFE")) return Utf16ToUtf8(bytes.substr(2), false);
  if (StartsWith(bytes, "\xFE\xFF")) return Utf16ToUtf8(bytes.substr(2), true);
  return AnsiToUtf8(bytes);
}

std::string NormalizeLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 2);
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const std::size_t brk = text.find_first_of("\r\n", i);
    if (brk == std::string_view::npos) {
      out.append(text.substr(i));
      out += "\r\n";
      break;
    }
    out.append(text.substr(i, brk - i));
    out += "\r\n";
    i = brk + 1;
    // CR LF counts as one break, but LF CR as two. Text without a final break gains one, while
    // empty text stays empty.
    if (text[brk] == '\r' && i < n && text[i] == '\n') ++i;
  }
  return out;
}

}  // namespace cw
