#pragma once

#include <filesystem>
#include <string>

namespace cw {

// The per-user store of named string values under key paths ("Software\Name", parts separated by
// backslashes). The desktop program provides it over QSettings; the file store below keeps the
// values as files and is what the tests point at a temporary folder.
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

// Values as files: root/<key parts>/<value name>, holding the value's UTF-8 bytes. Writing goes
// through a temporary file, so a failed write leaves the earlier value intact.
class FileUserStore final : public UserStore {
 public:
  explicit FileUserStore(std::filesystem::path root) : root_(std::move(root)) {}

  std::string ReadString(const std::string& keyPath, const std::string& valueName) override;
  void WriteString(const std::string& keyPath, const std::string& valueName,
                   const std::string& value) override;

  // Where the value lives. Throws std::invalid_argument for a key part or value name that is
  // empty, "." or "..", or holds a '/'.
  std::filesystem::path ValuePath(const std::string& keyPath, const std::string& valueName) const;

 private:
  std::filesystem::path root_;
};

}  // namespace cw
