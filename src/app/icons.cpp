/*
 * Looks up icons in the desktop theme, with the SVG drawings in the program's resources as the
 * fallback. A table pairs glyph names with theme names.
 */
#include "app/icons.h"

#include <cstring>

namespace cw::app {
namespace {

struct GlyphTheme {
  const char* glyph;
  const char* themeName;
};

// The freedesktop icon names that say the same thing as each glyph.
constexpr GlyphTheme kThemeNames[] = {
    {"folder-search-result", "folder-open"},
    {"document-resize-actual", "edit-cut"},
    {"cross-button", "process-stop"},
    {"ui-list-box", "edit-clear-all"},
    {"address-book-open", "text-x-generic"},
    {"database-network", "x-office-address-book"},
    {"gear", "preferences-system"},
    {"information-button", "help-about"},
    {"edit-clear", "edit-clear"},
    {"document-save", "document-save"},
    {"analyse", "edit-find"},
};

}  // namespace

QIcon GlyphIcon(const char* glyph) {
  // "gear" gives ":/icons/gear.svg".
  const QIcon own(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(glyph)));
  for (const GlyphTheme& g : kThemeNames) {
    // The glyphs are C strings, so strcmp compares their text where == would compare addresses.
    if (std::strcmp(g.glyph, glyph) == 0) return QIcon::fromTheme(QLatin1String(g.themeName), own);
  }
  // A glyph without a row in the table skips the theme altogether.
  return own;
}

QIcon ProgramIcon() {
  return QIcon::fromTheme(QStringLiteral("cartwhittler"),
                          QIcon(QStringLiteral(":/icons/cartwhittler.svg")));
}

}  // namespace cw::app
