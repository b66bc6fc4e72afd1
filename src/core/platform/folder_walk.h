#pragma once
// What the folder walks of both systems share (posix/ and win32/find_files_*.cpp): the options
// worked out once per walk, the name and kind tests, the handing on of a taken entry and the walk
// into the subfolders. Each system's side reads its folders its own way.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/find_files.h"

namespace cw::walk_detail {

enum class Kind { File, Directory, LinkToDirectory, Special };

// Events run every this many entries while one folder is read: a folder of 100,000 files must not
// hold the window for the whole of it.
constexpr std::size_t kPumpEvery = 128;

class FolderWalk {
 public:
  FolderWalk(std::vector<std::string>& list, const FindFilesOptions& options,
             std::vector<std::int64_t>& sizes, bool& stop, const std::function<void()>& pump);
  virtual ~FolderWalk() = default;
  FolderWalk(const FolderWalk&) = delete;
  FolderWalk& operator=(const FolderWalk&) = delete;

  // `folder` ends with a path delimiter.
  virtual void Walk(const std::string& folder) = 0;

 protected:
  // The name's extension, from its last dot, is one the options ask for (or they ask for none).
  bool ExtensionTaken(const char* name, std::size_t length) const;
  // A taken entry of this kind may go on the list.
  bool KindTaken(Kind kind) const;
  // Puts a taken entry on the list when its size suits; true when the walk ends with it.
  bool Deliver(std::string&& path, std::int64_t size);
  // A folder that could not be listed: reported unless it is gone.
  void Unreadable(const std::string& folder, int error);
  // After a folder's own entries: its subfolders, one after another, unless the walk ends.
  void WalkSubfolders(const std::vector<std::string>& subfolders);

  std::vector<std::string>& list_;
  const FindFilesOptions& o_;
  std::vector<std::int64_t>& sizes_;
  bool& stop_;
  const std::function<void()>& pump_;
  const std::string lowerExtensions_;
  const bool anyName_;
};

}  // namespace cw::walk_detail
