#pragma once

// RAR access: list the entries of a RAR archive and unpack one of them by name. Failures are
// raised as RarException with the texts of the UnRAR interface's error codes, which libarchive's
// reports are mapped onto.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/rar_headers.h"

namespace cw {

class RarException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Data that fails its CRC-32 or BLAKE2sp, or that is not as long as the header lists (a cut-off
// archive, a volume set without its last volume): the entry is damaged.
class RarDamagedEntry : public RarException {
 public:
  using RarException::RarException;
};

using fSizesArray = std::vector<std::int64_t>;
// Told the number of bytes just unpacked.
using RarProgressHook = std::function<void(std::int64_t bytes)>;

// The error codes of the UnRAR interface, which the texts below are keyed by.
enum RarErrorCode : int {
  ERAR_END_ARCHIVE = 10,
  ERAR_NO_MEMORY = 11,
  ERAR_BAD_DATA = 12,
  ERAR_BAD_ARCHIVE = 13,
  ERAR_UNKNOWN_FORMAT = 14,
  ERAR_EOPEN = 15,
  ERAR_ECREATE = 16,
  ERAR_ECLOSE = 17,
  ERAR_EREAD = 18,
  ERAR_EWRITE = 19,
  ERAR_SMALL_BUF = 20,
  ERAR_UNKNOWN = 21,
  ERAR_MISSING_PASSWORD = 22,
};

// Text for a failure to open the archive (empty for codes without one).
std::string RarOpenErrorText(int code, const std::string& archivePath);
// Text for a failure to read or unpack an entry (empty for codes without one).
std::string RarProcessErrorText(int code);

// Appends the name and unpacked size of every entry, in archive order (through all volumes of a
// set that starts at `archivePath`); with `namesOnly` each name without its folders. Entries
// listed before an error stay in the lists. Refusals name their cause: "solid RAR archives are
// not supported", "encrypted archive headers".
void RarListFiles(const std::string& archivePath, std::vector<std::string>& list,
                  fSizesArray& sizes, bool namesOnly);

// Unpacks the entry whose name without folders equals `entryName` (letter case included) into
// destFolder + (destName, or entryName when empty), replacing a file there: the entry at position
// `entryIndex` of the listing, or with -1 the first of that name. Returns false when the archive
// holds no such entry. A folder entry makes a folder there; links are passed over and encrypted
// entries are never written. Data that is shorter or longer than listed, or fails the CRC-32 or
// BLAKE2sp its header records, raises RarDamagedEntry and leaves no file.
// Whatever `progress` throws ends the unpack with no file left. Without `replaceExisting` a file
// that stands at the target's name at the end stays, and std::system_error (file_exists) is thrown.
bool RarExtractFile(const std::string& archivePath, const std::string& entryName,
                    const std::string& destFolder, const std::string& destName,
                    const RarProgressHook& progress = {}, std::int64_t entryIndex = -1,
                    bool replaceExisting = true);

}  // namespace cw
