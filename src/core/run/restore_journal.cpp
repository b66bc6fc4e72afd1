#include "core/run/restore_journal.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/base/crc32.h"
#include "core/base/text_util.h"
#include "core/image/image_digest.h"

namespace cw {
namespace {

constexpr std::string_view kSuffix = ".cwrestore";
// The first line of every journal: a file of that name without it is not ours.
constexpr std::string_view kMagic = "cartwhittler restore journal 1\n";
// Journals are a few lines and the image's name; anything longer is not ours.
constexpr std::size_t kMaxJournal = 4096;
// A folder entry's name may have up to 255 bytes.
constexpr std::size_t kMaxName = 255;

struct Journal {
  std::int64_t size = 0;
  std::uint32_t crc = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string name;  // the image's file name, in the journal's folder
};

std::string JournalText(const Journal& j) {
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "size %lld\ncrc %08X\ndevice %llu\ninode %llu\nname ",
                static_cast<long long>(j.size), static_cast<unsigned>(j.crc),
                static_cast<unsigned long long>(j.device),
                static_cast<unsigned long long>(j.inode));
  // The name goes last and runs to the end: it may hold any byte but '/' and NUL.
  return std::string(kMagic) + numbers + j.name;
}

// Takes "KEY VALUE\n" off the front of `text`, the value a number in `base`.
template <typename T>
bool TakeField(std::string_view& text, std::string_view key, T& value, int base = 10) {
  if (text.substr(0, key.size()) != key || text.size() <= key.size() || text[key.size()] != ' ') {
    return false;
  }
  text.remove_prefix(key.size() + 1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end == text.data() || end == text.data() + text.size() || *end != '\n') {
    return false;
  }
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

std::optional<Journal> ParseJournal(std::string_view text) {
  Journal j;
  if (text.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  text.remove_prefix(kMagic.size());
  if (!TakeField(text, "size", j.size) || !TakeField(text, "crc", j.crc, 16) ||
      !TakeField(text, "device", j.device) || !TakeField(text, "inode", j.inode) ||
      text.substr(0, 5) != "name ") {
    return std::nullopt;
  }
  j.name = std::string(text.substr(5));
  const bool nameOk = !j.name.empty() && j.name != "." && j.name != ".." &&
                      j.name.find('/') == std::string::npos &&
                      j.name.find('\0') == std::string::npos;
  if (!nameOk || j.size < 0) return std::nullopt;
  return j;
}

// The text of the journal at `path` when it is a regular file of this user's (never through a
// link), nothing otherwise.
std::optional<std::string> ReadJournalFile(const std::string& path) {
  int error = 0;
  const File f = File::TryOpen(path, File::Mode::Read, false, error);
  if (!f.IsOpen()) return std::nullopt;
  try {
    const PathInfo info = f.Info();
    if (info.kind != PathKind::File || !info.ownedByUser ||
        info.size > static_cast<std::int64_t>(kMaxJournal)) {
      return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(info.size), '\0');
    text.resize(f.ReadAt(0, text.data(), text.size()));
    return text;
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

// The identity the journal records (device and inode).
FileIdentity JournalIdentity(const Journal& j) {
  FileIdentity id;
  id.volume = j.device;
  id.idLow = j.inode;
  return id;
}

bool IsJournalName(std::string_view name) {
  return name.size() > 1 + kSuffix.size() && name.front() == '.' &&
         name.substr(name.size() - kSuffix.size()) == kSuffix;
}

// Puts back the image the journal at `journalPath` (whose text is `text`) names in `folder`.
bool Undo(const std::string& folder, const std::string& journalPath, const std::string& text) {
  const std::optional<Journal> j = ParseJournal(text);
  // A file of our name that is not our journal is the user's: left alone.
  if (!j) return false;
  const std::string image = folder + j->name;
  // A journal always stands at the name its image gives it.
  if (RestoreJournalPath(image) != journalPath) return false;

  int error = 0;
  const File f = File::TryOpen(image, File::Mode::ReadWrite, false, error);
  if (!f.IsOpen()) {
    if (error == ENOENT) RemoveFile(journalPath);  // the image has gone: nothing to undo
    return false;
  }
  // The run that wrote the journal holds this lock while it pads; it removes the journal before
  // it lets go. Once we hold the lock, a journal still there is one a killed run left.
  if (f.TryLock() != File::LockResult::Locked) return false;
  const std::optional<std::string> now = ReadJournalFile(journalPath);
  if (!now || *now != text) return false;  // finished or replaced meanwhile: read it again later

  bool undone = false;
  try {
    const PathInfo info = f.Info();
    if (info.kind != PathKind::File) return false;
    const bool sameFile = info.identity == JournalIdentity(*j);
    // Only the bytes the image had before may stay; anything else means the file is not the one
    // the journal describes any more, and it is not ours to cut.
    if (sameFile && info.size > j->size && CrcOfRange(f, 0, 0, j->size) == j->crc) {
      f.Truncate(j->size);
      f.Sync();
      undone = true;
    }
  } catch (const std::system_error&) {
    return false;  // the journal stays for a later run
  }
  RemoveFile(journalPath);
  return undone;
}

}  // namespace

std::string RestoreJournalPath(const std::string& image) {
  std::string name = ExtractFileName(image);
  if (1 + name.size() + kSuffix.size() > kMaxName) {
    // Long names are shortened; the whole name's CRC keeps two long names apart.
    char crc[10];
    std::snprintf(crc, sizeof crc, "~%08X", Crc32Update(0, name.data(), name.size()));
    name.resize(180);
    name += crc;
  }
  return ExtractFilePath(image) + "." + name + std::string(kSuffix);
}

void WriteRestoreJournal(const std::string& image, const File& f, std::int64_t size,
                         std::uint32_t crc) {
  const FileIdentity id = f.Identity();
  // A journal has room for a 64-bit number only; an image numbered beyond it goes unrecorded.
  if (id.idHigh != 0) ThrowErrno(EOVERFLOW);
  const Journal j{size, crc, id.volume, id.idLow, ExtractFileName(image)};
  const std::string text = JournalText(j);
  const std::string path = RestoreJournalPath(image);
  // Written under a temporary name and renamed: a journal at its name is always complete.
  TempFile out(path);
  out.file().WriteAll(text.data(), text.size());
  out.file().Sync();
  // A journal already there is one this run could not account for: it is never replaced.
  out.CommitNoReplace();
  SyncFolder(ExtractFilePath(image));
}

void RemoveRestoreJournal(const std::string& image) noexcept {
  RemoveFile(RestoreJournalPath(image));
}

bool UndoInterruptedRestore(const std::string& image) {
  const std::string path = RestoreJournalPath(image);
  const std::optional<std::string> text = ReadJournalFile(path);
  return text && Undo(ExtractFilePath(image), path, *text);
}

std::vector<std::string> UndoInterruptedRestores(const std::string& folder) {
  std::vector<std::string> undone;
  const std::optional<std::vector<std::string>> names = ListFolder(folder);
  if (!names) return undone;
  const std::string prefix = IncludeTrailingPathDelimiter(folder);
  std::vector<std::string> journals;
  for (const std::string& name : *names) {
    if (IsJournalName(name)) journals.push_back(prefix + name);
  }
  for (const std::string& path : journals) {
    const std::optional<std::string> text = ReadJournalFile(path);
    if (!text) continue;
    const std::optional<Journal> j = ParseJournal(*text);
    if (j && Undo(prefix, path, *text)) undone.push_back(prefix + j->name);
  }
  return undone;
}

}  // namespace cw
