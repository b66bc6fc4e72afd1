#pragma once

// 7z access: list the items of a 7z archive, find one by name and unpack it into a file.

#include <cstdint>
#include <functional>
#include <string>

namespace cw {

// One item as a listing reports it.
struct SevenZipItem {
  std::string Filename;  // the whole path inside the archive, without a trailing '/'
  int Fileindex = 0;
  std::int64_t FileSizeU = 0;  // unpacked size
  bool IsFolder = false;
};

class TSevenZip {
 public:
  // Results of Extract besides 0 (done).
  static constexpr int kCannotExtract = -1;  // archive unreadable, or no such file item
  static constexpr int kEncrypted = 1;       // the item's data is encrypted (no password is given)
  static constexpr int kFailed = 2;          // the data could not be unpacked or written
  static constexpr int kDamaged = 3;  // the data fails its CRC, cannot be decoded or is cut short
  static constexpr int kTargetTaken = 4;  // the target's name was taken (replaceExisting off)
  static constexpr int kStopped = 5;      // KeepGoing said no; nothing was written

  std::string SZFileName;
  // One call per item, in archive order.
  std::function<void(const SevenZipItem& item)> OnListfile;
  // The total size an extraction is about to unpack (only when above 0).
  std::function<void(std::int64_t maxProgress)> OnPreProgress;
  // Bytes unpacked so far in this extraction.
  std::function<void(std::int64_t filePosFile)> OnProgress;
  // Asked while an extraction reads the archive, also while it passes over the items before the
  // wanted one (which a solid block makes it unpack); false ends it with kStopped. Must not throw.
  std::function<bool()> KeepGoing;

  // Reports every item of SZFileName; returns their number, or -1 when the archive cannot be
  // opened (nothing is reported then).
  int List();
  // Why the last List could not read a file that is a 7z archive (encrypted or cut-off headers);
  // "" when it could, or when the file is no 7z archive at all.
  const std::string& ListError() const { return listError_; }
  // Index of the first item whose whole path equals `path` without regard to (ASCII) letter case;
  // -1 when none does.
  int GetIndexByFilename(const std::string& path);
  // Index of the first file item whose name without folders equals `name`; failing that, of the
  // first that equals it without regard to (ASCII) letter case; -1 when none does.
  int GetIndexByBaseName(const std::string& name);
  // Whether item `index` is a file whose name without folders is `name`.
  bool IsFileNamed(int index, const std::string& name);
  // Unpacks item `index` into `target` through a temporary file, replacing a file there unless
  // `replaceExisting` is off; 0 when done, else one of the results above.
  int Extract(int index, const std::string& target, bool replaceExisting = true);

 private:
  std::string listError_;
  int ExtractItem(int index, const std::string& target, bool replaceExisting, bool readPreceding,
                  bool& started);
};

}  // namespace cw
