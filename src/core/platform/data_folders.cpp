/*
 * Works out from environment variables and the program's own folder where data files may lie, as a
 * list in search order. Each call reads the environment afresh, and nothing here checks that a
 * folder exists. A candidate that cannot be told comes back empty; DataSearchFolders passes every
 * candidate through AddOnce, which drops empty ones and keeps a repeated folder at its earliest
 * place.
 */
#include "core/platform/data_folders.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "core/base/text_util.h"
#include "core/platform/paths.h"

namespace cw {
namespace {

constexpr const char* kOwnFolder = "cartwhittler/";

// The XDG base directory rules take an unset variable and an empty one alike.
std::string_view Env(const char* name) {
  // A string_view must not be built from a null pointer, hence the test. The view points into the
  // environment, so it is good only until that variable changes.
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

void AddOnce(std::vector<std::string>& folders, const std::string& folder) {
  if (folder.empty()) return;
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
    folders.push_back(folder);
  }
}

}  // namespace

std::string UserDataFolder() {
  // A relative XDG_DATA_HOME is invalid and is ignored.
  const std::string_view xdg = Env("XDG_DATA_HOME");
  if (IsAbsolutePath(xdg)) return IncludeTrailingPathDelimiter(xdg) + kOwnFolder;
  const std::string_view home = Env("HOME");
  if (IsAbsolutePath(home)) {
    return IncludeTrailingPathDelimiter(home) + ".local/share/" + kOwnFolder;
  }
  return {};
}

std::vector<std::string> SystemDataFolders() {
  std::string_view dirs = Env("XDG_DATA_DIRS");
#ifdef _WIN32
  // Windows has no system folders of this kind; a list names its folders apart with ';', as ':'
  // follows a drive letter.
  constexpr char kListDelimiter = ';';
#else
  constexpr char kListDelimiter = ':';
  // A list that is set but holds only relative entries does not fall back to this default; it
  // yields no folders.
  if (dirs.empty()) dirs = "/usr/local/share/:/usr/share/";
#endif
  std::vector<std::string> folders;
  // With ':' as delimiter, "/a::b:/c" is cut into "/a", "", "b" and "/c"; only the first and last
  // are absolute and kept.
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(kListDelimiter);
    const std::string_view dir = dirs.substr(0, colon);
    // Relative entries are invalid, as for XDG_DATA_HOME.
    if (IsAbsolutePath(dir)) AddOnce(folders, IncludeTrailingPathDelimiter(dir) + kOwnFolder);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
  }
  return folders;
}

std::vector<std::string> DataSearchFolders(const std::string& programFolder) {
  std::vector<std::string> folders;
  AddOnce(folders, LocalAppDataFolder());
  AddOnce(folders, UserDataFolder());
  for (const std::string& folder : SystemDataFolders()) AddOnce(folders, folder);
  // The program's folder is taken as it is, without kOwnFolder, as these files lie directly beside
  // the program.
  if (!programFolder.empty()) AddOnce(folders, IncludeTrailingPathDelimiter(programFolder));
  return folders;
}

// The text spells out the search order in words, so it has to change together with
// DataSearchFolders.
std::string DataFoldersHelpText(const std::vector<std::string>& folders) {
#ifdef _WIN32
  std::string text =
      "A newer ROM list saved as ADVANsCEne_NDScrc.xml, and DAT files, are looked up\n"
      "in %LOCALAPPDATA%\\Cartwhittler, then in the folders of the XDG rules when\n"
      "XDG_DATA_HOME or XDG_DATA_DIRS is set, then beside the program; the first list\n"
      "found is used. Here:\n";
#else
  std::string text =
      "A newer ROM list saved as ADVANsCEne_NDScrc.xml, and DAT files, are looked up\n"
      "in $XDG_DATA_HOME/cartwhittler (by default ~/.local/share/cartwhittler), then in\n"
      "cartwhittler/ under each folder of $XDG_DATA_DIRS (by default /usr/local/share\n"
      "and /usr/share), then beside the program; the first list found is used. Here:\n";
#endif
  for (const std::string& folder : folders) text += "  " + folder + "\n";
  return text;
}

}  // namespace cw
