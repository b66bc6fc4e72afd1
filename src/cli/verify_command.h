#pragma once

#include <string>

#include "cli/cli_options.h"
#include "core/catalogue/rom_catalogue.h"
#include "core/entries/rom_file.h"
#include "core/run/verify_run.h"

namespace cw::cli {

// The built-in DS list (or its newer copy in a data folder) and every --dat. A --dat that does not
// exist as given is looked up in the data folders. False, with the reason said on standard
// error, when a DAT cannot be used.
bool LoadCatalogue(const CliOptions& options, RomCatalogue& catalogue);

// The verify command: one line (or JSON object) per image on standard output, a summary on
// standard error. Ends the program (ScanCommand::EndProgram) with exit status 1 when a mismatch
// or a read error was found, else 0; it returns only when the command line cannot be used (2).
int RunVerify(const CliOptions& options);
// The restore command: the padding put back, logged as trim logs, then the restore's summary and
// its counters.
int RunRestore(const CliOptions& options);

// verify's line for one verified image, read from the outcome it keeps: STATE, PATH, TITLE, CRC
// separated by tabs. STATE ends in "-listed" when the result comes from the archive's records
// (verify --quick). Made into `line` (emptied first), whose room serves line after line.
void MakeVerifyLine(std::string& line, const RomFile& entry, std::uint32_t crc);

}  // namespace cw::cli
