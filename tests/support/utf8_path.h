#pragma once

#include <filesystem>
#include <string>

namespace cw::test {

// A path from its UTF-8 spelling, as the program keeps paths. On Windows a narrow string would
// go through the C runtime's code page, which need not be UTF-8; there it is widened as UTF-8.
inline std::filesystem::path Utf8Path(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(utf8);
#endif
}

}  // namespace cw::test
