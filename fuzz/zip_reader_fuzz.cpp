// libFuzzer target for the ZIP reader: the input is the archive file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zip_exercise.h"

namespace {

const std::string& OutDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/cw-zipfuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("zip", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    cw::fuzz::ExerciseZipReader("/proc/self/fd/" + std::to_string(fd), OutDir());
  }
  ::close(fd);
  return 0;
}
