/*
 * Turns a tag-text document into node and item values, and builds such a document line by line for
 * storing. Loaders and writers share one buffer, data_. SetMainNode records byte offsets into it,
 * LoadNode copies one node out by those offsets, and the item getters search that copy. A load
 * does not reset the offsets or the copy, so SetMainNode and then LoadNode must run again after
 * each load.
 */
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

}  // namespace

TagText::TagText(const std::string& fileName) {
  if (!fileName.empty()) LoadFromFile(fileName);
}

// The document is emptied first and filled only by the last step, so a failed read leaves it
// empty, never half loaded.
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
    // The bytes gathered so far are the next offset: a file of 70000 bytes gives 65536, then 4464,
    // then 0, which ends the loop.
    while ((got = f.ReadAt(static_cast<std::int64_t>(bytes.size()), block, sizeof block)) > 0) {
      bytes.append(block, got);
    }
  } catch (const std::system_error& e) {
    throw std::runtime_error("Cannot read file \"" + path + "\". " + e.code().message());
  }
  data_ = NormalizeLineEnds(DecodeTextWithBom(bytes));
}

void TagText::LoadFromStream(std::string bytes, TextEncoding encoding) {
  // Plain ASCII reads the same in every encoding the loaders take (the built-in list is ASCII).
  if (tag_rules::IsAscii(bytes)) {
    data_ = std::move(bytes);
  } else {
    data_ = encoding == TextEncoding::Ansi ? AnsiToUtf8(bytes) : SanitizeUtf8(bytes);
  }
}

std::string TagText::LoadFromRegistry(UserStore& store, const std::string& userNode,
                                      const std::string& xmlName) {
  try {
    // Read into a local first: if the store throws, data_ has not been touched.
    std::string value = store.ReadString(userNode, xmlName);
    data_ = std::move(value);
    return {};
  } catch (const std::exception& e) {
    std::string text = e.what();
    // An empty result means success, so a failure without a text of its own needs a substitute.
    return text.empty() ? std::string("Unknown error while reading the settings") : text;
  } catch (...) {
    return "Unknown error while reading the settings";
  }
}

bool TagText::SetMainNode(std::string_view it) {
  // Dropped before the empty check, so that after a false result LoadNode refuses every number.
  nodes_ = 0;
  nodeLocsStart_.clear();
  nodeLocsEnd_.clear();
  if (data_.empty()) return false;
  entryNode_ = "<" + std::string(it) + ">";
  exitNode_ = "</" + std::string(it) + ">";
  tag_rules::FindNodes(data_, entryNode_, exitNode_, nodeLocsStart_, nodeLocsEnd_);
  nodes_ = static_cast<std::uint32_t>(nodeLocsStart_.size());
  return nodes_ > 0;
}

std::string TagText::GetNodeData(std::int64_t n) const {
  if (n < 1 || n > static_cast<std::int64_t>(nodeLocsStart_.size())) return {};
  const auto k = static_cast<std::size_t>(n - 1);
  const std::size_t start = nodeLocsStart_[k];
  const std::size_t end = nodeLocsEnd_[k];
  // The comparison keeps the unsigned subtraction from wrapping when a node has no content.
  return end > start ? data_.substr(start, end - start) : std::string();
}

bool TagText::LoadNode(std::int64_t itm) {
  if (itm < 1 || itm > static_cast<std::int64_t>(nodes_)) return false;
  // Reuse the buffers: a database load visits thousands of nodes.
  const auto k = static_cast<std::size_t>(itm - 1);
  const std::size_t start = nodeLocsStart_[k];
  const std::size_t end = nodeLocsEnd_[k];
  nodeData_.assign(data_, start, end > start ? end - start : 0);
  // Both copies must change together, since LocateItem searches them as a pair.
  nodeDataLower_.assign(nodeData_);
  tag_rules::FoldAscii(nodeDataLower_);
  return true;
}

std::optional<std::string_view> TagText::LocateItem(std::string_view item) const {
  // After a load that left the document empty, nodeData_ may still hold an earlier node; its items
  // count as missing.
  if (data_.empty()) return std::nullopt;
  return tag_rules::LocateItem(nodeData_, nodeDataLower_, item);
}

std::string TagText::GetItem(std::string_view item) const {
  return tag_rules::ItemText(LocateItem(item));
}

std::int32_t TagText::GetItemInt(std::string_view item) const {
  return StrToInt32(GetItem(item)).value_or(0);
}

void TagText::ReadBool(std::string_view item, bool& dataValue, bool defaultValue) const {
  const auto found = LocateItem(item);
  // The default serves only a missing item: a stored "true" or an empty value gives false even
  // when defaultValue is true.
  dataValue = found ? *found == "1" : defaultValue;
}

void TagText::WAddData(std::string_view s) {
  // Appending moves no earlier offsets, so nodes already located stay readable; new ones count
  // only after another SetMainNode.
  data_.append(s);
  data_ += "\r\n";
}

void TagText::WOpenNode(std::string_view node, std::string_view comment) {
  std::string line = "<" + std::string(node) + ">";
  // The comment follows the opening tag and so becomes part of the node's content when read back.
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
    // The data goes in unescaped; a "</" inside it would end the value on reading.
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
  // Unlike in LoadFromRegistry, a store failure passes to the caller as an exception.
  store.WriteString(userNode, xmlName, data_);
}

}  // namespace cw
