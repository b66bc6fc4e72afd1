// Replays the kept inputs of the trim-point fuzz target (its own invariant check runs on each).
#include <gtest/gtest.h>

#include "fuzz_replay.h"
#include "trim_point_case.h"

namespace cw {
namespace {

TEST(TrimPointFuzz, KeptInputsStillPass) {
  test::ReplayKeptInputs({CW_TRIM_POINT_REGRESSIONS}, fuzz::RunTrimPointCase);
}

}  // namespace
}  // namespace cw
