// Build step: compresses a file as a zlib stream and writes it as a C++ source file holding the
// bytes and a function that returns them. With "-" for the input the function returns no bytes.
//
//   embed_zlib INPUT|- OUTPUT.cpp NAMESPACE FUNCTION
#include <zlib.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "build_step.h"

int main(int argc, char** argv) {
  constexpr char kStep[] = "embed_zlib";
  const auto args = build_step::ParseArgs(kStep, argc, argv);
  if (!args) return 2;

  std::vector<unsigned char> packed;
  if (args->input != "-") {
    const std::optional<std::string> raw = build_step::ReadInput(kStep, args->input);
    if (!raw) return 1;
    uLongf size = compressBound(static_cast<uLong>(raw->size()));
    packed.resize(size);
    const int rc = compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(raw->data()),
                             static_cast<uLong>(raw->size()), Z_BEST_COMPRESSION);
    if (rc != Z_OK) {
      std::cerr << kStep << ": compression failed: " << zError(rc) << "\n";
      return 1;
    }
    packed.resize(size);
  }

  const std::string& ns = args->ns;
  std::ostringstream src;
  src << "// Generated at build time by embed_zlib; not to be edited or committed.\n"
      << "#include <string_view>\n\nnamespace {\n\nconst unsigned char kBytes[] = {";
  if (packed.empty()) src << "0";
  for (std::size_t i = 0; i < packed.size(); ++i) {
    if (i % 20 == 0) src << "\n";
    src << static_cast<unsigned>(packed[i]) << ",";
  }
  src << "\n};\n\n}  // namespace\n\nnamespace " << ns << " {\n\nstd::string_view "
      << args->function << "() {\n  return {reinterpret_cast<const char*>(kBytes), "
      << packed.size() << "u};\n}\n\n}  // namespace " << ns << "\n";
  return build_step::WriteOutput(kStep, args->output, src.str()) ? 0 : 1;
}
