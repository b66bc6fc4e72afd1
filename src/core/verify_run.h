#pragma once

#include <functional>
#include <string>

#include "core/rom_catalogue.h"
#include "core/rom_file.h"

namespace cw {

// The verification of one list entry.
struct VerifyResult {
  const RomFile* Entry = nullptr;
  VerifyOutcome Outcome;
  std::string Error;  // set when the image could not be read; Outcome is then meaningless
};

using VerifyResultSink = std::function<void(const VerifyResult&)>;

// How verify names an image: its full path, or for an archive entry the archive's path and the
// entry's name in brackets, as the trim run's lines do.
std::string VerifyPathText(const RomFile& entry);

}  // namespace cw
