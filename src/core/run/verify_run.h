#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/catalogue/rom_catalogue.h"
#include "core/entries/rom_file.h"

namespace cw {

class ArchiveHandler;

// The verification of one list entry.
struct VerifyResult {
  // The run's copy of the entry, as the result left it, and its row in the shown list.
  const RomFile* Entry = nullptr;
  std::size_t Row = 0;
  VerifyOutcome Outcome;
  bool Unreadable = false;  // the image could not be read; Outcome is then meaningless
  std::string ErrorDetail;  // the system's reason it could not be read, when there is one
  // A quick verify judged this archive entry from the size and CRC-32 its archive records,
  // without reading its bytes.
  bool FromArchiveRecords = false;
};

using VerifyResultSink = std::function<void(const VerifyResult&)>;

// How many results of a verify came to each state, and how many images could not be read.
struct VerifyTally {
  std::size_t verified = 0, verifiedTrimmed = 0, mismatch = 0, unknown = 0, unreadable = 0;
  std::size_t fromArchiveRecords = 0;  // of the four states, those a quick verify took unread
  void Add(const VerifyResult& result);
};

// How verify names an image: its full path, or for an archive entry the archive's path and the
// entry's name in brackets, as the trim run's lines do.
std::string VerifyPathText(const RomFile& entry);

// The outcome a verify result leaves on its entry: Verified, VerifiedTrimmed, Mismatch (its
// Detail the hash that differed, if any) or Unknown, Listed when taken from the archive's records;
// an Error (CannotRead) when the image could not be read.
RomOutcome VerifyOutcomeOf(const RomFile& entry, const VerifyResult& result);
// Its log line: "Verified: <path> = <title>", "Verified (trimmed): ...", "Mismatch: <path>: not a
// known dump of <title>", "Mismatch: <path>: the CRC-32 of <title>, but not its SHA-1" (or MD5),
// "Unknown: <path>", or "ERROR: Cannot read: <path>[: <reason>]"; a result taken from the
// archive's records ends in " (from archive records)".
std::string VerifyLogLine(const RomFile& entry, const VerifyResult& result);

// The catalogue Verify and Restore match images against: the user's DAT files and folders first
// (a dump both know is named as the user's DAT names it), then the ROM list as found in
// `dataFolders` (else the built-in one). A zipped DAT is read through `archives` (without it, it
// is refused). Throws CatalogueError for a DAT that cannot be used; returns the ROM list's error
// text (empty when it loaded), the catalogue then going without it.
std::string BuildCatalogue(RomCatalogue& catalogue, const std::vector<std::string>& dats,
                           const std::vector<std::string>& dataFolders,
                           ArchiveHandler* archives = nullptr);

// Reads a ZIP archive's DATs straight from it, unpacked into the catalogue's reader as a stream:
// each .dat and .xml entry, in the archive's order. A ZIP without one, or one that cannot be read,
// is a CatalogueError naming the archive (and the entry) with the reader's reason.
DatArchiveReader ZippedDatReader(ArchiveHandler& archives);

}  // namespace cw
