/*
 * Serves image bytes through one interface: file reads pass straight to the File object, while
 * memory reads combine a borrowed span with zeros that are produced on demand.
 */
#include "core/image/byte_source.h"

#include <algorithm>
#include <cstring>

#include "core/platform/file_io.h"

namespace cw {

void ByteSource::ReadZeroFilled(std::int64_t offset, void* buf, std::size_t count) const {
  std::memset(buf, 0, count);
  ReadAt(offset, buf, count);
}

std::int64_t FileBytes::Size() const {
  return file_.Size();
}

std::size_t FileBytes::ReadAt(std::int64_t offset, void* buf, std::size_t count) const {
  return file_.ReadAt(offset, buf, count);
}

// With the default size of -1 the maximum picks the span's own length, so size_ is never below
// bytes_.size().
MemoryBytes::MemoryBytes(std::span<const std::uint8_t> bytes, std::int64_t size)
    : bytes_(bytes), size_(std::max(size, static_cast<std::int64_t>(bytes.size()))) {}

std::size_t MemoryBytes::ReadAt(std::int64_t offset, void* buf, std::size_t count) const {
  if (offset < 0 || offset >= size_) return 0;
  const auto n = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - offset));
  auto* out = static_cast<std::uint8_t*>(buf);
  const auto stored = static_cast<std::int64_t>(bytes_.size());
  std::size_t fromBytes = 0;
  if (offset < stored) {
    // Four stored bytes with a size of 10, read at 2 for 20: n is 8, two bytes are copied, six are
    // zeroed.
    fromBytes = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(n), stored - offset));
    std::memcpy(out, bytes_.data() + offset, fromBytes);
  }
  std::memset(out + fromBytes, 0, n - fromBytes);
  return n;
}

}  // namespace cw
