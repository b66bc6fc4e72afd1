#pragma once

// What the ZIP fuzz target does with one input, shared with the regression test that replays the
// inputs kept in tests/archive/zip_regressions.

#include <exception>
#include <string>

#include "archive/zip_reader.h"

namespace cw::fuzz {

// Opens the archive at `path`, decodes every name, reads the first bytes of every entry and unpacks
// the first entries into `outDir`.
// Errors the reader reports are expected; anything else (a crash, a sanitizer report) is a fault.
inline void ExerciseZipReader(const std::string& path, const std::string& outDir) {
  TKAZip zip;
  try {
    zip.Open(path);
  } catch (const std::exception&) {
    return;
  }
  // The first bytes of every entry, as a quick verify reads them: one reader for all of them.
  try {
    ZipHeadReader heads(File::OpenRead(path));
    unsigned char head[512];
    for (const TKAZipEntriesEntry& entry : zip.Entries())
      (void)heads.Read(entry, head, sizeof head);
  } catch (const std::exception&) {
  }
  int unpacked = 0;
  for (const TKAZipEntriesEntry& entry : zip.Entries()) {
    (void)zip.GetUnicodeFilename(entry);
    if (unpacked++ >= 8) continue;
    try {
      zip.SaveToFile(entry, outDir + "/entry");
    } catch (const std::exception&) {
    }
  }
  zip.Close();
}

}  // namespace cw::fuzz
