#pragma once

#include <QString>
#include <memory>
#include <string>

#include "core/platform/user_store.h"

class QSettings;

namespace cw::app {

// The per-user store over QSettings. On Windows a key path is a registry key under
// HKEY_CURRENT_USER and a value name a value in it; elsewhere both live in one INI file in the
// user's configuration folder ($XDG_CONFIG_HOME/cartwhittler/cartwhittler.conf), the key path
// as the group and the value name as the key.
class QSettingsUserStore final : public UserStore {
 public:
  QSettingsUserStore() = default;
  // Everything in the given INI file instead.
  explicit QSettingsUserStore(QString iniFile) : iniFile_(std::move(iniFile)) {}

  // A stored value that is not text (a number in the registry, a list in the INI file) and a
  // store that cannot be read throw std::runtime_error.
  std::string ReadString(const std::string& keyPath, const std::string& valueName) override;
  void WriteString(const std::string& keyPath, const std::string& valueName,
                   const std::string& value) override;

 private:
  struct Place {
    std::unique_ptr<QSettings> settings;
    QString key;
  };
  Place Open(const std::string& keyPath, const std::string& valueName) const;

  QString iniFile_;
};

}  // namespace cw::app
