// Build step: works out what a verify needs of each release of the ROM list (release number,
// size, CRC-32, title and serial, read by the reader's own rules) and writes it as a C++ source
// file holding a table and a function that returns it. The program then need not inflate and read
// the whole list before it can verify. A list that is not plain ASCII (which the reader would
// convert) or that stores a NUL in a value gets no table: the function returns nothing and the
// program reads the list itself. With "-" for the input the table is empty.
//
//   romlist_index INPUT|- OUTPUT.cpp NAMESPACE FUNCTION
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "build_step.h"
#include "core/base/tag_rules.h"

namespace {

struct Release {
  std::uint32_t releaseNumber = 0;
  std::uint32_t romSize = 0;
  std::optional<std::uint32_t> crc;
  std::string title;
  std::string serial;
};

// The releases as the reader finds them; nothing when the table cannot stand for the list.
std::optional<std::vector<Release>> ReadReleases(const std::string& text) {
  if (!cw::tag_rules::IsAscii(text)) return std::nullopt;
  std::vector<std::size_t> starts;
  std::vector<std::size_t> ends;
  cw::tag_rules::FindNodes(text, "<game>", "</game>", starts, ends);
  std::vector<Release> releases;
  releases.reserve(starts.size());
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::string node =
        ends[k] > starts[k] ? text.substr(starts[k], ends[k] - starts[k]) : std::string();
    std::string lower = node;
    cw::tag_rules::FoldAscii(lower);
    const auto item = [&](std::string_view name) {
      return cw::tag_rules::ItemText(cw::tag_rules::LocateItem(node, lower, name));
    };
    Release r;
    r.releaseNumber = static_cast<std::uint32_t>(cw::StrToInt32(item("releaseNumber")).value_or(0));
    r.romSize = static_cast<std::uint32_t>(cw::StrToInt32(item("romSize")).value_or(0));
    r.crc = cw::RomCrcOfNode(node);
    r.title = item("title");
    r.serial = item("serial");
    if (r.title.find('\0') != std::string::npos || r.serial.find('\0') != std::string::npos) {
      return std::nullopt;
    }
    releases.push_back(std::move(r));
  }
  return releases;
}

// A C++ string literal of plain ASCII text.
std::string Literal(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    // '?' too: two of them could start a trigraph.
    if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\' && c != '?') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", static_cast<unsigned>(c) & 0xFFu);
      out += escaped;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  constexpr char kStep[] = "romlist_index";
  const auto args = build_step::ParseArgs(kStep, argc, argv);
  if (!args) return 2;

  std::optional<std::vector<Release>> releases = std::vector<Release>();
  if (args->input != "-") {
    const std::optional<std::string> text = build_step::ReadInput(kStep, args->input);
    if (!text) return 1;
    releases = ReadReleases(*text);
    if (!releases) {
      std::cerr << kStep << ": " << args->input
                << " is not plain ASCII text; the program will read the list when it runs\n";
    }
  }

  const std::string& ns = args->ns;
  std::ostringstream src;
  src << "// Generated at build time by romlist_index; not to be edited or committed.\n"
      << "#include \"core/catalogue/rom_db.h\"\n\n";
  if (releases && !releases->empty()) {
    src << "namespace {\n\nconstexpr cw::BuiltInRelease kReleases[] = {\n";
    for (const Release& r : *releases) {
      src << "    {" << r.releaseNumber << "u, " << r.romSize << "u, " << (r.crc ? "true" : "false")
          << ", " << (r.crc ? *r.crc : 0u) << "u, " << Literal(r.title) << ", " << Literal(r.serial)
          << "},\n";
    }
    src << "};\n\n}  // namespace\n\n";
  }
  src << "namespace " << ns << " {\n\nstd::optional<std::span<const cw::BuiltInRelease>> "
      << args->function << "() {\n";
  if (!releases) {
    src << "  return std::nullopt;\n";
  } else if (releases->empty()) {
    src << "  return std::span<const cw::BuiltInRelease>();\n";
  } else {
    src << "  return std::span<const cw::BuiltInRelease>(kReleases);\n";
  }
  src << "}\n\n}  // namespace " << ns << "\n";

  return build_step::WriteOutput(kStep, args->output, src.str()) ? 0 : 1;
}
