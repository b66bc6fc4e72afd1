/*
 * Builds the list of lookup folders from the location of the running binary and two environment
 * variables, with an empty string standing for a folder that cannot be told.
 */
#include "core/data_folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/text_util.h"

namespace cw {

std::string ProgramFolder() {
  std::error_code ec;
  // On Linux this link leads to the running binary; with `ec` given, a failed read is reported
  // there instead of thrown.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

std::string UserDataFolder() {
  // The XDG base directory rules: a relative XDG_DATA_HOME is invalid and is ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return IncludeTrailingPathDelimiter(xdg) + "cartwhittler/";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return IncludeTrailingPathDelimiter(home) + ".local/share/cartwhittler/";
  }
  return {};
}

std::vector<std::string> DataSearchFolders(const std::string& programFolder) {
  std::vector<std::string> folders;
  if (!programFolder.empty()) folders.push_back(IncludeTrailingPathDelimiter(programFolder));
  const std::string user = UserDataFolder();
  // The comparison keeps one folder from being listed twice when both places have the same
  // spelling.
  if (!user.empty() && (folders.empty() || user != folders.front())) folders.push_back(user);
  return folders;
}

}  // namespace cw
