#pragma once
// What the build steps of this folder share: their command line, INPUT|- OUTPUT.cpp NAMESPACE
// FUNCTION; reading the input; writing the C++ source they make. Each says what went wrong on
// standard error, named by the step.

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace build_step {

struct Args {
  std::string input;  // "-" for none
  std::string output;
  std::string ns;
  std::string function;
};

// The arguments; nothing, after the usage is shown, when they are not four.
inline std::optional<Args> ParseArgs(const char* step, int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: " << step << " INPUT|- OUTPUT.cpp NAMESPACE FUNCTION\n";
    return std::nullopt;
  }
  return Args{argv[1], argv[2], argv[3], argv[4]};
}

// The bytes of the input file; nothing when it cannot be read.
inline std::optional<std::string> ReadInput(const char* step, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << step << ": cannot read " << path << "\n";
    return std::nullopt;
  }
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the source made; false when it cannot be written.
inline bool WriteOutput(const char* step, const std::string& path, const std::string& source) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << source;
  out.close();
  if (!out) {
    std::cerr << step << ": cannot write " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace build_step
