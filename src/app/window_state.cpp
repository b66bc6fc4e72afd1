/*
 * Opens the per-user settings inside the Window group, and finds or removes remembered answers
 * there by key prefix.
 */
#include "app/window_state.h"

namespace cw::app {

std::unique_ptr<QSettings> WindowStateSettings() {
  auto settings =
      std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                  QStringLiteral("cartwhittler"), QStringLiteral("cartwhittler"));
  // The group stays open on the returned object, so callers' keys are relative to it: "DontAskX"
  // means "Window/DontAskX".
  settings->beginGroup(QStringLiteral("Window"));
  return settings;
}

namespace {

QStringList DontAskKeys(const QSettings& settings) {
  QStringList keys = settings.childKeys();
  keys.removeIf([](const QString& key) { return !key.startsWith(QLatin1String("DontAsk")); });
  return keys;
}

}  // namespace

bool HasDontAskAnswers() {
  return !DontAskKeys(*WindowStateSettings()).isEmpty();
}

void ForgetDontAskAnswers() {
  const auto settings = WindowStateSettings();
  for (const QString& key : DontAskKeys(*settings)) settings->remove(key);
}

}  // namespace cw::app
