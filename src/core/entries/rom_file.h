#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/entries/rom_outcome.h"
#include "core/image/rom_types.h"

namespace cw {

enum class PackTypes : std::uint8_t { packNone = 0, packZIP = 1, packRAR = 2, pack7Zip = 3 };

// One image found by a scan: a plain file or an entry inside an archive. A plain value: the found
// list keeps its parts (FoundList) and makes one whenever it is asked for a row; a run works on
// such a copy, whose working fields (TrimSize, OutputFolder, the unpacked FileFullPath) go with it.
struct RomFile {
  RomTypes RomType = RomTypes::romNone;
  PackTypes PackType = PackTypes::packNone;
  std::string RomTypeStr;   // NDS, GBA, 3DS or 3DZ
  std::string PackTypeStr;  // empty, or the archive's extension upper-cased without its dot
  std::int64_t RomSize = 0;
  bool IsPacked = false;
  std::string PackedFile;    // full path of the archive
  std::string FileFullPath;  // the image; for archive entries the unpacked file once unpacked
  std::string FilePath;      // folder of the file (or of the archive), with a trailing '/'
  std::string FileName;      // name of the file, or the entry name as the archive lists it
  // The entry's path inside its archive, folders included, where FileName holds its name alone
  // (RAR, 7z); empty otherwise. Two entries in different folders differ here.
  std::string EntryPath;
  // Which entry of its archive this is (its position in the archive's listing): two entries may
  // share a listed name. -1 for plain files and for entries known by their name alone.
  std::int64_t EntryIndex = -1;
  bool HasWifi = false;
  std::uint32_t TrimSize = 0;  // length to cut to; 0 means nothing is to be written
  std::string OutputFile;      // declared, never used
  std::string OutputFolder;    // where the trim run writes the result, with a trailing '/'
  std::string Title;           // the release's title, once identified; empty until then
  RomOutcome Outcome;          // what the last run said about this entry
};

// How an archive entry is named to the user: its path inside the archive (EntryPath, else
// FileName).
const std::string& EntryPathText(const RomFile& entry);

// How a trim or restore log line names an entry's image: its path, or its archive and its name
// there as the archive lists it.
std::string ImageText(const RomFile& entry);

}  // namespace cw
