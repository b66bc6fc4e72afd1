#pragma once

#include <gmock/gmock.h>

#include <cctype>
#include <string>
#include <string_view>

namespace cw::test {

// True when `text` is `prefix`, then one or more decimal digits, then `suffix`. Stands in for
// regular expressions such as "took [0-9]+ ms\\.", which GoogleTest cannot match on Windows.
inline bool IsPrefixNumberSuffix(std::string_view text, std::string_view prefix,
                                 std::string_view suffix) {
  if (text.size() < prefix.size() + suffix.size() + 1) return false;
  if (!text.starts_with(prefix) || !text.ends_with(suffix)) return false;
  const std::string_view digits =
      text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  for (const char c : digits) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

MATCHER_P2(PrefixNumberSuffix, prefix, suffix,
           "is \"" + std::string(prefix) + "\", a number, then \"" + std::string(suffix) + "\"") {
  return IsPrefixNumberSuffix(arg, prefix, suffix);
}

// A line that refuses a name, as the program logs it: on Windows the reason Windows refuses the
// name may follow in brackets.
inline ::testing::Matcher<std::string> RefusalLine(const std::string& line) {
#ifdef _WIN32
  return ::testing::AnyOf(::testing::Eq(line), ::testing::StartsWith(line + " ("));
#else
  return ::testing::Eq(line);
#endif
}

}  // namespace cw::test
