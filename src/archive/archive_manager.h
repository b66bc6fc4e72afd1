#pragma once

#include <memory>

#include "core/archive_handler.h"

namespace cw {

// The archive layer the programs plug into their session: listing and unpacking of images inside
// ZIP, RAR and 7z archives.
std::unique_ptr<ArchiveHandler> CreateArchiveHandler();

}  // namespace cw
