// Prints how many bytes the GBA trim point reads from an image (from /proc/self/io), and the
// length it decides.
#include <cstdio>
#include <fstream>
#include <string>

#include "core/rom_session.h"
#include "core/trimmers.h"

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

class QuietHost : public cw::NullHost {
 public:
  void AddLog(const std::string& line) override { std::printf("log: %s\n", line.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGE.gba\n", argv[0]);
    return 2;
  }
  QuietHost host;
  cw::RomSession session(host);
  cw::RomFile rom;
  rom.FileFullPath = argv[1];
  const long long before = BytesRead();
  cw::TrimGBARom(rom, session);
  const long long after = BytesRead();
  std::printf("trim point %u, bytes read %lld\n", rom.TrimSize, after - before);
  return 0;
}
