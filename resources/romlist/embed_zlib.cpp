// Build step: compresses a file as a zlib stream and writes it as a C++ source file holding the
// bytes and a function that returns them. With "-" for the input the function returns no bytes.
//
//   embed_zlib INPUT|- OUTPUT.cpp NAMESPACE FUNCTION
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: embed_zlib INPUT|- OUTPUT.cpp NAMESPACE FUNCTION\n";
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  const std::string ns = argv[3];
  const std::string function = argv[4];

  std::vector<unsigned char> packed;
  if (input != "-") {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::cerr << "embed_zlib: cannot read " << input << "\n";
      return 1;
    }
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    packed.resize(size);
    const int rc = compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()),
                             static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    if (rc != Z_OK) {
      std::cerr << "embed_zlib: compression failed: " << zError(rc) << "\n";
      return 1;
    }
    packed.resize(size);
  }

  std::ostringstream src;
  src << "// Generated at build time by embed_zlib; not to be edited or committed.\n"
      << "#include <string_view>\n\nnamespace {\n\nconst unsigned char kBytes[] = {";
  if (packed.empty()) src << "0";
  for (std::size_t i = 0; i < packed.size(); ++i) {
    if (i % 20 == 0) src << "\n";
    src << static_cast<unsigned>(packed[i]) << ",";
  }
  src << "\n};\n\n}  // namespace\n\nnamespace " << ns << " {\n\nstd::string_view " << function
      << "() {\n  return {reinterpret_cast<const char*>(kBytes), " << packed.size()
      << "u};\n}\n\n}  // namespace " << ns << "\n";

  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << src.str();
  out.close();
  if (!out) {
    std::cerr << "embed_zlib: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
