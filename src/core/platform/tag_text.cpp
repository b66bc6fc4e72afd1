#include "core/platform/tag_text.h"

#include <cerrno>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "core/base/text_decode.h"
#include "core/base/text_util.h"
#include "core/platform/file_io.h"
#include "core/platform/user_store.h"

namespace cw {
namespace {

constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";

void EraseFirst(std::string& s, std::string_view what) {
  const std::size_t at = s.find(what);
  if (at != std::string::npos) s.erase(at, what.size());
}

// Plain ASCII reads the same in every encoding the loaders take (the built-in list is ASCII).
bool IsAscii(std::string_view s) {
  unsigned char any = 0;
  for (char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> StrToInt32(std::string_view s) {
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
    const int d = hex ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return std::nullopt;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
    if (magnitude > limit) return std::nullopt;
  }
  auto bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

TagText::TagText(const std::string& fileName) {
  if (!fileName.empty()) LoadFromFile(fileName);
}

void TagText::LoadFromFile(const std::string& path) {
  data_.clear();
  if (!IsPresent(path)) return;
  std::string bytes;
  try {
    // Read to the end rather than trusting the size, which some files do not report.
    const File f = File::OpenRead(path);
    bytes.reserve(static_cast<std::size_t>(f.Size()));
    char block[65536];
    std::size_t got = 0;
    while ((got = f.ReadAt(static_cast<std::int64_t>(bytes.size()), block, sizeof block)) > 0) {
      bytes.append(block, got);
    }
  } catch (const std::system_error& e) {
    throw std::runtime_error("Cannot read file \"" + path + "\". " + e.code().message());
  }
  data_ = NormalizeLineEnds(DecodeTextWithBom(bytes));
}

void TagText::LoadFromStream(std::string bytes, TextEncoding encoding) {
  if (IsAscii(bytes)) {
    data_ = std::move(bytes);
  } else {
    data_ = encoding == TextEncoding::Ansi ? AnsiToUtf8(bytes) : SanitizeUtf8(bytes);
  }
}

std::string TagText::LoadFromRegistry(UserStore& store, const std::string& userNode,
                                      const std::string& xmlName) {
  try {
    std::string value = store.ReadString(userNode, xmlName);
    data_ = std::move(value);
    return {};
  } catch (const std::exception& e) {
    std::string text = e.what();
    return text.empty() ? std::string("Unknown error while reading the settings") : text;
  } catch (...) {
    return "Unknown error while reading the settings";
  }
}

bool TagText::SetMainNode(std::string_view it) {
  nodes_ = 0;
  nodeLocsStart_.clear();
  nodeLocsEnd_.clear();
  if (data_.empty()) return false;
  entryNode_ = "<" + std::string(it) + ">";
  exitNode_ = "</" + std::string(it) + ">";
  std::size_t open = data_.find(entryNode_);
  while (open != std::string::npos) {
    const std::size_t start = open + entryNode_.size();
    ++nodes_;
    nodeLocsStart_.push_back(start);
    const std::size_t close = data_.find(exitNode_, start);
    if (close == std::string::npos) {
      nodeLocsEnd_.push_back(start);  // counted, with empty content
      break;
    }
    nodeLocsEnd_.push_back(close);
    // The next opening tag is looked for from the node's last content character on.
    open = data_.find(entryNode_, close == 0 ? 0 : close - 1);
  }
  return nodes_ > 0;
}

std::string TagText::GetNodeData(std::int64_t n) const {
  if (n < 1 || n > static_cast<std::int64_t>(nodeLocsStart_.size())) return {};
  const auto k = static_cast<std::size_t>(n - 1);
  const std::size_t start = nodeLocsStart_[k];
  const std::size_t end = nodeLocsEnd_[k];
  return end > start ? data_.substr(start, end - start) : std::string();
}

bool TagText::LoadNode(std::int64_t itm) {
  if (itm < 1 || itm > static_cast<std::int64_t>(nodes_)) return false;
  // Reuse the buffers: a database load visits thousands of nodes.
  const auto k = static_cast<std::size_t>(itm - 1);
  const std::size_t start = nodeLocsStart_[k];
  const std::size_t end = nodeLocsEnd_[k];
  nodeData_.assign(data_, start, end > start ? end - start : 0);
  nodeDataLower_.assign(nodeData_);
  AsciiLowerInPlace(nodeDataLower_);
  return true;
}

std::optional<std::string_view> TagText::LocateItem(std::string_view item) const {
  if (data_.empty()) return std::nullopt;
  const std::string tag = "<" + AsciiLower(item) + ">";
  const std::size_t at = nodeDataLower_.find(tag);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t close = nodeDataLower_.find("</", at);
  if (close == std::string::npos) return std::nullopt;
  const std::size_t start = at + tag.size();
  // A tag that itself begins with "</" ends before its own end: the value is empty.
  if (close <= start) return std::string_view();
  return std::string_view(nodeData_).substr(start, close - start);
}

std::string TagText::GetItem(std::string_view item) const {
  const auto found = LocateItem(item);
  if (!found) return {};
  std::string value(*found);
  if (value == "<![CDATA[]]>") return {};
  EraseFirst(value, kCDataOpen);
  EraseFirst(value, kCDataClose);
  return value;
}

std::int32_t TagText::GetItemInt(std::string_view item) const {
  return StrToInt32(GetItem(item)).value_or(0);
}

void TagText::ReadBool(std::string_view item, bool& dataValue, bool defaultValue) const {
  const auto found = LocateItem(item);
  dataValue = found ? *found == "1" : defaultValue;
}

void TagText::WAddData(std::string_view s) {
  data_.append(s);
  data_ += "\r\n";
}

void TagText::WOpenNode(std::string_view node, std::string_view comment) {
  std::string line = "<" + std::string(node) + ">";
  if (!comment.empty()) line += " // " + std::string(comment);
  WAddData(line);
}

void TagText::WAddChild(std::string_view child, std::string_view xmldata) {
  WAddChild(child, xmldata, {}, false);
}

void TagText::WAddChild(std::string_view child, std::string_view xmldata, std::string_view comment,
                        bool includeCData) {
  std::string line = "    <" + std::string(child) + ">";
  if (includeCData && !xmldata.empty()) {
    line.append(kCDataOpen).append(xmldata).append(kCDataClose);
  } else {
    line.append(xmldata);
  }
  line += "</" + std::string(child) + ">";
  if (!comment.empty()) line += " // " + std::string(comment);
  WAddData(line);
}

void TagText::WAddChildInt(std::string_view child, std::int32_t value) {
  WAddChild(child, std::to_string(value));
}

void TagText::WAddChildBool(std::string_view child, bool value, std::string_view comment) {
  WAddChild(child, value ? "1" : "0", comment, false);
}

void TagText::WCloseNode(std::string_view node) {
  WAddData("</" + std::string(node) + ">");
}

void TagText::WSaveToRegistry(UserStore& store, const std::string& userNode,
                              const std::string& xmlName) const {
  store.WriteString(userNode, xmlName, data_);
}

}  // namespace cw
