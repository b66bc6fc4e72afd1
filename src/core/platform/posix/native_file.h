#pragma once

// The descriptor inside a File, for the POSIX side of the platform layer only.

#include <sys/stat.h>

#include "core/platform/file_io.h"

namespace cw {

struct NativeFile {
  static File Adopt(int fd) { return File(fd); }
  static int Fd(const File& f) { return static_cast<int>(f.handle_); }
  static int Release(File& f) { return static_cast<int>(f.Release()); }
};

// The status as the platform layer gives it.
PathInfo InfoOfStat(const struct stat& st);

}  // namespace cw
