/*
 * Keeps the found entries in order, once each, with an open-addressed hash table to recognise
 * duplicates. Folder and archive paths are interned as numbers, and each number also leads to that
 * of its normal spelling, so identity compares numbers instead of path texts. A new entry is
 * appended first, then its key is sought by its place, and it is taken off again if the key was
 * there. The table refers to entries by place, so moving entries means rebuilding it.
 */
#include "core/entries/found_list.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <utility>

#include "core/base/text_util.h"
#include "core/platform/paths.h"

namespace cw {

std::string ExtensionTag(std::string_view name) {
  const std::string_view ext = FileExtView(name);
  // The empty case is handled first because substr(1) throws on an empty view; ".nds" gives "NDS".
  return ext.empty() ? std::string() : AsciiUpper(ext.substr(1));
}

std::string NormalPath(const std::string& path) {
  // Windows takes '/' and '\\' alike: its keys spell every delimiter its own way.
  std::string spelled = path;
  if (kPathDelimiter != '/') std::replace(spelled.begin(), spelled.end(), '/', kPathDelimiter);
  // One look after each delimiter: no doubled one, no "." or ".." part.
  const std::string_view p = spelled;
  static constexpr char dot[] = {'.', kPathDelimiter, '\0'};
  static constexpr char dotDot[] = {'.', '.', kPathDelimiter, '\0'};
  bool plain = true;
  for (std::size_t i = p.find(kPathDelimiter); plain && i != std::string_view::npos;
       i = p.find(kPathDelimiter, i + 1)) {
    const std::string_view rest = p.substr(i + 1);
    // A dot part counts only when it ends the path or a delimiter follows, so "/home/.config" is
    // still plain.
    plain = !rest.starts_with(kPathDelimiter) && rest != "." && !rest.starts_with(dot) &&
            rest != ".." && !rest.starts_with(dotDot);
  }
  // This works on the text alone: "/a/b/../c" becomes "/a/c" without a look at the disk, and links
  // are not resolved.
  return plain ? spelled : FsText(FsPath(spelled).lexically_normal());
}

// ---- shared paths ------------------------------------------------------------------------------

std::uint32_t SharedPaths::Intern(std::string_view path) {
  if (last_ != kNone && *texts_[last_] == path) return last_;
  if (const auto it = ids_.find(path); it != ids_.end()) return last_ = it->second;
  const auto id = static_cast<std::uint32_t>(texts_.size());
  texts_.push_back(std::make_unique<const std::string>(path));
  normal_.push_back(id);
  // The key must view the stored copy, since the text behind `path` may be gone after the call.
  ids_.emplace(*texts_.back(), id);
  const std::string normal = NormalPath(*texts_.back());
  // If "/a//b" is number 0, "/a/b" becomes number 1 and normal_[0] is set to 1. The right side of
  // the assignment is evaluated first, so `normal_[id]` is looked up only after the nested call
  // may have moved the vector's storage.
  if (normal != *texts_[id]) normal_[id] = Intern(normal);
  // Set again here because the nested call leaves `last_` at the number of the normal spelling.
  return last_ = id;
}

void SharedPaths::Clear() {
  ids_.clear();
  texts_.clear();
  normal_.clear();
  // Without this the next Intern would index the emptied table.
  last_ = kNone;
}

// ---- the found list ----------------------------------------------------------------------------

std::uint32_t FoundList::KeyHash(std::size_t i) const {
  const FoundEntry& e = entries_[i];
  // Only what SameKey compares may go into the hash, or equal entries could land in different
  // slots and both be kept.
  std::uint64_t h = std::hash<std::string_view>()(e.name);
  const auto mix = [&h](std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
  };
  mix(e.IsPacked() ? paths_.Normal(e.archive) : paths_.Normal(e.folder));
  // The + 1 wraps the index -1 round to 0.
  if (e.IsPacked()) mix(static_cast<std::uint64_t>(e.entryIndex) + 1);
  return static_cast<std::uint32_t>(h);
}

bool FoundList::SameKey(std::size_t a, std::size_t b) const {
  const FoundEntry& x = entries_[a];
  const FoundEntry& y = entries_[b];
  if (x.IsPacked() != y.IsPacked() || x.name != y.name) return false;
  // An archive may hold two entries of one name; its listing position tells them apart.
  if (x.IsPacked()) {
    return paths_.Normal(x.archive) == paths_.Normal(y.archive) && x.entryIndex == y.entryIndex;
  }
  return paths_.Normal(x.folder) == paths_.Normal(y.folder);
}

bool FoundList::InsertKey(std::size_t i) {
  // At least half the slots stay free, so the probe below is sure to end. With 1024 slots the
  // 512th entry still fits and the 513th grows the table to 2048.
  if ((i + 1) * 2 > keys_.size()) GrowKeys(i + 1);
  const std::uint64_t hash = KeyHash(i);
  // The size is a power of two, so the mask does the work of a modulo.
  const std::size_t mask = keys_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t held = keys_[slot];
    if (held == 0) {
      keys_[slot] = (hash << 32) | (i + 1);
      return true;
    }
    // Comparing the hashes first spares most of the full key comparisons.
    if ((held >> 32) == hash && SameKey((held & 0xFFFFFFFFu) - 1, i)) return false;
  }
}

