#include "app/window_state.h"

namespace cw::app {

std::unique_ptr<QSettings> WindowStateSettings() {
  auto settings =
      std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                  QStringLiteral("cartwhittler"), QStringLiteral("cartwhittler"));
  settings->beginGroup(QStringLiteral("Window"));
  return settings;
}

}  // namespace cw::app
