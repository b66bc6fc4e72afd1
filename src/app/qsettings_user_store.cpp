/*
 * Keeps string settings in a QSettings store addressed by a key path and a value name. Open turns
 * that pair into a store and a key within it; ReadString and WriteString each open their own store
 * for one call and throw std::runtime_error, naming the store, when it reports a failure.
 */
#include "app/qsettings_user_store.h"

#include <QSettings>
#include <QVariant>
#include <stdexcept>

#include "app/text_convert.h"

namespace cw::app {
namespace {

std::string StoreName(const QSettings& settings) {
  return FromQt(settings.fileName());
}

// Why the store failed, after its name.
std::string Reason(const QSettings& settings) {
  // Called once the status is known to be an error, so whatever is not a format error is an access
  // error.
  return settings.status() == QSettings::FormatError ? " (the file is damaged)"
                                                     : " (access denied)";
}

}  // namespace

// For path A\B and name C, the registry store is opened at A\B and its key is C; the other stores
// are opened at their root with the key A/B/C.
QSettingsUserStore::Place QSettingsUserStore::Open(const std::string& keyPath,
                                                   const std::string& valueName) const {
#ifdef Q_OS_WIN
  if (iniFile_.isEmpty()) {
    return {std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\") + ToQt(keyPath),
                                        QSettings::NativeFormat),
            ToQt(valueName)};
  }
#endif
  // The key path becomes the group; QSettings separates groups with '/'.
  const QString key = ToQt(keyPath).replace(QLatin1Char('\\'), QLatin1Char('/')) +
                      QLatin1Char('/') + ToQt(valueName);
  if (!iniFile_.isEmpty())
    return {std::make_unique<QSettings>(iniFile_, QSettings::IniFormat), key};
  return {
      std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                  QStringLiteral("cartwhittler"), QStringLiteral("cartwhittler")),
      key};
}

std::string QSettingsUserStore::ReadString(const std::string& keyPath,
                                           const std::string& valueName) {
  const Place place = Open(keyPath, valueName);
  const QVariant stored = place.settings->value(place.key);
  if (place.settings->status() != QSettings::NoError) {
    throw std::runtime_error("Cannot read the settings from " + StoreName(*place.settings) +
                             Reason(*place.settings));
  }
  // An absent value reads as an empty string, the same as a stored empty one.
  if (!stored.isValid()) return {};
  // QSettings can return other types: an INI line with an unquoted comma, for instance, comes back
  // as a string list and is refused here.
  if (stored.typeId() != QMetaType::QString) {
    throw std::runtime_error("Invalid data type for the settings value \"" + valueName + "\" in " +
                             StoreName(*place.settings));
  }
  return FromQt(stored.toString());
}

void QSettingsUserStore::WriteString(const std::string& keyPath, const std::string& valueName,
                                     const std::string& value) {
  const Place place = Open(keyPath, valueName);
  place.settings->setValue(place.key, ToQt(value));
  // setValue only changes memory; sync does the writing, so a failure shows in the status before
  // it is checked.
  place.settings->sync();
  if (place.settings->status() != QSettings::NoError) {
    throw std::runtime_error("Cannot write the settings to " + StoreName(*place.settings) +
                             Reason(*place.settings));
  }
}

}  // namespace cw::app
