// Verifying the shown list against the known dumps: one read of each image (none at all for a
// ZIP entry, whose directory holds its CRC), nothing written.
#include "core/verify_run.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/archive_handler.h"
#include "core/entry_scratch.h"
#include "core/file_io.h"
#include "core/image_check.h"
#include "core/rom_session.h"
#include "core/text_util.h"

namespace cw {

std::string VerifyPathText(const RomFile& entry) {
  return entry.IsPacked ? entry.PackedFile + " [" + entry.FileName + "]" : entry.FileFullPath;
}

std::optional<ImageDigest> RomSession::DigestOfImage(const std::string& path,
                                                     std::int64_t fillFrom) {
  const File f = File::OpenRead(path);
  SetProgressPosition(ProgressBar::Single, 0);
  SetProgressMaximum(ProgressBar::Single, f.Size());
  auto last = std::chrono::steady_clock::now();
  return ReadImageDigest(f, fillFrom, [&](std::int64_t done, std::int64_t) {
    if (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(100)) return true;
    SetProgressPosition(ProgressBar::Single, done);
    host_.ProcessEvents();
    last = std::chrono::steady_clock::now();
    return !haltRequested_;
  });
}

std::optional<ImageDigest> RomSession::DigestOfUnpacked(const RomFile& e) {
  EntryScratch scratch;
  if (archives_ == nullptr || !IsSafeEntryName(e.FileName) || !scratch.Make()) return std::nullopt;
  const std::string image = scratch.folder() + e.FileName;
  host_.SetStatusText("Unpacking rom.. " + e.FileName + "    ");
  archives_->ExtractRom(e.PackType, e.PackedFile, e.FileName, e.EntryIndex, scratch.folder(),
                        e.RomSize, true, *this);
  if (!archives_->LastExtractSucceeded() || !IsPresent(image)) return std::nullopt;
  return DigestOfImage(image, -1);
}

void RomSession::VerifyRun(const RomCatalogue& catalogue, const VerifyResultSink& onResult) {
  DisableStuff();
  haltRequested_ = false;
  const std::size_t count = romList_.size();
  SetProgressPosition(ProgressBar::Total, 0);
  SetProgressMaximum(ProgressBar::Total, static_cast<std::int64_t>(count) - 1);
  for (std::size_t i = 0; i < count && !haltRequested_; ++i) {
    SetProgressPosition(ProgressBar::Total, static_cast<std::int64_t>(i));
    const RomFile& e = romList_[i];
    host_.SetStatusText("Verifying " + e.FileName + "    ");
    host_.ProcessEvents();
    if (haltRequested_) break;
    if (settings_.ProcessOnlySelected && !host_.IsRowSelected(i)) continue;

    VerifyResult result;
    result.Entry = &e;
    std::optional<ImageDigest> digest;
    try {
      if (!e.IsPacked) {
        digest = DigestOfImage(e.FileFullPath, -1);
      } else if (archives_ != nullptr) {
        digest = archives_->EntryDigest(e.PackType, e.PackedFile, e.FileName, e.EntryIndex);
        if (!digest) digest = DigestOfUnpacked(e);
      }
      if (haltRequested_) break;
      if (!digest) result.Error = "Cannot read: " + VerifyPathText(e);
    } catch (const std::system_error& err) {
      result.Error = "Cannot read: " + VerifyPathText(e) + ": " + err.code().message();
    }
    if (digest) {
      const std::string code =
          e.RomType == RomTypes::romNDS ? DsGameCode(digest->Head) : std::string();
      result.Outcome = catalogue.Decide(digest->Size, digest->Crc, code);
    }
    onResult(result);
  }
  EnableStuff();
}

}  // namespace cw
