/*
 * Fills the caller's translator from the :/i18n resources, where a German locale would match
 * cartwhittler_de.qm.
 */
#include "app/translation.h"

#include <QLocale>
#include <QTranslator>

namespace cw::app {

bool LoadTranslation(QTranslator& translator, const QLocale& locale) {
  return translator.load(locale, QStringLiteral("cartwhittler"), QStringLiteral("_"),
                         QStringLiteral(":/i18n"));
}

}  // namespace cw::app
