/*
 * Keeps each settings value in a file of its own below a root folder. Reading and writing both get
 * their path from ValuePath, so a bad name throws before the disk is touched. File errors are
 * rethrown as runtime_error with the path in the text, except that a missing value reads as empty.
 */
#include "core/user_store.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "core/file_io.h"

namespace cw {
namespace {

// Each part must be exactly one path component: ".." would climb out of the root, and a part
// starting with "/" would replace the whole path when joined.
void CheckPart(const std::string& part) {
  if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos ||
      part.find('\0') != std::string::npos) {
    throw std::invalid_argument("Invalid settings key or value name: \"" + part + "\"");
  }
}

}  // namespace

std::filesystem::path FileUserStore::ValuePath(const std::string& keyPath,
                                               const std::string& valueName) const {
  std::filesystem::path p = root_;
  std::size_t start = 0;
  // The <= lets an empty last part reach CheckPart, so "A\" and an empty key path are rejected.
  // "Software\Name" has 13 characters: `start` goes 0, 9, 14 and the loop ends.
  while (start <= keyPath.size()) {
    const std::size_t end = std::min(keyPath.find('\\', start), keyPath.size());
    const std::string part = keyPath.substr(start, end - start);
    CheckPart(part);
    p /= part;
    start = end + 1;
  }
  CheckPart(valueName);
  return p / valueName;
}

std::string FileUserStore::ReadString(const std::string& keyPath, const std::string& valueName) {
  const std::string path = ValuePath(keyPath, valueName).string();
  try {
    const File f = File::OpenRead(path);
    std::string text(static_cast<std::size_t>(f.Size()), '\0');
    // Cuts the text to the bytes really read, in case the file shrank after its size was taken.
    text.resize(f.ReadAt(0, text.data(), text.size()));
    return text;
  } catch (const std::system_error& e) {
    // ENOTDIR means that a key part exists as a plain file, so the value cannot exist either.
    if (e.code().value() == ENOENT || e.code().value() == ENOTDIR) return {};
    throw std::runtime_error("Cannot read the settings value \"" + path +
                             "\": " + e.code().message());
  }
}

void FileUserStore::WriteString(const std::string& keyPath, const std::string& valueName,
                                const std::string& value) {
  const std::filesystem::path path = ValuePath(keyPath, valueName);
  try {
    std::filesystem::create_directories(path.parent_path());
    TempFile out(path.string());
    out.file().WriteAll(value.data(), value.size());
    out.file().Sync();
    // Comes last, so that an exception from the write or the sync skips it.
    out.Commit();
  } catch (const std::system_error& e) {
    throw std::runtime_error("Cannot write the settings value \"" + path.string() +
                             "\": " + e.code().message());
  }
}

}  // namespace cw
