// Verifying the shown list against the known dumps: one read of each image (none at all for a
// ZIP entry, whose directory holds its CRC), nothing written.
#include "core/verify_run.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/archive_handler.h"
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
  if (archives_ == nullptr || !IsSafeEntryName(e.FileName)) return std::nullopt;
  std::error_code ec;
  std::string base = std::filesystem::temp_directory_path(ec).string();
  if (ec || base.empty()) base = "/tmp";
  std::string scratch = IncludeTrailingPathDelimiter(base) + "cartwhittler-XXXXXX";
  if (::mkdtemp(scratch.data()) == nullptr) return std::nullopt;
  struct Remover {
    const std::string& path;
    ~Remover() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } remove{scratch};
  host_.SetStatusText("Unpacking rom.. " + e.FileName + "    ");
  archives_->ExtractRom(e.PackType, e.PackedFile, e.FileName, scratch + "/", e.RomSize, *this);
  if (!archives_->LastExtractSucceeded() || !IsPresent(scratch + "/" + e.FileName)) {
    return std::nullopt;
  }
  return DigestOfImage(scratch + "/" + e.FileName, -1);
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
        digest = archives_->EntryDigest(e.PackType, e.PackedFile, e.FileName);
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
