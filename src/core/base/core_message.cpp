/*
 * Turns a message id and its arguments into English text. MakeMessage bundles the two without
 * checking that the number of arguments suits the id; English picks the sentence by id and fills
 * in the arguments by position. The trailing spaces in some texts are part of the result.
 */
#include "core/base/core_message.h"

namespace cw {

CoreMessage MakeMessage(CoreMessage::Id id, std::vector<std::string> args) {
  CoreMessage m;
  m.id = id;
  m.args = std::move(args);
  return m;
}

std::string CoreMessage::English() const {
  // Arguments a caller left out read as empty.
  const auto arg = [this](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
  using enum Id;
  // Each enumerator returns from its own case and there is no default label, so a compiler can
  // warn when a new id has no text here.
  switch (id) {
    case None:
      return {};
    case Finished:
      return "Finished.    ";
    case Stopped:
      return "Stopped.";
    case Processing:
      return "Processing " + arg(0) + "    ";
    case Unpacking:
      return "Unpacking rom.. " + arg(0) + "    ";
    case Verifying:
      return "Verifying " + arg(0) + "    ";
    case ScanningCount:
      return "Scanning " + arg(0) + " files..    ";
    case ScanningFile:
      return "Scanning files.. " + arg(0) + "/" + arg(1) + ": " + arg(2) + "    ";
    case RomsInList:
      return arg(0) + " roms in the list.    ";
    case OutputFolderInPlace:
      return "Output folder: [Use Original rom folder]";
    case OutputFolderNotSet:
      return "Output folder: [Not Set]";
    case OutputFolder:
      return "Output folder: " + arg(0);
    case FolderMissing:
      return "Folder doesn't exist";
    case OnlyUncompressedNds:
      return "Only uncompressed NDS roms supported";
    case NoRomsSelected:
      return "No roms selected.";
    case PossibleBricker:
      return "WARNING: POSSIBLE BRICKER DETECTED!!! CHECK LOG! (" + arg(0) + ")";
    case Verbatim:
      return arg(0);
  }
  // Reached only when id holds a value outside the enumeration.
  return {};
}

}  // namespace cw
