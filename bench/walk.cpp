// Times the folder walk alone (the scan's file enumeration) over a tree.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/platform/find_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  cw::FindFilesOptions options;
  // The wanted extensions go in as one string, each with its leading dot.
  options.extensions = ".nds.gba.3ds.3dz.zip.rar.7z";
  std::vector<std::string> list;
  std::vector<std::int64_t> sizes;
  bool stop = false;
  // The clock starts once the options and the empty result vectors are ready, so only the walk is
  // timed and the list's size is the number found.
  const auto start = std::chrono::steady_clock::now();
  cw::FindFiles(list, argv[1], options, sizes, stop, [] {});
  const auto ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
  std::printf("%zu files in %.1f ms\n", list.size(), ms.count());
  return 0;
}
