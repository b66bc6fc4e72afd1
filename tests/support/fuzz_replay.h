#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace cw::test {

// Replays the inputs kept for a fuzz target (the ones it once failed on, its seeds), one file
// each, in name order: `replay` is called with each file's path, with the file's name on every
// failure it reports. A folder without any input fails the test, as a wrong folder name would
// otherwise pass unnoticed. Returns how many inputs were replayed.
template <typename Replay>
std::size_t ReplayKeptFiles(std::initializer_list<std::filesystem::path> folders, Replay replay) {
  std::size_t count = 0;
  for (const std::filesystem::path& folder : folders) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    EXPECT_FALSE(inputs.empty()) << "no kept inputs in " << folder;
    for (const std::filesystem::path& input : inputs) {
      SCOPED_TRACE(input.filename().string());
      replay(input);
    }
    count += inputs.size();
  }
  return count;
}

// The same for a target that takes the input's bytes: `replay(data, size)`, as libFuzzer calls it.
template <typename Replay>
std::size_t ReplayKeptInputs(std::initializer_list<std::filesystem::path> folders, Replay replay) {
  return ReplayKeptFiles(folders, [&](const std::filesystem::path& input) {
    std::ifstream in(input, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    replay(bytes.data(), bytes.size());
  });
}

}  // namespace cw::test
