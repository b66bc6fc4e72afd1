#pragma once

#include <QString>
#include <string>

namespace cw::app {

// A text the core shows outside the log (status bar, message boxes), in the user's language:
// the core writes English, and the known texts are looked up here with their variable parts
// kept. Texts not known here are shown as they are.
QString CoreText(const std::string& text);

}  // namespace cw::app
