#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/file_io.h"

namespace cw {

// A restore in place grows the image itself. Before the first byte of padding is written, a
// journal beside the image (".NAME.cwrestore") records what the image was: its length, the CRC-32
// of those bytes and its identity (device and inode). It reaches the disk before the padding
// does and goes once the padded image is on disk or has been cut back. A run killed in between
// leaves it, and the next run puts the image back as it was.

// The journal's path for the image at `image`.
std::string RestoreJournalPath(const std::string& image);

// Records that `image` (open as `f`) is about to grow from `size` bytes whose CRC-32 is `crc`.
// The journal is complete on disk when this returns. Throws std::system_error when it cannot be
// written (the image must then not be padded).
void WriteRestoreJournal(const std::string& image, const File& f, std::int64_t size,
                         std::uint32_t crc);

// Removes the journal of `image`, if there is one.
void RemoveRestoreJournal(const std::string& image) noexcept;

// When a journal beside `image` tells of a restore that a killed run left half done, cuts the
// image back to its recorded length and removes the journal; true then. Only an image that is
// still the recorded file, grown beyond its recorded length with its recorded bytes unchanged,
// is cut; a journal that no longer describes its image is removed and the image left alone. An
// image another run holds (its restore may be going on) is not touched. Never throws.
bool UndoInterruptedRestore(const std::string& image);

// UndoInterruptedRestore for the image of every journal in `folder`; returns the images put back.
std::vector<std::string> UndoInterruptedRestores(const std::string& folder);

}  // namespace cw
