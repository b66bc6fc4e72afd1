/*
 * Turns a message of the core into the text the user sees. The message's id picks an English
 * source text, Qt's translator looks that up in the context "cw::core", and the message's
 * arguments then replace the numbered placeholders. A message whose id has no source text is shown
 * as its own English text instead.
 */
#include "app/core_texts.h"

#include <QCoreApplication>

#include "app/text_convert.h"

namespace cw::app {
namespace {

// The source text of each of the core's texts, with its variable parts as %1, %2, ...
const char* SourceText(CoreMessage::Id id) {
  using enum CoreMessage::Id;
  // QT_TRANSLATE_NOOP only marks a text for the translation tools and returns it unchanged. Its
  // context must stay the one CoreText passes to translate(), or the translation is not found.
  switch (id) {
    case Finished:
      return QT_TRANSLATE_NOOP("cw::core", "Finished.    ");
    case Stopped:
      return QT_TRANSLATE_NOOP("cw::core", "Stopped.");
    case Processing:
      return QT_TRANSLATE_NOOP("cw::core", "Processing %1    ");
    case Unpacking:
      return QT_TRANSLATE_NOOP("cw::core", "Unpacking rom.. %1    ");
    case Verifying:
      return QT_TRANSLATE_NOOP("cw::core", "Verifying %1    ");
    case ScanningCount:
      return QT_TRANSLATE_NOOP("cw::core", "Scanning %1 files..    ");
    case ScanningFile:
      return QT_TRANSLATE_NOOP("cw::core", "Scanning files.. %1/%2: %3    ");
    case RomsInList:
      return QT_TRANSLATE_NOOP("cw::core", "%1 roms in the list.    ");
    case OutputFolderInPlace:
      return QT_TRANSLATE_NOOP("cw::core", "Output folder: [Use Original rom folder]");
    case OutputFolderNotSet:
      return QT_TRANSLATE_NOOP("cw::core", "Output folder: [Not Set]");
    case OutputFolder:
      return QT_TRANSLATE_NOOP("cw::core", "Output folder: %1");
    case FolderMissing:
      return QT_TRANSLATE_NOOP("cw::core", "Folder doesn't exist");
    case OnlyUncompressedNds:
      return QT_TRANSLATE_NOOP("cw::core", "Only uncompressed NDS roms supported");
    case NoRomsSelected:
      return QT_TRANSLATE_NOOP("cw::core", "No roms selected.");
    case PossibleBricker:
      return QT_TRANSLATE_NOOP("cw::core", "WARNING: POSSIBLE BRICKER DETECTED!!! CHECK LOG! (%1)");
    case None:
    case Verbatim:
      break;
  }
  // Tells CoreText that there is nothing to translate.
  return nullptr;
}

}  // namespace

QString CoreText(const CoreMessage& message) {
  const char* source = SourceText(message.id);
  if (source == nullptr) return ToQt(message.English());
  const QString translated = QCoreApplication::translate("cw::core", source);
  // One pass, so that a "%2" inside a file name is not taken for a placeholder.
  QString out;
  for (qsizetype i = 0; i < translated.size(); ++i) {
    // Gives -1 at the last character and before a non-digit, so a lone "%" stays as it is.
    const int n = i + 1 < translated.size() ? translated[i + 1].digitValue() : -1;
    // With two arguments, "%2" becomes args[1], while "%0" and "%3" stay in the text. Only one
    // digit is read: "%12" is argument 1 followed by "2".
    if (translated[i] == QLatin1Char('%') && n >= 1 && std::size_t(n) <= message.args.size()) {
      out += ToQt(message.args[std::size_t(n - 1)]);
      ++i;
    } else {
      out += translated[i];
    }
  }
  return out;
}

}  // namespace cw::app
