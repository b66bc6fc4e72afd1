#pragma once

// The archive layer as the run sees it: listing an archive and unpacking one of its entries each
// return a value; progress, stop requests and event pumping go through ArchiveObserver. The layer
// logs and counts nothing itself: the run turns a result into its log line (ArchiveFailureLine).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/image/image_digest.h"

#include "core/entries/rom_file.h"

namespace cw {

// Why an archive could not be listed or an entry could not be unpacked. Each kind has its own
// log line (ArchiveFailureLine).
enum class ArchiveFailure : std::uint8_t {
  None,
  Unspecified,          // nothing said (the run says "Unpack failed")
  ZipError,             // the ZIP reader's or the file layer's text
  RarError,             // the RAR access's text
  RarNotUnpacked,       // the RAR archive holds no such entry (any more)
  SevenZipUnreadable,   // the 7z archive's headers cannot be read (listing)
  SevenZipNotUnpacked,  // no such entry, or it cannot be unpacked
  Damaged,              // the entry's data is not what was stored
};

// One image entry an archive lists.
struct ArchiveEntry {
  std::string name;         // as the list shows it (RomFile::FileName)
  std::string entryPath;    // its path inside the archive when `name` is its name alone, else ""
  std::int64_t size = 0;    // unpacked
  std::int64_t index = -1;  // its position in the archive's listing (RomFile::EntryIndex)
  PackTypes kind = PackTypes::packNone;
};

// What listing an archive gave: its image entries, and why (part of) it could not be read. Entries
// listed before a failure stay.
struct ArchiveListing {
  std::vector<ArchiveEntry> entries;
  ArchiveFailure failure = ArchiveFailure::None;
  std::string reason;  // the library's text for the failure
};

// Which entry to unpack, where to.
struct UnpackRequest {
  PackTypes kind = PackTypes::packNone;
  std::string archivePath;
  std::string entryName;  // RomFile::FileName
  // RomFile::EntryIndex: which entry of that name is meant; with -1 the first of that name.
  std::int64_t entryIndex = -1;
  std::string destFolder;      // ends with '/'; destFolder + entryName holds the entry afterwards
  std::int64_t entrySize = 0;  // as listed, for the progress bar
  // Without it a file (or link) that stands at the target's name when the unpack is done is left
  // as it is, and the result is TargetTaken.
  bool replaceExisting = true;
};

// What an unpack did. Only Done leaves a file; a failure leaves a file that was already there under
// the target's name as it was, so that file's presence proves nothing.
struct UnpackResult {
  enum class Status : std::uint8_t { Done, Failed, TargetTaken, Stopped };
  Status status = Status::Failed;
  ArchiveFailure failure = ArchiveFailure::None;  // why, when Failed
  std::string reason;                             // the library's text for the failure

  bool done() const { return status == Status::Done; }
};

// The run's side of an unpack: it shows the single-file bar, lets events run and says whether the
// user has asked to stop.
class ArchiveObserver {
 public:
  virtual ~ArchiveObserver() = default;
  virtual void SetUnpackMaximum(std::int64_t bytes) = 0;
  virtual void SetUnpackPosition(std::int64_t bytes) = 0;
  virtual void ProcessEvents() = 0;
  virtual bool StopRequested() const = 0;
};

// What the run needs of the archive layer: list the images inside an archive, and unpack one of
// them for trimming or verifying.
class ArchiveHandler {
 public:
  virtual ~ArchiveHandler() = default;

  // The image entries of the archive.
  virtual ArchiveListing ScanArchive(PackTypes kind, const std::string& archivePath) = 0;

  // A handler of the same kind for another thread to use at the same time as this one; null when
  // there is none (then one thread at a time uses this one).
  virtual std::unique_ptr<ArchiveHandler> NewHandler() const { return nullptr; }

  virtual UnpackResult ExtractRom(const UnpackRequest& request, ArchiveObserver& observer) = 0;

  // Reads the entry named by `request` (its destination unused) in blocks to `consume` instead of
  // into a file, checked as an unpack checks it: a damaged entry gives Failed (Damaged) after its
  // last block has been handed on. `consume` returns false to stop (the result is Stopped); the
  // observer's bar and stop request work as for an unpack. Only for ZIP archives: other kinds give
  // Failed (Unspecified).
  using BlockConsumer = std::function<bool(const char* data, std::size_t size)>;
  virtual UnpackResult ReadEntry(const UnpackRequest& /*request*/, const BlockConsumer& /*consume*/,
                                 ArchiveObserver& /*observer*/) {
    return {UnpackResult::Status::Failed, ArchiveFailure::Unspecified, {}};
  }

  // A run over the list begins: what the handler kept of an archive is checked against the file
  // again before the run uses it.
  virtual void RunStarts() {}
  // The run has ended: the handler lets go of any archive it held open for it.
  virtual void RunEnds() {}

  // The size, CRC-32 and first bytes of the entry (named as for ExtractRom) as the archive's own
  // directory records them, without unpacking it; nothing when the archive keeps no such record
  // (then unpack to check).
  virtual std::optional<ImageDigest> EntryDigest(PackTypes /*kind*/,
                                                 const std::string& /*archivePath*/,
                                                 const std::string& /*entryName*/,
                                                 std::int64_t /*entryIndex*/) {
    return std::nullopt;
  }
};

// The line of the log that tells what the archive answered to a failed listing or unpack of
// `entryName` in `archivePath`: for a listing (pass no entry name) or an unpack result; nothing
// for a failure that says nothing
// (Unspecified), a success or a taken target, and nothing where the entry's own outcome tells it
// (a damaged entry, a stopped unpack: see OutcomeReason).
std::optional<std::string> ArchiveFailureLine(ArchiveFailure failure, const std::string& reason,
                                              const std::string& archivePath,
                                              const std::string& entryName);
std::optional<std::string> UnpackResultLine(const UnpackResult& result,
                                            const std::string& archivePath,
                                            const std::string& entryName);

// The archive kind for a file's extension (.zip, .rar, .7z, ASCII letters folded); packNone for
// any other.
PackTypes PackTypeForName(const std::string& name);

// A name taken from an archive that stays inside the folder it is unpacked to: relative, no ".."
// part, no backslash, drive letter or NUL ("." parts and doubled slashes lead nowhere else), and
// no part that the system would refuse or write under another name (EntryNameProblem).
bool IsSafeEntryName(const std::string& name);
// Why the system refuses a part of an entry's name (NameProblem of its first such part, "." and
// ".." parts aside); empty when it refuses none.
std::string EntryNameProblem(const std::string& name);

}  // namespace cw
