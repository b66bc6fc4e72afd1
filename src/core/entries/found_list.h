#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/entries/rom_file.h"

namespace cw {

// The extension of a name upper-cased without its dot (RomFile::RomTypeStr, PackTypeStr).
std::string ExtensionTag(std::string_view name);

// A path spelled without "." parts or doubled slashes (on Windows with every delimiter '\\');
// paths that have none are returned as they are, without the cost of normalising.
std::string NormalPath(const std::string& path);

// Paths that many entries share (a folder, an archive), each kept once and known by a number:
// a collection of 100,000 images in 1,000 folders holds 1,000 folder names, not 100,000.
class SharedPaths {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  std::uint32_t Intern(std::string_view path);
  const std::string& Text(std::uint32_t id) const { return *texts_[id]; }
  // The number of the same path spelled normally (NormalPath): two spellings of one place meet.
  std::uint32_t Normal(std::uint32_t id) const { return normal_[id]; }
  void Clear();

 private:
  // Owned one by one, so that the map's views stay valid as the table grows.
  std::vector<std::unique_ptr<const std::string>> texts_;
  std::vector<std::uint32_t> normal_;
  std::unordered_map<std::string_view, std::uint32_t> ids_;
  // Entries come folder by folder: the last path asked is most often asked again.
  std::uint32_t last_ = kNone;
};

// What the list keeps of an entry that most entries lack: set once a run has told something of
// it, or for an archive entry named by its path inside the archive.
struct FoundDetails {
  std::string entryPath;
  std::string title;
  RomOutcome outcome;
};

// One found entry as the list keeps it: its name, size and kinds, its folder (and archive) by
// number; the RomFile a run works on is made from it when asked (FoundList::Entry).
struct FoundEntry {
  std::string name;  // RomFile::FileName
  std::int64_t size = 0;
  std::int64_t entryIndex = -1;
  std::uint32_t folder = SharedPaths::kNone;   // RomFile::FilePath
  std::uint32_t archive = SharedPaths::kNone;  // RomFile::PackedFile; kNone for plain files
  RomTypes type = RomTypes::romNone;
  PackTypes pack = PackTypes::packNone;
  std::unique_ptr<FoundDetails> details;

  bool IsPacked() const { return archive != SharedPaths::kNone; }
};

// Every entry the scans found, once each, in the order found: the one store of the session's
// entries. The shown list and the runs name entries by their place here.
class FoundList {
 public:
  FoundList() = default;
  FoundList(const FoundList&) = delete;
  FoundList& operator=(const FoundList&) = delete;

  // Takes `e` in (its FilePath, FileName, PackedFile, EntryPath, EntryIndex, sizes and kinds)
  // unless an entry of the same identity (EntryKey) is there already; false then.
  bool Add(const RomFile& e);
  // The same for an image inside the archive `archive` (in folder `folder`), made of its parts;
  // `entryPath` empty when it is the name alone.
  bool AddPacked(std::string name, std::int64_t size, RomTypes type, PackTypes pack,
                 std::string_view folder, std::string_view archive, std::int64_t entryIndex,
                 std::string_view entryPath);
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const FoundEntry& operator[](std::size_t i) const { return entries_[i]; }
  // Entry `i` as a whole RomFile, with its title and outcome.
  RomFile Entry(std::size_t i) const;
  const std::string& Folder(std::size_t i) const { return paths_.Text(entries_[i].folder); }
  const std::string& Archive(std::size_t i) const { return paths_.Text(entries_[i].archive); }
  std::string FullPath(std::size_t i) const { return Folder(i) + entries_[i].name; }
  const RomOutcome& Outcome(std::size_t i) const;
  const std::string& Title(std::size_t i) const;
  void SetOutcome(std::size_t i, const RomOutcome& outcome) { Details(i).outcome = outcome; }
  void SetTitle(std::size_t i, const std::string& title);
  void SetSize(std::size_t i, std::int64_t size) { entries_[i].size = size; }
  // Drops the entries marked in `gone`; `moved` gets each kept entry's new place.
  void Remove(const std::vector<bool>& gone, std::vector<std::size_t>& moved);
  void Reserve(std::size_t more);
  void Clear();

 private:
  // What makes two entries the same image (EntryKey), worked out from the kept parts.
  std::uint32_t KeyHash(std::size_t i) const;
  bool SameKey(std::size_t a, std::size_t b) const;
  // Puts entry `i` in the key table unless an entry of its key is there; false then.
  bool InsertKey(std::size_t i);
  void GrowKeys(std::size_t entries);
  // Keeps `f` unless an entry of its identity is there already; false then.
  bool Take(FoundEntry&& f);
  FoundDetails& Details(std::size_t i);
  void RebuildKeys();

  SharedPaths paths_;
  std::vector<FoundEntry> entries_;
  // The entries by identity, so that a folder scanned twice lists its images once: an open table
  // of the key's hash (high half) and the entry's place + 1 (low half; 0 is a free slot), at most
  // half full. One array instead of a node per entry: a list of 100,000 entries fills it in a
  // fraction of the time, and frees it at once.
  std::vector<std::uint64_t> keys_;
};

// Rows of a FoundList as RomFile values: every entry, or those a list of places names. Each row
// is made when read, so keep the RomFile rather than reading a row twice.
class EntryRows {
 public:
  EntryRows(const FoundList& list, const std::vector<std::uint32_t>* rows)
      : list_(&list), rows_(rows) {}

  std::size_t size() const { return rows_ ? rows_->size() : list_->size(); }
  bool empty() const { return size() == 0; }
  // The place in the FoundList of row `row`.
  std::size_t Place(std::size_t row) const { return rows_ ? (*rows_)[row] : row; }
  RomFile operator[](std::size_t row) const { return list_->Entry(Place(row)); }
  RomFile at(std::size_t row) const;

  // Holds the list and the places, not the view: an iterator may outlive the view it came from.
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = RomFile;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = RomFile;
    const_iterator() = default;
    const_iterator(const EntryRows& rows, std::size_t row)
        : list_(rows.list_), rows_(rows.rows_), row_(row) {}
    RomFile operator*() const { return EntryRows(*list_, rows_)[row_]; }
    const_iterator& operator++() {
      ++row_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++row_;
      return was;
    }
    bool operator==(const const_iterator& o) const { return row_ == o.row_; }

   private:
    const FoundList* list_ = nullptr;
    const std::vector<std::uint32_t>* rows_ = nullptr;
    std::size_t row_ = 0;
  };
  using iterator = const_iterator;
  using value_type = RomFile;
  using size_type = std::size_t;
  const_iterator begin() const { return {*this, 0}; }
  const_iterator end() const { return {*this, size()}; }

 private:
  const FoundList* list_;
  const std::vector<std::uint32_t>* rows_;
};

}  // namespace cw
