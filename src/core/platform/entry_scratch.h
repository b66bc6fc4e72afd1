#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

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
    if (!path_.empty()) std::filesystem::remove_all(FsPath(path_), ec);
  }

  // Makes the folder under the temporary folder ($TMPDIR, else /tmp), locked and marked as ours,
  // first removing the folders that runs which were killed left there; false when none can be
  // made (a folder made but not marked goes again with this object).
  bool Make() {
    const std::string base = TempFolder();
    RemoveStaleScratchFolders(base);
    path_ = MakeTempFolder(base, kScratchFolderPrefix);
    if (path_.empty()) return false;
    // Locked before it is marked as ours, so that a clean-up never finds it marked and free while
    // it is in use. A clean-up that holds the lock for a moment (the folder not yet marked, so it
    // leaves it) is waited for.
    for (int attempt = 0; lock_.TryLock(path_) == FileLock::Result::InUse && attempt < 200;
         ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return lock_.Held() && MarkScratchFolder(path_);
  }
  // The folder with a trailing delimiter.
  std::string folder() const { return path_ + kPathDelimiter; }

 private:
  std::string path_;
  FileLock lock_;
};

}  // namespace cw
