/*
 * Reads an image in blocks to get its size, CRC-32 and first 0x200 bytes, then answers questions
 * from that digest without going back to the file. ReadImageDigest feeds each block to a
 * DigestBuilder, which also works alone for bytes from elsewhere, and can test the tail in the
 * same pass. The functions after it take the digest or its Head, so a digest must be complete
 * before they are called.
 */
#include "core/image/image_digest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "core/base/byte_order.h"
#include "core/base/crc32.h"

namespace cw {
namespace {

// Large enough that the read is bound by the disk or the page cache, small enough to stay in the
// processor's cache while the CRC runs over it.
constexpr std::size_t kBlock = 1 << 20;
constexpr std::int64_t kMaxFullSize = std::int64_t{4} << 30;

}  // namespace

std::optional<ImageDigest> ReadImageDigest(const File& f, std::int64_t fillFrom,
                                           const ReadProgress& progress) {
  const std::int64_t size = f.Size();
  f.AdviseSequential();
  const std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[kBlock]);
  // Requires at least one byte at or after fillFrom, so a tail that stays uniform has set fill by
  // the end.
  const bool checkFill = fillFrom >= 0 && fillFrom < size;
  int fill = -1;  // the tail's value so far; -1 before its first byte
  bool uniform = true;
  DigestBuilder digest;
  std::int64_t at = 0;
  while (at < size) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, size - at));
    const std::size_t got = f.ReadAt(at, buf.get(), want);
    if (got != want) ThrowErrno(EIO);  // the file shrank meanwhile
    digest.Add(buf.get(), got);
    if (checkFill && uniform && at + static_cast<std::int64_t>(got) > fillFrom) {
      // Only the block that contains fillFrom starts part-way. With fillFrom 1500000 the first
      // block (1048576 bytes) is skipped, the second is tested from index 451424, and later ones
      // from 0 against the same value.
      const std::size_t start = fillFrom > at ? static_cast<std::size_t>(fillFrom - at) : 0;
      if (fill < 0) fill = buf[start];
      const auto value = static_cast<std::uint8_t>(fill);
      uniform = std::all_of(buf.get() + start, buf.get() + got,
                            [value](std::uint8_t b) { return b == value; });
    }
    at += static_cast<std::int64_t>(got);
    // Also asked after the last block, so a stop there still discards a fully read digest. An
    // empty file never reaches it.
    if (progress && !progress(at, size)) return std::nullopt;
  }
  ImageDigest d = digest.Digest();
  if (checkFill && uniform) d.TailFill = static_cast<std::uint8_t>(fill);
  return d;
}

void DigestBuilder::Add(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The header may arrive over several blocks.
  if (d_.Size < static_cast<std::int64_t>(d_.Head.size())) {
    // Size before this block is the next free index in Head, which is why it is raised only at the
    // end.
    const auto at = static_cast<std::size_t>(d_.Size);
    std::memcpy(d_.Head.data() + at, bytes, std::min(size, d_.Head.size() - at));
  }
  d_.Crc = Crc32Update(d_.Crc, bytes, size);
  d_.Size += static_cast<std::int64_t>(size);
}

// An empty range returns `crc` unchanged, so the result of one range can be passed in to continue
// with the next.
std::uint32_t CrcOfRange(const File& f, std::uint32_t crc, std::int64_t from, std::int64_t to) {
  const std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[kBlock]);
  for (std::int64_t at = from; at < to;) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, to - at));
    const std::size_t got = f.ReadAt(at, buf.get(), want);
    if (got != want) ThrowErrno(EIO);
    crc = Crc32Update(crc, buf.get(), got);
    at += static_cast<std::int64_t>(got);
  }
  return crc;
}

std::string DsGameCode(const std::array<std::uint8_t, 0x200>& head) {
  std::string code(reinterpret_cast<const char*>(head.data() + 0x0C), 4);
  // One unprintable byte rejects the whole code, and so do the zeros of an image too short to hold
  // it.
  for (const char c : code) {
    if (c < 0x20 || c > 0x7E) return {};
  }
  return code;
}

std::int64_t DsZeroBlockEnd(RomTypes type, const ImageDigest& digest) {
  if (type != RomTypes::romNDS || digest.Size < 0x200) return 0;
  // With a used size of 1000, image sizes 1000 to 1135 give 1136; at 1136 the block is already
  // complete and the result is 0.
  const std::int64_t used = LoadLe32(digest.Head.data() + 0x80);
  return digest.Size >= used && digest.Size < used + kDsZeroBlock ? used + kDsZeroBlock : 0;
}

std::optional<std::int64_t> FullSizeFromHeader(RomTypes type, const ImageDigest& digest) {
  const auto& h = digest.Head;
  switch (type) {
    case RomTypes::romNDS: {
      if (digest.Size < 0x200) return std::nullopt;
      const unsigned shift = h[0x14];
      // 128 KiB << 15 is 4 GiB, beyond any card.
      if (shift > 15) return std::nullopt;
      return std::int64_t{128 * 1024} << shift;
    }
    case RomTypes::rom3DS: {
      if (digest.Size < 0x200 || std::memcmp(h.data() + 0x100, "NCSD", 4) != 0) {
        return std::nullopt;
      }
      // The media unit is 512 bytes << the partition flag at 0x18E.
      const unsigned unitShift = h[0x18E];
      if (unitShift > 8) return std::nullopt;
      // Multiplied in 64 bits, as the product can pass 32: 0x800000 units of 512 bytes are 4 GiB.
      // The limit here is 8 GiB, twice that of the other sizes.
      const std::int64_t size = std::int64_t{LoadLe32(h.data() + 0x104)} * (512 << unitShift);
      if (size <= 0 || size > kMaxFullSize * 2) return std::nullopt;
      return size;
    }
    case RomTypes::romGBA: {
      // The upper limit also keeps the doubling below from overflowing. 5 MiB gives 8 MiB, and 8
      // MiB stays as it is.
      if (digest.Size <= 0 || digest.Size > kMaxFullSize) return std::nullopt;
      std::int64_t size = 1;
      while (size < digest.Size) size <<= 1;
      return size;
    }
    case RomTypes::romNone:
      break;
  }
  return std::nullopt;
}

}  // namespace cw
