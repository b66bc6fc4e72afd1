/*
 * Words the log lines for archive results and judges names: which archive kind an extension means,
 * and whether an entry's name may be unpacked. An unpack result is sorted by status first, and
 * only a failed one goes on to be worded by its failure kind; an empty optional means there is
 * nothing to log. Entry names are walked part by part between slashes, once for parts that lead
 * out of the folder and once for parts the system refuses.
 */
#include "core/entries/archive_handler.h"

#include <string_view>

#include "core/base/text_util.h"
#include "core/platform/paths.h"

namespace cw {
namespace {

// The RAR access's texts for a failure to open name the archive themselves.
std::string RarErrorText(const std::string& archivePath, const std::string& reason) {
  // A reason that already holds the path is not given it a second time.
  if (reason.find(archivePath) != std::string::npos) return "Rar error: " + reason;
  return "Rar error: " + archivePath + ": " + (reason.empty() ? "Unknown error" : reason);
}

}  // namespace

std::optional<std::string> ArchiveFailureLine(ArchiveFailure failure, const std::string& reason,
                                              const std::string& archivePath,
                                              const std::string& entryName) {
  switch (failure) {
    case ArchiveFailure::None:
    case ArchiveFailure::Unspecified:
      return std::nullopt;
    case ArchiveFailure::ZipError:
      return "Zip error: " + archivePath + ": " + reason;
    case ArchiveFailure::RarError:
      return RarErrorText(archivePath, reason);
    case ArchiveFailure::RarNotUnpacked:
      return "Rar Extraction Error: " + archivePath + " -> " + entryName;
    case ArchiveFailure::SevenZipUnreadable:
      return "ERROR: Cannot read archive: " + archivePath + ": " + reason;
    case ArchiveFailure::SevenZipNotUnpacked:
      return "7zip Extraction Error: " + archivePath + " -> " + entryName;
    case ArchiveFailure::Damaged:
      break;  // the entry's outcome (OutcomeReason::DamagedEntry) tells it
  }
  return std::nullopt;
}

std::optional<std::string> UnpackResultLine(const UnpackResult& result,
                                            const std::string& archivePath,
                                            const std::string& entryName) {
  switch (result.status) {
    case UnpackResult::Status::Done:
    case UnpackResult::Status::TargetTaken:
    case UnpackResult::Status::Stopped:  // the entry's outcome (OutcomeReason::UnpackStopped)
      return std::nullopt;
    case UnpackResult::Status::Failed:
      break;
  }
  return ArchiveFailureLine(result.failure, result.reason, archivePath, entryName);
}

PackTypes PackTypeForName(const std::string& name) {
  const std::string_view ext = FileExtView(name);
  if (IsAsciiLowerOf(ext, ".zip")) return PackTypes::packZIP;
  if (IsAsciiLowerOf(ext, ".rar")) return PackTypes::packRAR;
  if (IsAsciiLowerOf(ext, ".7z")) return PackTypes::pack7Zip;
  return PackTypes::packNone;
}

std::string EntryNameProblem(const std::string& name) {
  std::size_t start = 0;
  // For "a/b" the parts are "a" and "b"; `start` then becomes 4, past the size of 3, and the loop
  // ends. A trailing slash adds no empty last part here.
  while (start < name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string_view part(name.data() + start, end - start);
    // "." and ".." name no file of their own (IsSafeEntryName refuses a ".." part).
    std::string problem = (part == "." || part == "..") ? std::string() : NameProblem(part);
    if (!problem.empty()) return problem;
    start = end + 1;
  }
  return {};
}

bool IsSafeEntryName(const std::string& name) {
  // The empty test has to come first, as front() needs at least one character.
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
  // The first character is not looked at, so "a:b" is refused just like "C:x".
  if (name.size() >= 2 && name[1] == ':') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string_view part(name.data() + start, end - start);
    // The whole part is compared: "a/../b" is refused although it would stay inside, while "..a"
    // passes this test.
    if (part == "..") return false;
    start = end + 1;
  }
  // A trailing slash would name a folder, not a file. EntryNameProblem passes over ".." parts, so
  // the loop above must have refused them by now.
  return name.back() != '/' && EntryNameProblem(name).empty();
}

}  // namespace cw
