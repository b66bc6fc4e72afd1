#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "core/file_io.h"
#include "core/text_util.h"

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

  // Makes the folder under the temporary folder ($TMPDIR, else /tmp), first removing the folders
  // that runs which were killed left there; false when none can be made.
  bool Make() {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    RemoveStaleScratchFolders(base);
    std::string pattern = IncludeTrailingPathDelimiter(base) + kScratchFolderPrefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    path_ = pattern;
    // A clean-up may not take it from here on.
    lock_.TryLock(path_);
    return true;
  }
  // The folder with a trailing '/'.
  std::string folder() const { return path_ + "/"; }

 private:
  std::string path_;
  FileLock lock_;
};

}  // namespace cw
