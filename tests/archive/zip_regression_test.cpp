// Replays the inputs kept in zip_regressions/ (crashes found by the ZIP fuzz target, and hand-made
// hostile archives) through the same steps as the fuzz target. Under the sanitizer build
// (-DCW_SANITIZE=ON) this also catches memory faults.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz_replay.h"
#include "temp_dir.h"
#include "zip_exercise.h"

namespace cw {
namespace {

TEST(ZipRegressionTest, KeptInputsAreHandledWithoutFault) {
  test::TempDir out;
  test::ReplayKeptFiles({CW_ZIP_REGRESSIONS_DIR}, [&](const std::filesystem::path& input) {
    fuzz::ExerciseZipReader(input.string(), out.path().string());
  });
  // Whatever was unpacked went into the folder given, under the one name given.
  for (const auto& e : std::filesystem::directory_iterator(out.path())) {
    EXPECT_EQ(e.path().filename(), "entry");
  }
}

}  // namespace
}  // namespace cw
