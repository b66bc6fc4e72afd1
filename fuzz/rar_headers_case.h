#pragma once

// What the RAR header fuzz target does with one input, shared with the regression test that
// replays the inputs kept in fuzz/regressions/rar_headers.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/rar_headers.h"

namespace cw::fuzz {

// Walks the headers of the archive at `path` in every way the RAR access does: the main header,
// the volume set, the file header at the positions libarchive could report, and the entries of the
// file taken as a volume set of one and of two. Whatever the sizes say, each walk must end without
// a fault (a sanitizer report, an endless loop).
inline void WalkRarHeaders(const std::string& path) {
  (void)ReadRarMainHeader(path);
  (void)RarVolumeSet(path);
  RarEntryCheck check;
  // The signature's end (7 or 8), the usual first headers, and positions no file has.
  for (const std::int64_t pos : {std::int64_t{0}, std::int64_t{7}, std::int64_t{8},
                                 std::int64_t{20}, std::int64_t{-1}, INT64_MAX}) {
    (void)Rar4EntryCheck(path, pos, check);
    (void)Rar5EntryCheck(path, pos, check);
    (void)Rar5EntryIsEncrypted(path, pos);
  }
  for (std::int64_t index = 0; index < 3; ++index) {
    (void)RarVolumeSetEntryCheck({path}, index, 64, check);
    (void)RarVolumeSetEntryCheck({path, path}, index, 64, check);
  }
}

}  // namespace cw::fuzz
