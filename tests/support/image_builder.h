#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "utf8_path.h"

namespace cw::test {

// Bytes to place at an offset of an image.
struct Patch {
  std::uint64_t offset;
  std::vector<std::uint8_t> bytes;
};

inline std::vector<std::uint8_t> Le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

inline std::vector<std::uint8_t> Filled(std::size_t n, std::uint8_t value) {
  return std::vector<std::uint8_t>(n, value);
}

// Writes a file of `size` bytes: zeros (a sparse file where the file system allows) with the
// patches written over them.
inline void WriteImage(const std::string& path, std::uint64_t size,
                       const std::vector<Patch>& patches = {}) {
  std::filesystem::create_directories(Utf8Path(path).parent_path());
#ifdef _WIN32
  const std::filesystem::path wide = Utf8Path(path);
  std::ofstream(wide, std::ios::binary | std::ios::trunc).close();
  std::error_code error;
  std::filesystem::resize_file(wide, size, error);
  std::fstream f(wide, std::ios::binary | std::ios::in | std::ios::out);
  for (const Patch& p : patches) {
    f.seekp(static_cast<std::streamoff>(p.offset));
    f.write(reinterpret_cast<const char*>(p.bytes.data()),
            static_cast<std::streamsize>(p.bytes.size()));
  }
  if (error || !f) throw std::runtime_error("cannot write " + path);
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  for (const Patch& p : patches) {
    ok = ok && ::pwrite(fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.offset)) ==
                   static_cast<ssize_t>(p.bytes.size());
  }
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path);
#endif
}

// A DS image of `size` bytes whose header states `used` bytes, with `wifi` at the used size.
inline void WriteNds(const std::string& path, std::uint64_t size, std::uint32_t used,
                     std::vector<std::uint8_t> wifi = {}, std::vector<Patch> more = {}) {
  more.push_back({0x80, Le32(used)});
  if (!wifi.empty()) more.push_back({used, std::move(wifi)});
  WriteImage(path, size, more);
}

// A GBA image of `size` bytes whose data (0x5A bytes) ends at `dataEnd`, then 0xFF filler.
inline void WriteGba(const std::string& path, std::uint64_t size, std::uint64_t dataEnd) {
  WriteImage(path, size,
             {{0, Filled(static_cast<std::size_t>(dataEnd), 0x5A)},
              {dataEnd, Filled(static_cast<std::size_t>(size - dataEnd), 0xFF)}});
}

}  // namespace cw::test
