#pragma once

#include <zlib.h>

#include <string>

namespace cw::test {

// `raw` as a zlib stream (best compression), the form the program embeds its ROM list in.
inline std::string ZlibCompress(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  out.resize(size);
  return out;
}

}  // namespace cw::test