void FoundList::GrowKeys(std::size_t entries) {
  std::size_t size = 1024;
  while (size < entries * 2) size *= 2;
  if (size <= keys_.size()) return;
  const std::vector<std::uint64_t> old = std::exchange(keys_, std::vector<std::uint64_t>(size, 0));
  const std::size_t mask = size - 1;
  for (const std::uint64_t held : old) {
    if (held == 0) continue;
    // The hash kept in the high half gives the new slot without reading the entry. The keys are
    // known to differ, so any free slot on the way will do.
    std::size_t slot = (held >> 32) & mask;
    while (keys_[slot] != 0) slot = (slot + 1) & mask;
    keys_[slot] = held;
  }
}

bool FoundList::Add(const RomFile& e) {
  if (e.IsPacked) {
    return AddPacked(e.FileName, e.RomSize, e.RomType, e.PackType, e.FilePath, e.PackedFile,
                     e.EntryIndex, e.EntryPath);
  }
  FoundEntry f;
  f.name = e.FileName;
  f.size = e.RomSize;
  f.type = e.RomType;
  f.pack = e.PackType;
  f.folder = paths_.Intern(e.FilePath);
  return Take(std::move(f));
}

bool FoundList::AddPacked(std::string name, std::int64_t size, RomTypes type, PackTypes pack,
                          std::string_view folder, std::string_view archive,
                          std::int64_t entryIndex, std::string_view entryPath) {
  FoundEntry f;
  f.name = std::move(name);
  f.size = size;
  f.type = type;
  f.pack = pack;
  f.folder = paths_.Intern(folder);
  f.archive = paths_.Intern(archive);
  f.entryIndex = entryIndex;
  if (!entryPath.empty()) {
    f.details = std::make_unique<FoundDetails>();
    f.details->entryPath = entryPath;
  }
  return Take(std::move(f));
}

bool FoundList::Take(FoundEntry&& f) {
  // InsertKey reads the entry by its place, so it has to be in the list beforehand. A refused key
  // leaves nothing in the table, and removing the last entry undoes the attempt.
  entries_.push_back(std::move(f));
  if (InsertKey(entries_.size() - 1)) return true;
  entries_.pop_back();
  return false;
}

RomFile FoundList::Entry(std::size_t i) const {
  const FoundEntry& f = entries_[i];
  RomFile e;
  e.RomType = f.type;
  e.RomTypeStr = ExtensionTag(f.name);
  e.PackType = f.pack;
  e.RomSize = f.size;
  e.FilePath = paths_.Text(f.folder);
  e.FileName = f.name;
  e.FileFullPath = e.FilePath + f.name;
  if (f.IsPacked()) {
    e.IsPacked = true;
    e.PackedFile = paths_.Text(f.archive);
    e.PackTypeStr = ExtensionTag(e.PackedFile);
    e.EntryIndex = f.entryIndex;
  }
  if (f.details) {
    e.EntryPath = f.details->entryPath;
    e.Title = f.details->title;
    e.Outcome = f.details->outcome;
  }
  return e;
}

const RomOutcome& FoundList::Outcome(std::size_t i) const {
  // One shared empty value lets a reference be returned without creating details for the entry.
  static const RomOutcome none;
  return entries_[i].details ? entries_[i].details->outcome : none;
}

const std::string& FoundList::Title(std::size_t i) const {
  static const std::string none;
  return entries_[i].details ? entries_[i].details->title : none;
}

void FoundList::SetTitle(std::size_t i, const std::string& title) {
  // An empty title is what an entry without details reports anyway, so none are created for it.
  if (title.empty() && !entries_[i].details) return;
  Details(i).title = title;
}

FoundDetails& FoundList::Details(std::size_t i) {
  std::unique_ptr<FoundDetails>& d = entries_[i].details;
  if (!d) d = std::make_unique<FoundDetails>();
  return *d;
}

void FoundList::Remove(const std::vector<bool>& gone, std::vector<std::size_t>& moved) {
  // For gone = {false, true, false} this ends as {0, 0, 1}. A dropped entry's 0 means nothing, so
  // `gone` must be asked before `moved` is used.
  moved.assign(entries_.size(), 0);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (gone[i]) continue;
    moved[i] = kept;
    if (kept != i) entries_[kept] = std::move(entries_[i]);
    ++kept;
  }
  entries_.resize(kept);
  RebuildKeys();
}

void FoundList::RebuildKeys() {
  // The table keeps its size, which suffices because there are no more entries than before.
  keys_.assign(keys_.size(), 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) InsertKey(i);
}

void FoundList::Reserve(std::size_t more) {
  entries_.reserve(entries_.size() + more);
  GrowKeys(entries_.size() + more);
}

void FoundList::Clear() {
  keys_.clear();
  entries_.clear();
  // The entries hold numbers of these paths, so both have to be emptied together.
  paths_.Clear();
}

RomFile EntryRows::at(std::size_t row) const {
  if (row >= size()) throw std::out_of_range("EntryRows::at");
  return (*this)[row];
}

}  // namespace cw
