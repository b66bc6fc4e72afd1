#pragma once

#include <string>
#include <vector>

namespace cw {

// The folder of the running program (empty when it cannot be told).
std::string ProgramFolder();

// The user's own folder for the program's data files: $XDG_DATA_HOME/cartwhittler, or
// ~/.local/share/cartwhittler when XDG_DATA_HOME is unset, empty or not an absolute path. Empty
// when neither that nor HOME is set. Given with a trailing '/'; it need not exist.
std::string UserDataFolder();

// The folders where data files placed by the user (the ROM list that replaces the built-in one,
// DAT files) are looked up, first match first: beside the program, then the user's data folder.
// Folders with a trailing '/'; a folder that cannot be told is left out.
std::vector<std::string> DataSearchFolders(const std::string& programFolder);

}  // namespace cw
