/*
 * Decides which entries a folder walk takes, hands them on and ends the walk. Names and kinds are
 * filtered first by yes-or-no tests; Deliver then applies the size filter and passes the entry to
 * the callback or the lists. stop_ is the signal to end: it is set after a wanted first match or
 * when a walk without recursion is done, and WalkSubfolders reads it.
 */
#include "core/platform/folder_walk.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/base/text_util.h"

namespace cw::walk_detail {

FolderWalk::FolderWalk(std::vector<std::string>& list, const FindFilesOptions& options,
                       std::vector<std::int64_t>& sizes, bool& stop,
                       const std::function<void()>& pump)
    : list_(list),
      o_(options),
      sizes_(sizes),
      stop_(stop),
      pump_(pump),
      lowerExtensions_(AsciiLower(options.extensions)),
      anyName_(options.mask == "*.*" || options.mask == "*") {}

// With extensions ".nds.zip", "Game.NDS" has its last dot at 4 and gives ".nds", which is found; a
// name without a dot is refused.
bool FolderWalk::ExtensionTaken(const char* name, std::size_t length) const {
  if (o_.extensions.empty()) return true;
  // The extension runs from the last dot on; the text must hold it somewhere, in any case.
  const std::string_view whole(name, length);
  const std::size_t dot = whole.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::size_t extLength = length - dot;
  if (extLength > lowerExtensions_.size()) return false;
  // The stack buffer spares building a string for each name; an extension over 64 bytes, dot
  // included, takes the slower way.
  char ext[64];
  if (extLength > sizeof ext) {
    return lowerExtensions_.find(AsciiLower(whole.substr(dot))) != std::string::npos;
  }
  for (std::size_t i = 0; i < extLength; ++i) {
    const char ch = name[dot + i];
    ext[i] = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  return std::string_view(lowerExtensions_).find(std::string_view(ext, extLength)) !=
         std::string_view::npos;
}

bool FolderWalk::KindTaken(Kind kind) const {
  if (kind == Kind::Directory || kind == Kind::LinkToDirectory) return o_.includeDirectories;
  return kind != Kind::Special || o_.includeSystem;
}

bool FolderWalk::Deliver(std::string&& path, std::int64_t size) {
  // The size is compared whatever addSizes says, so with matchSize the caller must pass the real
  // one. A mismatch does not count as the first match.
  if (o_.matchSize && size != o_.size) return false;
  if (o_.onFound) {
    o_.onFound(std::move(path), size);
  } else {
    list_.push_back(std::move(path));
    if (o_.addSizes) sizes_.push_back(size);
  }
  if (!o_.stopAtFirst) return false;
  stop_ = true;
  return true;
}

void FolderWalk::Unreadable(const std::string& folder, int error) {
  if (o_.onUnreadable && error != 0 && error != ENOENT && error != ENOTDIR) {
    // "/data/roms/" is reported as "/data/roms", while "/" keeps its only character.
    o_.onUnreadable(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder, error);
  }
  if (!o_.recursive) stop_ = true;
}

void FolderWalk::WalkSubfolders(const std::vector<std::string>& subfolders) {
  if (!o_.recursive) {
    stop_ = true;
    return;
  }
  for (const std::string& sub : subfolders) {
    // Walking the previous subfolder may have raised the flag, so it is read anew each time.
    if (stop_) return;
    Walk(sub);
  }
}

}  // namespace cw::walk_detail
