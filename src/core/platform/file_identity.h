#pragma once

// The platform layer: every call to the operating system goes through the headers of this folder.
// They are portable; each system has its side in a sub-folder the build chooses (posix/ here).
// Paths are UTF-8 text; errors are errno values of the generic category.

#include <cstdint>
#include <string>

namespace cw {

// What tells one file from every other while it exists: its volume and its number there (device
// and inode here; 128 bits, as some file systems number their files so).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t idHigh = 0;
  std::uint64_t idLow = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  // "VOLUME:ID" in decimal (the id's high part only when it has one), for keys.
  std::string Text() const;
};

}  // namespace cw
