#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cw {

// A text the core shows outside the log (the status bar, message boxes, the output-folder panel)
// as a value: which text, and its variable parts. English() is the program's own text; a window
// in another language translates by the id and never has to read the English back.
struct CoreMessage {
  enum class Id : std::uint8_t {
    None,
    Finished,             // "Finished.    "
    Stopped,              // "Stopped."
    Processing,           // "Processing <name>    "
    Unpacking,            // "Unpacking rom.. <name>    "
    Verifying,            // "Verifying <name>    "
    ScanningCount,        // "Scanning <count> files..    "
    ScanningFile,         // "Scanning files.. <i>/<count>: <path>    "
    RomsInList,           // "<count> roms in the list.    "
    OutputFolderInPlace,  // "Output folder: [Use Original rom folder]"
    OutputFolderNotSet,   // "Output folder: [Not Set]"
    OutputFolder,         // "Output folder: <folder>"
    FolderMissing,        // "Folder doesn't exist"
    OnlyUncompressedNds,  // "Only uncompressed NDS roms supported"
    NoRomsSelected,       // "No roms selected."
    PossibleBricker,      // "WARNING: POSSIBLE BRICKER DETECTED!!! CHECK LOG! (<name>)"
    Verbatim,             // the text in the first argument, shown as it is
  };
  Id id = Id::None;
  std::vector<std::string> args;

  std::string English() const;
  bool empty() const { return id == Id::None; }
  bool operator==(const CoreMessage&) const = default;
};

CoreMessage MakeMessage(CoreMessage::Id id, std::vector<std::string> args = {});

}  // namespace cw
