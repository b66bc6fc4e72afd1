// Drives the archive layer the way a scan and a trim run do, for timing against standard tools:
//   archive_bench_tool list ARCHIVE                  lists the archive's images (as a scan does)
//   archive_bench_tool extract ARCHIVE ENTRY FOLDER  unpacks one image (as the trim run does)
//   archive_bench_tool crc FILE RUNS                 the median time (ms) of the CRC-32 of FILE,
//                                                    read into memory first: what a check costs
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive_manager.h"
#include "archive/crc32.h"
#include "core/base/text_util.h"
#include "core/platform/file_io.h"
#include "core/run/archive_steps.h"
#include "core/run/rom_session.h"

namespace {

// Logs to standard error and shows nothing else.
class QuietHost final : public cw::NullHost {
 public:
  void AddLog(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
};

int CrcTime(const std::string& path, int runs) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> data{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
  std::vector<double> ms;
  std::uint32_t crc = 0;
  for (int i = 0; i < std::max(runs, 1); ++i) {
    const auto start = std::chrono::steady_clock::now();
    crc = cw::Crc32Update(0, data.data(), data.size());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.1f\n", ms[ms.size() / 2]);
  std::fprintf(stderr, "CRC-32 %08x of %zu bytes\n", static_cast<unsigned>(crc), data.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "crc" && argc == 4) return CrcTime(argv[2], std::atoi(argv[3]));
  if (!((command == "list" && argc == 3) || (command == "extract" && argc == 5))) {
    std::fputs(
        "usage: archive_bench_tool list ARCHIVE | extract ARCHIVE ENTRY FOLDER | crc FILE RUNS\n",
        stderr);
    return 2;
  }
  QuietHost host;
  cw::RomSession session(host);
  const auto archives = cw::CreateArchiveHandler();
  session.SetArchiveHandler(archives.get());
  const std::string archive = argv[2];
  if (command == "list") {
    session.AddRom(archive, cw::FileSizeOrZero(archive));
    std::printf("%zu\n", session.RomList().size());
    return session.RomList().empty() ? 1 : 0;
  }
  const std::string entry = argv[3];
  const std::string folder = cw::IncludeTrailingPathDelimiter(argv[4]);
  cw::UnpackRequest request;
  request.kind = cw::PackTypeForName(archive);
  request.archivePath = archive;
  request.entryName = entry;
  request.destFolder = folder;
  cw::SessionUnpackObserver observer(session);
  const cw::UnpackResult result = archives->ExtractRom(request, observer);
  if (const auto line = cw::UnpackResultLine(result, archive, entry)) host.AddLog(*line);
  return result.done() && cw::IsPresent(folder + entry) ? 0 : 1;
}
