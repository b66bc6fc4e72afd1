#include "tag_text_case.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "core/platform/tag_text.h"
#include "core/catalogue/rom_db.h"
#include "core/settings/settings_store.h"
#include "core/base/text_decode.h"

namespace cw::fuzz {
namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string_view NextLine(std::string_view& rest) {
  const std::size_t nl = rest.find('\n');
  const std::string_view line = rest.substr(0, nl);
  rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  return line;
}

// A value written by the writer comes back from the reader unless the dialect cannot carry it.
void CheckRoundTrip(std::string_view node, std::string_view item, std::string_view value,
                    std::int32_t number) {
  if (node.find_first_of("<>/") != std::string_view::npos ||
      item.find_first_of("<>/") != std::string_view::npos || item.empty()) {
    return;
  }
  std::string lowNode(node), lowItem(item);
  for (std::string* s : {&lowNode, &lowItem}) {
    for (char& c : *s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (lowNode == lowItem || lowItem == "n" || lowNode == "n" ||
      value.find("</") != std::string_view::npos ||
      value.find("<![CDATA[") != std::string_view::npos ||
      value.find("]]>") != std::string_view::npos) {
    return;
  }
  TagText w;
  w.WOpenNode(node, "c");
  w.WAddChildInt("n", number);  // first, so that a value holding "<n>" cannot shadow it
  w.WAddChild(item, value);
  w.WCloseNode(node);
  TagText r;
  r.LoadFromStream(w.Data(), TextEncoding::Ansi);
  if (r.Data() != w.Data()) return;  // bytes beyond ASCII change when decoded
  r.SetMainNode(node);
  Check(r.Nodes() == 1);
  Check(r.LoadNode(1));
  Check(r.GetItem(item) == value);
  Check(r.GetItemInt("N") == number);
}

}  // namespace

void RunTagTextCase(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view node = NextLine(rest);
  const std::string_view item = NextLine(rest);
  const std::string_view doc = rest;

  TagText xml;
  switch (flags % 3) {
    case 0:
      xml.LoadFromStream(std::string(doc), TextEncoding::Ansi);
      break;
    case 1:
      xml.LoadFromStream(std::string(doc), TextEncoding::Utf8);
      break;
    default: {
      // What loading a file does with the same bytes.
      const std::string text = NormalizeLineEnds(DecodeTextWithBom(doc));
      Check(NormalizeLineEnds(text) == text);
      xml.LoadFromStream(text, TextEncoding::Utf8);
      Check(xml.Data() == text);
      break;
    }
  }
  const std::string clean = SanitizeUtf8(doc);
  Check(SanitizeUtf8(clean) == clean);

  xml.SetMainNode(node);
  std::size_t total = 0;
  for (std::int64_t i = 0; i <= static_cast<std::int64_t>(xml.Nodes()) + 1; ++i) {
    const bool loaded = xml.LoadNode(i);
    Check(loaded == (i >= 1 && i <= static_cast<std::int64_t>(xml.Nodes())));
    total += xml.GetNodeData(i).size();
    const std::string value = xml.GetItem(item);
    Check(value.size() <= xml.NodeData().size());
    (void)xml.GetItemInt(item);
    bool b = (flags & 8) != 0;
    xml.ReadBool(item, b, b);
    xml.CloseNode();
  }
  Check(total <= xml.Data().size());

  (void)SettingsFromText(doc);
  TagText db;
  db.LoadFromStream(std::string(doc), TextEncoding::Ansi);
  RomDbList list(ReadRomDatabase(db).entries);
  list.SetFilter(item);
  for (std::size_t i = 0; i < list.RowCount(); ++i) (void)list.RowTexts(i);

  const auto number = static_cast<std::int32_t>(size * 2654435761u);
  CheckRoundTrip(node, item, doc.substr(0, 64), (flags & 4) ? -number : number);
}

}  // namespace cw::fuzz
