// Replays the kept inputs of the DAT reader fuzz target (its own invariant check runs on each).
#include <gtest/gtest.h>

#include "dat_reader_case.h"
#include "fuzz_replay.h"

namespace cw {
namespace {

TEST(DatReaderFuzz, KeptInputsStillPass) {
  test::ReplayKeptInputs({CW_DAT_READER_REGRESSIONS}, fuzz::RunDatReaderCase);
}

}  // namespace
}  // namespace cw
