#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cw::test {

// The shared fixtures (real images and archives nobody here wrote) are read in place from the
// folder CW_FIXTURES_DIR names, which lies outside the project: a checkout on its own has none.
inline bool HaveFixtures() {
  std::error_code error;
  return std::filesystem::is_directory(CW_FIXTURES_DIR, error);
}

// A file of the fixtures folder, by its path inside it ("nds/GodMode9i.nds").
inline std::string FixturePath(std::string_view name) {
  return std::string(CW_FIXTURES_DIR) + "/" + std::string(name);
}

// Why a test that reads the fixtures did not run.
inline constexpr const char* kNoFixtures =
    "needs the shared fixtures folder " CW_FIXTURES_DIR
    ", which is absent (set the CMake cache variable CW_FIXTURES_DIR to where it is)";

}  // namespace cw::test

// At the start of a GoogleTest test that reads the fixtures.
#define CW_SKIP_WITHOUT_FIXTURES() \
  if (!::cw::test::HaveFixtures()) GTEST_SKIP() << ::cw::test::kNoFixtures
// At the start of a Qt Test function that reads the fixtures.
#define CW_QSKIP_WITHOUT_FIXTURES() \
  if (!::cw::test::HaveFixtures()) QSKIP(::cw::test::kNoFixtures)
