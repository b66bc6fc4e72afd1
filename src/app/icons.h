#pragma once

#include <QIcon>

namespace cw::app {

// The icon for one of the window's glyphs ("folder-search-result", "cross-button", "gear", ...):
// the desktop theme's matching icon when the theme has one, else the program's own drawing.
QIcon GlyphIcon(const char* glyph);

// The program's own icon.
QIcon ProgramIcon();

}  // namespace cw::app
