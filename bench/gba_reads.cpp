// Prints how many bytes the GBA trim point reads from an image (from /proc/self/io) and what they
// are: the filler run after the trim point, the rest of the block that holds the data's end, and
// the three bytes at the end that name the filler. The line is the README's row.
#include <cstdio>
#include <fstream>
#include <string>

#include "core/image/trim_point.h"
#include "core/platform/file_io.h"

namespace {

long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// 32571395 -> "32,571,395"
std::string Grouped(long long n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGE.gba\n", argv[0]);
    return 2;
  }
  const long long size = cw::FileSizeOrZero(argv[1]);
  // Reading /proc/self/io counts too: one reading's own bytes are taken off the total.
  const long long probe = BytesRead();
  const long long before = BytesRead();
  const long long ownRead = before - probe;
  const cw::File image = cw::File::OpenRead(argv[1]);
  const cw::TrimDecision decision = cw::DecideGbaTrim(cw::FileBytes(image));
  const long long read = BytesRead() - before - ownRead;
  const long long trim = decision.Kind == cw::TrimKind::Cut ? decision.NewSize : 0;
  const long long filler = size - trim;
  const long long tail = 3;
  const long long block = read - filler - tail;
  std::printf(
      "| GBA image of %s bytes, trim point %s | reads %s bytes: the %s-byte filler run, %s "
      "bytes of the block holding the data's end, and the %lld bytes that name the filler "
      "|\n",
      Grouped(size).c_str(), Grouped(trim).c_str(), Grouped(read).c_str(), Grouped(filler).c_str(),
      Grouped(block).c_str(), tail);
  return block >= 0 ? 0 : 1;
}
