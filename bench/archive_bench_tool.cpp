// Drives the archive layer the way a scan and a trim run do, for timing against standard tools:
//   archive_bench_tool list ARCHIVE                  lists the archive's images (as a scan does)
//   archive_bench_tool extract ARCHIVE ENTRY FOLDER  unpacks one image (as the trim run does)
#include <cstdio>
#include <string>

#include "archive/archive_manager.h"
#include "core/file_io.h"
#include "core/rom_session.h"
#include "core/text_util.h"

namespace {

// Logs to standard error and shows nothing else.
class QuietHost final : public cw::NullHost {
 public:
  void AddLog(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (!((command == "list" && argc == 3) || (command == "extract" && argc == 5))) {
    std::fputs("usage: archive_bench_tool list ARCHIVE | extract ARCHIVE ENTRY FOLDER\n", stderr);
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
  archives->ExtractRom(cw::PackTypeForName(archive), archive, entry, -1, folder, 0, session);
  return cw::IsPresent(folder + entry) ? 0 : 1;
}
