#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cw {

// What a folder walk takes. Hidden entries are those whose name begins with a dot; "system"
// entries are the special files (pipes, sockets, devices), which are never worth opening.
struct FindFilesOptions {
  std::string mask = "*.*";  // name pattern; "*.*" and "*" take every name
  bool stopAtFirst = false;
  bool recursive = true;
  std::string extensions;  // when not empty, a name's extension must occur in this text
  bool matchSize = false;
  std::int64_t size = 0;
  bool includeSystem = false;
  bool includeHidden = true;
  bool includeDirectories = false;
  bool addSizes = true;
  // Takes no entry's kind from the listing, as on file systems whose listings do not give it, so
  // that every kind is asked of the entry itself.
  bool ignoreEntryTypes = false;
  // Called with a folder (without its trailing '/') that exists but cannot be listed, and the
  // errno value of the failure. A folder that is gone is not reported.
  std::function<void(const std::string& folder, int error)> onUnreadable;
  // When set, each taken entry is handed here as soon as it is found (its path and, with addSizes,
  // its size; else 0) instead of being appended to the lists, so that a caller can show it at
  // once and need not hold every path of a large tree.
  std::function<void(std::string&& path, std::int64_t size)> onFound;
};

// Walks `folder` depth first: its own entries in listing order, then each subfolder (folders whose
// name begins with a dot and links to folders are not entered). Each folder is read once; an entry
// whose name is not taken costs no system call unless it may be a folder to enter and the listing
// does not say. Appends folder + name of each taken entry to `list` and, with addSizes, its size
// (a link's target's) to `sizes`. `pump` runs once at the start of every folder and every 128
// entries of it; raising `stop` meanwhile ends the walk before the next subfolder.
void FindFiles(std::vector<std::string>& list, const std::string& folder,
               const FindFilesOptions& options, std::vector<std::int64_t>& sizes, bool& stop,
               const std::function<void()>& pump);

}  // namespace cw
