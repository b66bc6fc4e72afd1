#pragma once

#include <string>
#include <system_error>

#include "core/entries/rom_file.h"

namespace cw {

class RomSession;

// The trim-point calculators. Each reads the image at rom.FileFullPath, logs what it finds through
// the session, updates the run counters and leaves in rom.TrimSize the length to cut to, or 0
// when nothing is to be written.
void TrimNDSRom(RomFile& rom, RomSession& session);
void Trim3DSRom(RomFile& rom, RomSession& session);
void TrimGBARom(RomFile& rom, RomSession& session);

// The line for an image that cannot be opened or read: the system's reason, then its name.
std::string CannotAccessLine(const std::string& path, const std::system_error& error);

}  // namespace cw
