// Replays the kept inputs of the tag-text reader fuzz target (its own invariant check runs on
// each).
#include <gtest/gtest.h>

#include "fuzz_replay.h"
#include "tag_text_case.h"

namespace cw {
namespace {

TEST(TagTextFuzz, KeptInputsStillPass) {
  test::ReplayKeptInputs({CW_TAG_TEXT_REGRESSIONS}, fuzz::RunTagTextCase);
}

}  // namespace
}  // namespace cw
