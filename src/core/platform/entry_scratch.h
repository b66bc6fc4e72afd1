#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "core/base/text_util.h"
#include "core/platform/file_io.h"

namespace cw {

// A private folder for an unpacked image that must not stay (a dry run, a verify), locked while it
// exists and removed with its content when the entry is done.
class EntryScratch {
 public:
  EntryScratch() = default;
  EntryScratch(const EntryScratch&) = delete;
  EntryScratch& operator=(const EntryScratch&) = delete;
  ~EntryScratch() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }

  // Makes the folder under the temporary folder ($TMPDIR, else /tmp), locked and marked as ours,
  // first removing the folders that runs which were killed left there; false when none can be
  // made (a folder made but not marked goes again with this object).
  bool Make() {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    RemoveStaleScratchFolders(base);
    std::string pattern = IncludeTrailingPathDelimiter(base) + kScratchFolderPrefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    path_ = pattern;
    // Locked before it is marked as ours, so that a clean-up never finds it marked and free while
    // it is in use. A clean-up that holds the lock for a moment (the folder not yet marked, so it
    // leaves it) is waited for.
    for (int attempt = 0; lock_.TryLock(path_) == FileLock::Result::InUse && attempt < 200;
         ++attempt) {
      ::usleep(1000);
    }
    return lock_.Held() && MarkScratchFolder(path_);
  }
  // The folder with a trailing '/'.
  std::string folder() const { return path_ + "/"; }

 private:
  std::string path_;
  FileLock lock_;
};

}  // namespace cw
