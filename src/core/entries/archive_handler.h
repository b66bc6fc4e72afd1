#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/image/image_digest.h"

#include "core/entries/rom_file.h"

namespace cw {

class RomSession;

// What the session needs of the archive layer: list the images inside an archive, and unpack one
// of them for trimming. Implementations log their own failures through the session.
class ArchiveHandler {
 public:
  virtual ~ArchiveHandler() = default;

  // Adds each image entry of the archive with RomSession::AddPackedRom.
  virtual void ScanArchive(PackTypes kind, const std::string& archivePath, RomSession& session) = 0;

  // Unpacks the entry `entryName` of the archive so that destFolder + entryName holds it
  // afterwards. `entryIndex` (RomFile::EntryIndex) says which entry of that name is meant; with -1
  // the first of that name is taken. `destFolder` ends with '/'. Success is judged by the caller
  // from that file and LastExtractSucceeded. Without `replaceExisting` a file (or link) that
  // stands at the target's name when the unpack is done is left as it is, and the unpack fails
  // quietly with LastTargetTaken.
  virtual void ExtractRom(PackTypes kind, const std::string& archivePath,
                          const std::string& entryName, std::int64_t entryIndex,
                          const std::string& destFolder, std::int64_t entrySize,
                          bool replaceExisting, RomSession& session) = 0;

  // Whether the last ExtractRom unpacked the entry. A failed unpack leaves a file that was
  // already there under the target's name as it was, so that file's presence proves nothing.
  virtual bool LastExtractSucceeded() const { return true; }

  // The size, CRC-32 and first bytes of the entry (named and placed as for ExtractRom) as the
  // archive's own directory records them, without unpacking it; nothing when the archive keeps no
  // such record (then unpack to check).
  virtual std::optional<ImageDigest> EntryDigest(PackTypes /*kind*/,
                                                 const std::string& /*archivePath*/,
                                                 const std::string& /*entryName*/,
                                                 std::int64_t /*entryIndex*/) {
    return std::nullopt;
  }
  // Whether the last failed ExtractRom has already logged and counted its failure as an error (a
  // damaged or stopped unpack), so the caller adds no line of its own.
  virtual bool LastFailureCounted() const { return false; }
  // Whether the last ExtractRom failed only because its target's name was taken meanwhile (see
  // `replaceExisting`); it has said nothing about it.
  virtual bool LastTargetTaken() const { return false; }
};

// The archive kind for a file's extension (.zip, .rar, .7z, ASCII letters folded); packNone for
// any other.
PackTypes PackTypeForName(const std::string& name);

}  // namespace cw
