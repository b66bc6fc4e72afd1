#pragma once

#include <optional>
#include <string>

#include "core/settings.h"

namespace cw {

// The two output modes of the options menu: results beside their source images (in place), or
// all in one output folder chosen with a folder picker.

// The panel's text at start-up, for the stored mode: the folder, or "[Not Set]" when the stored
// output folder is gone (the mode itself stays).
std::string OutputFolderStatusText(const CartwhittlerSettings& settings);

// In-place mode. Keeps WriteFolder, so the picker starts there the next time. Returns the text of
// the output-folder panel.
std::string UseOriginalRomFolder(CartwhittlerSettings& settings);

struct OutputFolderChoice {
  bool outputFolderMode = false;  // false: the mode fell back to in place
  std::string message;            // a message box to show before the fall-back, or empty
  std::string statusText;         // the new text of the output-folder panel
};

// Output-folder mode once the picker has answered: `picked` is the chosen folder, or nothing when
// the user cancelled. A picked folder is kept in WriteFolder even when it turns out not to exist.
OutputFolderChoice UseOutputFolder(CartwhittlerSettings& settings,
                                   const std::optional<std::string>& picked);

}  // namespace cw
