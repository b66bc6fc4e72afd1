#pragma once

#include <optional>
#include <string>

#include "core/base/core_message.h"
#include "core/entries/rom_file.h"
#include "core/settings/settings.h"

namespace cw {

// The two output modes of the options menu: results beside their source images (in place), or
// all in one output folder chosen with a folder picker.

// The panel's text at start-up, for the stored mode: the folder, or "[Not Set]" when the stored
// output folder is gone (the mode itself stays).
CoreMessage OutputFolderStatusText(const CartwhittlerSettings& settings);

// In-place mode. Keeps WriteFolder, so the picker starts there the next time. Returns the text of
// the output-folder panel.
CoreMessage UseOriginalRomFolder(CartwhittlerSettings& settings);

struct OutputFolderChoice {
  bool outputFolderMode = false;  // false: the mode fell back to in place
  CoreMessage message;            // a message box to show before the fall-back, or empty
  CoreMessage statusText;         // the new text of the output-folder panel
};

// Output-folder mode once the picker has answered: `picked` is the chosen folder, or nothing when
// the user cancelled. A picked folder is kept in WriteFolder even when it turns out not to exist.
OutputFolderChoice UseOutputFolder(CartwhittlerSettings& settings,
                                   const std::optional<std::string>& picked);

// Where a trim run writes the result of `e`: beside the image (or its archive) in in-place mode,
// else the output folder; with a path delimiter at the end, or empty when no output folder is set.
std::string OutputFolderFor(const CartwhittlerSettings& settings, const RomFile& e);

// Whether writing into `outputFolder` the result of the image at `imagePath` means cutting that
// image in place: the folder is the image's own by file identity, however it is spelled (a link to
// it, "a/../a"). The one rule of the run and of the window's question.
bool WritesInPlace(const std::string& outputFolder, const std::string& imagePath);

// Whether a trim run with these options would cut `e`, an image of the user's, in place. Archive
// entries never are (what is cut is an unpacked copy), and neither is an image in the output folder
// while existing results are skipped (the run skips it).
bool CutsImageInPlace(const CartwhittlerSettings& settings, const RomFile& e);

}  // namespace cw
