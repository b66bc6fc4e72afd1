#include "core/output_mode.h"

#include "core/file_io.h"
#include "core/text_util.h"

namespace cw {

std::string UseOriginalRomFolder(CartwhittlerSettings& settings) {
  settings.FolderMode = 1;
  return "Output folder: [Use Original rom folder]";
}

OutputFolderChoice UseOutputFolder(CartwhittlerSettings& settings,
                                   const std::optional<std::string>& picked) {
  OutputFolderChoice choice;
  if (!picked) {
    choice.statusText = UseOriginalRomFolder(settings);
    return choice;
  }
  settings.WriteFolder = *picked;
  if (settings.WriteFolder.empty() || !DirectoryExistsQuiet(settings.WriteFolder)) {
    choice.message = "Folder doesn't exist";
    choice.statusText = UseOriginalRomFolder(settings);
    return choice;
  }
  settings.FolderMode = 2;
  settings.WriteFolder = IncludeTrailingPathDelimiter(settings.WriteFolder);
  choice.outputFolderMode = true;
  choice.statusText = "Output folder: " + settings.WriteFolder;
  return choice;
}

}  // namespace cw
