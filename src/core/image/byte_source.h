#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace cw {

class File;

// The bytes of an image as the trim-point calculators read them: a size and reads at an offset.
// A read failure is thrown as std::system_error.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::int64_t Size() const = 0;
  // Reads up to `count` bytes at `offset`; fewer only at the end.
  virtual std::size_t ReadAt(std::int64_t offset, void* buf, std::size_t count) const = 0;
  // Reads `count` bytes at `offset`; bytes past the end read as zero.
  void ReadZeroFilled(std::int64_t offset, void* buf, std::size_t count) const;
};

// An open file's bytes.
class FileBytes : public ByteSource {
 public:
  explicit FileBytes(const File& file) : file_(file) {}
  std::int64_t Size() const override;
  std::size_t ReadAt(std::int64_t offset, void* buf, std::size_t count) const override;

 private:
  const File& file_;
};

// Bytes in memory, followed by zeros up to `size` when that is larger (an image that is mostly
// padding costs nothing to describe).
class MemoryBytes : public ByteSource {
 public:
  explicit MemoryBytes(std::span<const std::uint8_t> bytes, std::int64_t size = -1);
  std::int64_t Size() const override { return size_; }
  std::size_t ReadAt(std::int64_t offset, void* buf, std::size_t count) const override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::int64_t size_;
};

}  // namespace cw
