#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/tag_rules.h"

namespace cw {

class UserStore;

enum class TextEncoding { Ansi, Utf8 };

// The program's own reader and writer of a small tag-text dialect that looks like XML. It builds no
// tree: a node is the text between "<name>" and the next "</name>" anywhere in the document, and
// an item is a tag inside the loaded node whose value runs up to the next "</" of any name.
// Node names match with case, item names without (only A-Z fold); values are returned as stored,
// with no entity decoding. Text is UTF-8; positions are byte offsets, which find the same places
// as character positions because UTF-8 sequences never match inside one another.
//
// Reader: load -> SetMainNode(name) -> for i in 1..Nodes(): LoadNode(i), GetItem..., CloseNode().
// Writer: WOpenNode -> item writers -> WCloseNode -> WSaveToRegistry (on a fresh object).
class TagText {
 public:
  TagText() = default;
  // Loads the file when the name is not empty.
  explicit TagText(const std::string& fileName);

  // Loading. Each replaces the document.
  // The file's lines, each followed by CR LF; the encoding from a byte-order mark (UTF-8, UTF-16),
  // else Windows-1252. A missing file (or folder) gives an empty document. Throws
  // std::runtime_error with the system's reason when the file exists but cannot be read.
  void LoadFromFile(const std::string& path);
  // The bytes decoded as given; no byte-order-mark detection, no line-end change. Plain ASCII
  // is taken over as it is.
  void LoadFromStream(std::string bytes, TextEncoding encoding);
  // The string value `xmlName` under the key `userNode` of the store (empty when missing). A store
  // failure is not thrown: the document keeps what it held and the failure's text is returned
  // for the caller to show. The result is empty on success.
  [[nodiscard]] std::string LoadFromRegistry(UserStore& store, const std::string& userNode,
                                             const std::string& xmlName);

  // Reading.
  // Locates every node of that name (exact, case-sensitive) in document order. The result is
  // Nodes() > 0; callers judge by Nodes(). A node whose closing tag is missing is counted with
  // empty content and ends the search.
  bool SetMainNode(std::string_view it);
  // For 1 <= itm <= Nodes(): makes node itm the current node and returns true; otherwise returns
  // false and keeps the current node's text.
  bool LoadNode(std::int64_t itm);
  // The content of node n (1-based); empty when n is out of range or the node has no content.
  std::string GetNodeData(std::int64_t n) const;
  // Ends the work on the current node (nothing to release).
  void CloseNode() {}
  // The item's value with a CDATA wrapper removed; empty when missing.
  std::string GetItem(std::string_view item) const;
  // The item's value as an integer (see StrToInt32 in tag_rules.h); 0 when missing or not an
  // integer.
  std::int32_t GetItemInt(std::string_view item) const;
  // dataValue := (value == "1") when the item exists, else defaultValue.
  void ReadBool(std::string_view item, bool& dataValue, bool defaultValue) const;

  // Writing. Each appends one line ending in CR LF.
  void WAddData(std::string_view s);
  // "<node> // comment", or "<node>" with an empty comment.
  void WOpenNode(std::string_view node, std::string_view comment);
  // "    <child>xmldata</child>".
  void WAddChild(std::string_view child, std::string_view xmldata);
  // As above, the data wrapped in CDATA when includeCData is set and the data is not empty, and
  // followed by " // comment" when the comment is not empty.
  void WAddChild(std::string_view child, std::string_view xmldata, std::string_view comment,
                 bool includeCData);
  void WAddChildInt(std::string_view child, std::int32_t value);
  // The value "1" or "0".
  void WAddChildBool(std::string_view child, bool value, std::string_view comment);
  // "</node>".
  void WCloseNode(std::string_view node);
  // Stores the document as the string value `xmlName` under `userNode`. Throws what the store
  // throws.
  void WSaveToRegistry(UserStore& store, const std::string& userNode,
                       const std::string& xmlName) const;

  const std::string& Data() const { return data_; }
  std::uint32_t Nodes() const { return nodes_; }
  const std::string& NodeData() const { return nodeData_; }
  const std::string& EntryNode() const { return entryNode_; }
  const std::string& ExitNode() const { return exitNode_; }

 private:
  // The value of the item inside the current node, unless it is missing.
  std::optional<std::string_view> LocateItem(std::string_view item) const;

  std::vector<std::size_t> nodeLocsStart_;  // offset of each node's first content byte
  std::vector<std::size_t> nodeLocsEnd_;    // offset just past each node's content
  std::string entryNode_;
  std::string exitNode_;
  std::string data_;
  std::uint32_t nodes_ = 0;
  std::string nodeData_;
  std::string nodeDataLower_;  // nodeData_ with A-Z folded, for the item search
};

}  // namespace cw
