#pragma once

// A settings store that keeps each value as a file under a folder: what the tests point at a
// temporary folder instead of the user's own settings.

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "core/platform/file_io.h"
#include "core/platform/user_store.h"

namespace cw::test {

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

namespace file_user_store_detail {

inline void CheckPart(const std::string& part) {
  if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos ||
      part.find('\0') != std::string::npos) {
    throw std::invalid_argument("Invalid settings key or value name: \"" + part + "\"");
  }
}

}  // namespace file_user_store_detail

inline std::filesystem::path FileUserStore::ValuePath(const std::string& keyPath,
                                                      const std::string& valueName) const {
  std::filesystem::path p = root_;
  std::size_t start = 0;
  while (start <= keyPath.size()) {
    const std::size_t end = std::min(keyPath.find('\\', start), keyPath.size());
    const std::string part = keyPath.substr(start, end - start);
    file_user_store_detail::CheckPart(part);
    p /= part;
    start = end + 1;
  }
  file_user_store_detail::CheckPart(valueName);
  return p / valueName;
}

inline std::string FileUserStore::ReadString(const std::string& keyPath,
                                             const std::string& valueName) {
  const std::string path = ValuePath(keyPath, valueName).string();
  try {
    const File f = File::OpenRead(path);
    std::string text(static_cast<std::size_t>(f.Size()), '\0');
    text.resize(f.ReadAt(0, text.data(), text.size()));
    return text;
  } catch (const std::system_error& e) {
    if (e.code().value() == ENOENT || e.code().value() == ENOTDIR) return {};
    throw std::runtime_error("Cannot read the settings value \"" + path +
                             "\": " + e.code().message());
  }
}

inline void FileUserStore::WriteString(const std::string& keyPath, const std::string& valueName,
                                       const std::string& value) {
  const std::filesystem::path path = ValuePath(keyPath, valueName);
  try {
    std::filesystem::create_directories(path.parent_path());
    TempFile out(path.string());
    out.file().WriteAll(value.data(), value.size());
    out.file().Sync();
    out.Commit();
  } catch (const std::system_error& e) {
    throw std::runtime_error("Cannot write the settings value \"" + path.string() +
                             "\": " + e.code().message());
  }
}

}  // namespace cw::test
