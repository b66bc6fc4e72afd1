#pragma once

#include <map>
#include <string>
#include <utility>

namespace cw {

// The per-user store of named string values under key paths ("Software\Name", parts separated by
// backslashes). The desktop program provides it over QSettings.
class UserStore {
 public:
  virtual ~UserStore() = default;
  // The value, or empty text when the key or the value does not exist. Throws an exception
  // derived from std::exception, whose what() is a text for the user, when the store fails.
  virtual std::string ReadString(const std::string& keyPath, const std::string& valueName) = 0;
  // Stores the value, creating the key when needed and replacing any earlier value. Throws like
  // ReadString.
  virtual void WriteString(const std::string& keyPath, const std::string& valueName,
                           const std::string& value) = 0;
};

// Values held in memory only: a session whose options are neither read from nor kept for the
// user (tests, benchmarks, pictures of the window).
class MemoryUserStore final : public UserStore {
 public:
  std::string ReadString(const std::string& keyPath, const std::string& valueName) override {
    const auto it = values_.find({keyPath, valueName});
    return it == values_.end() ? std::string() : it->second;
  }
  void WriteString(const std::string& keyPath, const std::string& valueName,
                   const std::string& value) override {
    values_[{keyPath, valueName}] = value;
  }

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

}  // namespace cw
