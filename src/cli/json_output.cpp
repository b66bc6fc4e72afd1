#include "cli/json_output.h"

#include "core/base/text_util.h"

namespace cw::cli {
namespace {

void AppendEscape(std::string& out, unsigned value) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
}

// A JSON string for bytes that are meant to be UTF-8. A byte that is not part of a UTF-8 character
// becomes the lone surrogate U+DC00 + byte (as Python's "surrogateescape" reads it), so the
// original bytes can be had back and two different names never give one text. Control characters,
// the C1 controls and U+2028/U+2029 are escaped, so the text is safe on a terminal as well.
void AppendQuoted(std::string& out, std::string_view bytes) {
  out.push_back('"');
  for (std::size_t i = 0, len = 0; i < bytes.size(); i += len) {
    char32_t c = 0;
    if (!DecodeUtf8(bytes, i, c, len)) {
      for (std::size_t k = 0; k < len; ++k) {
        AppendEscape(out, 0xDC00 + static_cast<unsigned char>(bytes[i + k]));
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
          AppendEscape(out, static_cast<unsigned>(c));
        } else {
          out.append(bytes.substr(i, len));
        }
    }
  }
  out.push_back('"');
}

// Compact JSON text, as nlohmann's dump(-1) writes it, but with strings written by AppendQuoted.
void AppendValue(std::string& out, const JsonObject& value) {
  if (value.is_string()) {
    AppendQuoted(out, value.get_ref<const std::string&>());
  } else if (value.is_object()) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, item] : value.items()) {
      if (!first) out.push_back(',');
      first = false;
      AppendQuoted(out, key);
      out.push_back(':');
      AppendValue(out, item);
    }
    out.push_back('}');
  } else if (value.is_array()) {
    out.push_back('[');
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out.push_back(',');
      AppendValue(out, value[i]);
    }
    out.push_back(']');
  } else {
    out += value.dump();  // numbers, true, false, null
  }
}

}  // namespace

JsonObject EntryJson(const RomFile& entry, const std::string& typeText) {
  JsonObject o = JsonObject::object();
  // The column pads "(NDS) " for the eye; a script compares the word.
  std::string type = typeText;
  while (!type.empty() && type.back() == ' ') type.pop_back();
  o["type"] = type;
  o["file"] = entry.IsPacked ? entry.PackedFile : entry.FileFullPath;
  o["entry"] = entry.IsPacked ? JsonObject(EntryPathText(entry)) : JsonObject(nullptr);
  o["size"] = entry.RomSize;
  return o;
}

std::string JsonArrayText(const JsonObject& array) {
  JsonArrayStream stream;
  std::string text;
  for (const JsonObject& value : array) text.append(stream.Element(value));
  text.append(stream.End());
  return text;
}

std::string JsonArrayStream::Element(const JsonObject& value) {
  std::string text = any_ ? ",\n  " : "[\n  ";
  any_ = true;
  AppendValue(text, value);
  return text;
}

std::string JsonArrayStream::End() const {
  return any_ ? "\n]\n" : "[]\n";
}

}  // namespace cw::cli
