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

// The folder Windows keeps the user's data of programs in: %LOCALAPPDATA%\Cartwhittler\ (with a
// trailing delimiter; empty when unset or not absolute). Empty on other systems, which follow
// the XDG rules instead.
std::string LocalAppDataFolder();

// The system's folders for the program's data files, in order: each absolute entry of
// $XDG_DATA_DIRS (/usr/local/share:/usr/share when it is unset or empty) + "/cartwhittler/".
// A package ships its files in /usr/share/cartwhittler.
std::vector<std::string> SystemDataFolders();

// The folders where data files (the ROM list that replaces the built-in one, DAT files) are
// looked up, first match first: on Windows the LocalAppDataFolder, then the user's data folder,
// the system's data folders, then beside the program. Folders with a trailing '/', each once; a
// folder that cannot be told is left out.
std::vector<std::string> DataSearchFolders(const std::string& programFolder);

// Lines for a help text saying where data files are looked up, with the folders as they are
// here, one per line and indented.
std::string DataFoldersHelpText(const std::vector<std::string>& folders);

}  // namespace cw
