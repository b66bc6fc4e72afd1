/*
 * Switches the settings between writing beside the source images and writing to one chosen folder,
 * and supplies the panel text for either. FolderMode 2 stands for the chosen folder; any other
 * value is read as in place, which is stored as 1.
 */
#include "core/output_mode.h"

#include "core/file_io.h"
#include "core/text_util.h"

namespace cw {
namespace {

constexpr char kInPlaceText[] = "Output folder: [Use Original rom folder]";
constexpr char kFolderPrefix[] = "Output folder: ";

}  // namespace

std::string OutputFolderStatusText(const CartwhittlerSettings& settings) {
  if (settings.FolderMode != 2) return kInPlaceText;
  if (DirectoryExistsQuiet(settings.WriteFolder)) return kFolderPrefix + settings.WriteFolder;
  return std::string(kFolderPrefix) + "[Not Set]";
}

std::string UseOriginalRomFolder(CartwhittlerSettings& settings) {
  settings.FolderMode = 1;
  return kInPlaceText;
}

OutputFolderChoice UseOutputFolder(CartwhittlerSettings& settings,
                                   const std::optional<std::string>& picked) {
  OutputFolderChoice choice;
  if (!picked) {
    choice.statusText = UseOriginalRomFolder(settings);
    return choice;
  }
  settings.WriteFolder = *picked;
  // Checked before FolderMode becomes 2, so a cancelled or unusable pick ends in place.
  if (settings.WriteFolder.empty() || !DirectoryExistsQuiet(settings.WriteFolder)) {
    choice.message = "Folder doesn't exist";
    choice.statusText = UseOriginalRomFolder(settings);
    return choice;
  }
  settings.FolderMode = 2;
  // The delimiter is added before the text is built, so the panel shows the path exactly as
  // stored.
  settings.WriteFolder = IncludeTrailingPathDelimiter(settings.WriteFolder);
  choice.outputFolderMode = true;
  choice.statusText = kFolderPrefix + settings.WriteFolder;
  return choice;
}

}  // namespace cw
