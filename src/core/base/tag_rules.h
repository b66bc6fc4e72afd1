#pragma once

// How the tag-text reader finds nodes and items and reads their values. Written with nothing but
// the standard library: the build step that works out the built-in ROM list's releases
// (resources/romlist/romlist_index.cpp) reads the list by these same rules.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

// The value of a hexadecimal digit (either letter case); -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Integer text as GetItemInt reads it: leading spaces, an optional sign, then decimal digits or
// hexadecimal digits after "$" or "0x" (or "0X"); nothing may follow. Decimal values must fit a
// signed 32-bit integer; hexadecimal ones may use all 32 bits and are taken as two's complement
// ("$FFFFFFFF" is -1). Anything else (empty text, a lone sign, other characters, trailing
// spaces) gives no value.
inline std::optional<std::int32_t> StrToInt32(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    i += 1;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= s.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  for (; i < s.size(); ++i) {
    const int d = hex ? HexDigitValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return std::nullopt;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
    if (magnitude > limit) return std::nullopt;
  }
  auto bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

// The value of the first <romCRC ...> element of a ROM list game node (it carries attributes, so
// item lookups do not find it): 8 hex digits, or nothing.
inline std::optional<std::uint32_t> RomCrcOfNode(std::string_view nodeData) {
  constexpr std::string_view kTag = "<romCRC";
  const std::size_t at = nodeData.find(kTag);
  if (at == std::string_view::npos || at + kTag.size() >= nodeData.size()) return std::nullopt;
  const char next = nodeData[at + kTag.size()];
  if (next != '>' && next != ' ' && next != '\t') return std::nullopt;
  const std::size_t open = nodeData.find('>', at + kTag.size());
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = nodeData.find('<', open);
  const std::string_view value = nodeData.substr(open + 1, close - open - 1);
  if (value.size() != 8) return std::nullopt;
  std::uint32_t crc = 0;
  for (const char c : value) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    crc = crc << 4 | static_cast<std::uint32_t>(digit);
  }
  return crc;
}

namespace tag_rules {

// Only bytes below 0x80: text that reads the same in every encoding the loaders take.
inline bool IsAscii(std::string_view s) {
  unsigned char any = 0;
  for (const char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// A-Z folded to a-z, nothing else: how item names match.
constexpr char FoldAscii(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}
inline void FoldAscii(std::string& s) {
  for (char& ch : s) ch = FoldAscii(ch);
}

// Where each node `entry` ... `exit` of the text lies: its content's first byte and the byte just
// past it, in document order. A node whose closing tag is missing is counted with empty content
// (its end is its start) and ends the search; the next opening tag is looked for from a node's
// last content byte on.
inline void FindNodes(std::string_view data, std::string_view entry, std::string_view exit,
                      std::vector<std::size_t>& starts, std::vector<std::size_t>& ends) {
  std::size_t open = data.find(entry);
  while (open != std::string_view::npos) {
    const std::size_t start = open + entry.size();
    starts.push_back(start);
    const std::size_t close = data.find(exit, start);
    if (close == std::string_view::npos) {
      ends.push_back(start);
      break;
    }
    ends.push_back(close);
    open = data.find(entry, close == 0 ? 0 : close - 1);
  }
}

// The stored value of item `item` in a node (`lowerNode` is the node with FoldAscii applied): the
// text after the first "<item>" (any letter case) up to the next "</" of any name; nothing when the
// tag or that end is missing.
inline std::optional<std::string_view> LocateItem(std::string_view node, std::string_view lowerNode,
                                                  std::string_view item) {
  std::string tag = "<" + std::string(item) + ">";
  FoldAscii(tag);
  const std::size_t at = lowerNode.find(tag);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t close = lowerNode.find("</", at);
  if (close == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + tag.size();
  // A tag that itself begins with "</" ends before its own end: the value is empty.
  if (close <= start) return std::string_view();
  return node.substr(start, close - start);
}

// A located value as GetItem gives it: empty when missing, a CDATA wrapper removed (the first
// "<![CDATA[" and the first "]]>" taken out).
inline std::string ItemText(std::optional<std::string_view> found) {
  constexpr std::string_view kCDataOpen = "<![CDATA[";
  constexpr std::string_view kCDataClose = "]]>";
  if (!found) return {};
  std::string value(*found);
  if (value == "<![CDATA[]]>") return {};
  for (const std::string_view what : {kCDataOpen, kCDataClose}) {
    const std::size_t at = value.find(what);
    if (at != std::string::npos) value.erase(at, what.size());
  }
  return value;
}

}  // namespace tag_rules
}  // namespace cw
