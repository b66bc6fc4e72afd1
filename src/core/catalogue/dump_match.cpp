/*
 * Confirms a CRC match with a stronger hash, and asks the catalogue for that match in the first
 * place. DecideImage turns a digest into an outcome, and DumpHashDiffers then reads the image
 * block by block into a DumpHasher and ends with Finish. A caller that already has the bytes can
 * drive DumpHasher itself: Update in file order, then Finish once, since that closes the digest
 * context.
 */
#include "core/catalogue/dump_match.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/catalogue/crypto_calls.h"

namespace cw {
namespace {

// Large enough that the read is bound by the disk or the page cache, small enough to stay in the
// processor's cache while the CRC runs over it.
constexpr std::size_t kBlock = 1 << 20;

}  // namespace

// The order of the members matters: md is built from crypto, so crypto must be declared first.
struct DumpHasher::Context {
  const CryptoCalls& crypto = Crypto();
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md{crypto.MdCtxNew(), crypto.MdCtxFree};
};

DumpHasher::DumpHasher(const DumpHashes& wanted)
    : sha1_(wanted.Sha1.has_value()), ctx_(std::make_unique<Context>()) {
  const CryptoCalls& crypto = ctx_->crypto;
  if (!ctx_->md ||
      crypto.DigestInit(ctx_->md.get(), sha1_ ? crypto.Sha1() : crypto.Md5(), nullptr) != 1) {
    throw std::bad_alloc();
  }
}

DumpHasher::~DumpHasher() = default;

bool DumpHasher::Decides(const DumpHashes& hashes) const {
  // An MD5 hasher refuses a dump that also lists a SHA-1, because there the SHA-1 has the last
  // word.
  return sha1_ ? hashes.Sha1.has_value() : !hashes.Sha1 && hashes.Md5.has_value();
}

void DumpHasher::Update(const void* data, std::size_t size) {
  ctx_->crypto.DigestUpdate(ctx_->md.get(), data, size);
}

std::optional<std::string> DumpHasher::Finish(std::int64_t imageSize, const VerifyOutcome& outcome,
                                              const ReadProgress& progress) {
  const DumpHashes& h = outcome.Hashes;
  // The larger of the two, so an outcome whose full size is below the image's adds no padding.
  const std::int64_t total = std::max(imageSize, outcome.FullSize);
  std::int64_t at = imageSize;
  // The padding a trimmed image lost, hashed as the dump holds it: a DS image's zero block first,
  // where the match had one, then the fill.
  std::unique_ptr<std::uint8_t[]> buf;
  // Both calls advance the same `at`. With a 100-byte image, ZeroUntil 120 and FullSize 200, the
  // first adds 20 zeros and the second 80 fill bytes.
  const auto pad = [&](std::uint8_t value, std::int64_t until) {
    if (at >= until) return true;
    if (!buf) buf.reset(new std::uint8_t[kBlock]);
    std::fill_n(buf.get(), kBlock, value);
    while (at < until) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, until - at));
      Update(buf.get(), n);
      at += static_cast<std::int64_t>(n);
      if (progress && !progress(at, total)) return false;
    }
    return true;
  };
  if (!pad(0x00, std::min(outcome.ZeroUntil, total)) || !pad(outcome.Fill, total)) {
    return std::nullopt;
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ctx_->crypto.DigestFinal(ctx_->md.get(), md, &length);
  // An outcome without the chosen hash counts as different, so check Decides first when the hasher
  // was made for another dump.
  const bool same = sha1_ ? h.Sha1 && std::equal(h.Sha1->begin(), h.Sha1->end(), md)
                          : h.Md5 && std::equal(h.Md5->begin(), h.Md5->end(), md);
  return same ? std::string() : std::string(sha1_ ? "SHA-1" : "MD5");
}

std::optional<std::string> DumpHashDiffers(const File& f, std::int64_t imageSize,
                                           const VerifyOutcome& outcome,
                                           const ReadProgress& progress) {
  // Returning here also avoids loading the crypto library when there is nothing to compare.
  if (!outcome.Hashes.Any()) return std::string();
  DumpHasher hasher(outcome.Hashes);
  const std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[kBlock]);
  const std::int64_t total = std::max(imageSize, outcome.FullSize);
  std::int64_t at = 0;
  while (at < imageSize) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, imageSize - at));
    if (f.ReadAt(at, buf.get(), want) != want) ThrowErrno(EIO);
    hasher.Update(buf.get(), want);
    at += static_cast<std::int64_t>(want);
    if (progress && !progress(at, total)) return std::nullopt;
  }
  return hasher.Finish(imageSize, outcome, progress);
}

VerifyOutcome DecideImage(const RomCatalogue& catalogue, RomTypes type, const ImageDigest& digest) {
  // Other types pass an empty code, which keeps Decide from naming a release by game code.
  const std::string code = type == RomTypes::romNDS ? DsGameCode(digest.Head) : std::string();
  return catalogue.Decide(digest.Size, digest.Crc, code, DsZeroBlockEnd(type, digest));
}

}  // namespace cw
