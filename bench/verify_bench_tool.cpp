// Timing helper for bench/verify_bench.sh. Each mode does one job and prints its wall time in
// microseconds:
//   crc FILE                    zlib's crc32 over the file in 1 MiB reads (the reference)
//   verify FILE [DAT...]        one read of the image, then the decision against the DATs (the DATs
//                               are loaded before the clock starts)
//   verify-zip ZIP ENTRY [DAT...]   the same for a ZIP entry, from the archive's directory
//   restore FILE SIZE           pads the file in place to SIZE bytes of 0xFF (header fallback)
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive_manager.h"
#include "core/platform/file_io.h"
#include "core/image/image_digest.h"
#include "core/run/restore.h"
#include "core/catalogue/rom_catalogue.h"

namespace {

using Clock = std::chrono::steady_clock;

long long Micros(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

cw::RomCatalogue Load(int argc, char** argv, int first) {
  cw::RomCatalogue c;
  for (int i = first; i < argc; ++i) c.AddDat(argv[i]);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: verify_bench_tool crc|verify|verify-zip|restore ...\n", stderr);
    return 2;
  }
  const std::string mode = argv[1];
  const std::string file = argv[2];
  unsigned long state = 0;
  Clock::time_point start;
  long long us = 0;
  if (mode == "crc") {
    start = Clock::now();
    const cw::File f = cw::File::OpenRead(file);
    std::vector<unsigned char> buf(1 << 20);
    uLong crc = crc32(0, nullptr, 0);
    for (std::int64_t at = 0;;) {
      const std::size_t n = f.ReadAt(at, buf.data(), buf.size());
      if (n == 0) break;
      crc = crc32_z(crc, buf.data(), n);
      at += static_cast<std::int64_t>(n);
    }
    us = Micros(start);
    state = crc;
  } else if (mode == "verify") {
    const cw::RomCatalogue c = Load(argc, argv, 3);
    start = Clock::now();
    const auto d = cw::ReadImageDigest(cw::File::OpenRead(file));
    state = static_cast<unsigned long>(c.Decide(d->Size, d->Crc, cw::DsGameCode(d->Head)).State);
    us = Micros(start);
  } else if (mode == "verify-zip" && argc >= 4) {
    const cw::RomCatalogue c = Load(argc, argv, 4);
    cw::ArchiveManager archives;
    start = Clock::now();
    const auto d = archives.EntryDigest(cw::PackTypes::packZIP, file, argv[3], -1);
    if (!d) return 1;
    state = static_cast<unsigned long>(c.Decide(d->Size, d->Crc, cw::DsGameCode(d->Head)).State);
    us = Micros(start);
  } else if (mode == "restore" && argc >= 4) {
    cw::RestorePlan plan;
    plan.kind = cw::RestorePlan::Kind::Unverified;
    plan.fromSize = cw::File::OpenRead(file).Size();
    plan.fullSize = std::atoll(argv[3]);
    start = Clock::now();
    if (cw::PadInPlace(file, plan) != cw::PadResult::Done) return 1;
    us = Micros(start);
  } else {
    std::fputs("unknown mode\n", stderr);
    return 2;
  }
  std::printf("%lld\n", us);
  std::fprintf(stderr, "result %lx\n", state);
  return 0;
}
