/*
 * Decides where results go and whether writing there would cut a source image. The two Use
 * functions set FolderMode and return the panel text that goes with it. OutputFolderFor turns the
 * settings into a path for one entry, and CutsImageInPlace hands that path to WritesInPlace. The
 * settings are the only shared state, and output-folder mode is switched on here only after the
 * picked folder was found to exist.
 */
#include "core/run/output_mode.h"

#include "core/base/text_util.h"
#include "core/platform/file_io.h"

namespace cw {

CoreMessage OutputFolderStatusText(const CartwhittlerSettings& settings) {
  if (settings.FolderMode != FolderMode::OutputFolder)
    return MakeMessage(CoreMessage::Id::OutputFolderInPlace);
  if (DirectoryExistsQuiet(settings.WriteFolder)) {
    return MakeMessage(CoreMessage::Id::OutputFolder, {settings.WriteFolder});
  }
  return MakeMessage(CoreMessage::Id::OutputFolderNotSet);
}

CoreMessage UseOriginalRomFolder(CartwhittlerSettings& settings) {
  settings.FolderMode = FolderMode::InPlace;
  return MakeMessage(CoreMessage::Id::OutputFolderInPlace);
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
    choice.message = MakeMessage(CoreMessage::Id::FolderMissing);
    choice.statusText = UseOriginalRomFolder(settings);
    return choice;
  }
  settings.FolderMode = FolderMode::OutputFolder;
  settings.WriteFolder = IncludeTrailingPathDelimiter(settings.WriteFolder);
  choice.outputFolderMode = true;
  choice.statusText = MakeMessage(CoreMessage::Id::OutputFolder, {settings.WriteFolder});
  return choice;
}

std::string OutputFolderFor(const CartwhittlerSettings& settings, const RomFile& e) {
  if (settings.FolderMode != FolderMode::OutputFolder)
    return IncludeTrailingPathDelimiter(e.FilePath);
  // A folder that was never set stays empty (and so missing) rather than becoming the root.
  return settings.WriteFolder.empty() ? std::string()
                                      : IncludeTrailingPathDelimiter(settings.WriteFolder);
}

bool WritesInPlace(const std::string& outputFolder, const std::string& imagePath) {
  // An empty folder means none is set, so it matches no image. For "/roms/a.nds" the folder
  // compared is "/roms/".
  return !outputFolder.empty() && SameFileIdentity(outputFolder, ExtractFilePath(imagePath));
}

bool CutsImageInPlace(const CartwhittlerSettings& settings, const RomFile& e) {
  if (e.IsPacked) return false;
  if (settings.FolderMode == FolderMode::OutputFolder && settings.SkipExistingRomss) return false;
  // The mode alone does not settle it: an output folder that is the image's own still cuts the
  // image in place.
  return WritesInPlace(OutputFolderFor(settings, e), e.FileFullPath);
}

}  // namespace cw
