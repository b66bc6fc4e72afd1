// The Win32 side of the folder walk: one FindFirstFileExW listing per folder, whose entries carry
// their kind and size, so that only links cost a call of their own.
#include "core/platform/find_files.h"

#include <cerrno>
#include <optional>
#include <string_view>

#include "core/base/text_util.h"
#include "core/platform/folder_walk.h"
#include "core/platform/paths.h"
#include "core/platform/win32/native_file.h"

namespace cw {

HANDLE FindFirst(const std::string& folder, WIN32_FIND_DATAW& data, int& error);
bool IsDotOrDotDot(const wchar_t* n);

namespace {

using walk_detail::Kind;
using walk_detail::kPumpEvery;

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length of the UTF-8 character that starts with `lead`.
std::size_t CharLength(char lead) {
  const auto b = static_cast<unsigned char>(lead);
  if (b < 0xC0) return 1;
  if (b < 0xE0) return 2;
  return b < 0xF0 ? 3 : 4;
}

// A bracket class at the start of `mask` ("[" already seen at mask[0]) against the character
// `c`; sets `length` to the class's length, 0 when it is not closed (then "[" is a plain
// character).
bool ClassMatches(std::string_view mask, char c, std::size_t& length) {
  std::size_t i = 1;
  const bool negate = i < mask.size() && (mask[i] == '!' || mask[i] == '^');
  if (negate) ++i;
  bool matched = false;
  for (bool first = true; i < mask.size() && (first || mask[i] != ']'); first = false) {
    char low = FoldAscii(mask[i]);
    char high = low;
    if (i + 2 < mask.size() && mask[i + 1] == '-' && mask[i + 2] != ']') {
      high = FoldAscii(mask[i + 2]);
      i += 2;
    }
    ++i;
    const char folded = FoldAscii(c);
    if (folded >= low && folded <= high) matched = true;
  }
  if (i >= mask.size()) {
    length = 0;
    return false;
  }
  length = i + 1;
  return matched != negate;
}

// The name matches the mask as fnmatch takes it with FNM_PERIOD | FNM_CASEFOLD on a UTF-8
// system: '*' any run, '?' one character, "[...]" one of a class, ASCII letters in any case, and
// a leading dot only by a dot of the mask.
bool MaskMatches(std::string_view mask, std::string_view name, bool atStart = true) {
  while (!mask.empty()) {
    const char m = mask.front();
    if (m == '*') {
      if (atStart && !name.empty() && name.front() == '.') return false;
      mask.remove_prefix(1);
      for (std::size_t at = 0; at <= name.size();
           at += at < name.size() ? CharLength(name[at]) : 1) {
        if (MaskMatches(mask, name.substr(at), false)) return true;
      }
      return false;
    }
    if (name.empty()) return false;
    const bool leadingDot = atStart && name.front() == '.';
    std::size_t used = 1;
    std::size_t eaten = 1;
    if (m == '?') {
      if (leadingDot) return false;
      eaten = std::min(CharLength(name.front()), name.size());
    } else if (m == '[') {
      std::size_t length = 0;
      const bool hit = ClassMatches(mask, name.front(), length);
      if (length != 0) {
        if (!hit || leadingDot) return false;
        used = length;
      } else if (name.front() != '[') {
        return false;
      }
    } else if (FoldAscii(m) != FoldAscii(name.front())) {
      return false;
    }
    mask.remove_prefix(used);
    name.remove_prefix(eaten);
    atStart = false;
  }
  return name.empty();
}

// One walk, each folder read in one listing whose entries carry their kind and size.
class Walker final : public walk_detail::FolderWalk {
 public:
  using FolderWalk::FolderWalk;
  void Walk(const std::string& folder) override;

 private:
  bool NameTaken(const std::string& name) const;
  // The kind and size of a listed entry; nothing for a link that is not taken or leads nowhere.
  std::optional<Kind> KindOf(const std::string& path, const WIN32_FIND_DATAW& data, bool taken,
                             std::int64_t& size) const;
};

// Hidden entries are those whose name begins with a dot, as on POSIX systems; the hidden
// attribute is not looked at, so the same names are taken on both.
bool Walker::NameTaken(const std::string& name) const {
  if (name[0] == '.' && !o_.includeHidden) return false;
  if (!anyName_ && !MaskMatches(o_.mask, name)) return false;
  return ExtensionTaken(name.data(), name.size());
}

std::optional<Kind> Walker::KindOf(const std::string& path, const WIN32_FIND_DATAW& data,
                                   bool taken, std::int64_t& size) const {
  size = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                   data.nFileSizeLow);
  const DWORD attributes = data.dwFileAttributes;
  const DWORD tag = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? data.dwReserved0 : 0;
  if (IsLinkTag(tag)) {
    // A link is followed only where it could be taken: a link to a folder is never entered.
    if (!taken) return std::nullopt;
    const std::optional<PathInfo> target = StatPath(path);
    if (!target) return std::nullopt;  // dangling link
    size = target->size;
    if (target->kind == PathKind::Folder) return Kind::LinkToDirectory;
    return target->kind == PathKind::File ? Kind::File : Kind::Special;
  }
  if (IsSpecialTag(tag)) return Kind::Special;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Directory : Kind::File;
}

// `folder` ends with a path delimiter.
void Walker::Walk(const std::string& folder) {
  stop_ = false;
  if (pump_) pump_();

  WIN32_FIND_DATAW data;
  int err = 0;
  const HANDLE find = FindFirst(folder, data, err);
  if (find == INVALID_HANDLE_VALUE) {
    Unreadable(folder, err);
    return;
  }
  std::vector<std::string> subfolders;
  std::size_t seen = 0;
  do {
    if (IsDotOrDotDot(data.cFileName)) continue;
    if (pump_ && ++seen % kPumpEvery == 0) pump_();
    const std::string name = Utf8(data.cFileName);
    const bool taken = NameTaken(name);
    // Folders whose name begins with a dot are not entered.
    const bool mayEnter = o_.recursive && name[0] != '.';
    if (!taken && !mayEnter) continue;
    std::string path = folder + name;
    std::int64_t size = 0;
    const std::optional<Kind> kind = KindOf(path, data, taken, size);
    if (!kind) continue;
    if (mayEnter && *kind == Kind::Directory) subfolders.push_back(path + kPathDelimiter);
    if (!taken || !KindTaken(*kind)) continue;
    // A folder counts 0.
    if (*kind == Kind::Directory || *kind == Kind::LinkToDirectory) size = 0;
    if (Deliver(std::move(path), size)) {
      ::FindClose(find);
      return;
    }
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  WalkSubfolders(subfolders);
}

}  // namespace

void FindFiles(std::vector<std::string>& list, const std::string& folder,
               const FindFilesOptions& options, std::vector<std::int64_t>& sizes, bool& stop,
               const std::function<void()>& pump) {
  Walker(list, options, sizes, stop, pump).Walk(IncludeTrailingPathDelimiter(folder));
}

}  // namespace cw
