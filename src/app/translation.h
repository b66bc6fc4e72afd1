#pragma once

class QLocale;
class QTranslator;

namespace cw::app {

// Loads the program's own translation for `locale` (built into the program); false when there is
// none for that language.
bool LoadTranslation(QTranslator& translator, const QLocale& locale);

}  // namespace cw::app
