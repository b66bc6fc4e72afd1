#include "archive/archive_manager.h"

namespace cw {
namespace {

class NoArchives final : public ArchiveHandler {
 public:
  void ScanArchive(PackTypes, const std::string&, RomSession&) override {}
  void ExtractRom(PackTypes, const std::string&, const std::string&, const std::string&,
                  std::int64_t, RomSession&) override {}
};

}  // namespace

std::unique_ptr<ArchiveHandler> CreateArchiveHandler() { return std::make_unique<NoArchives>(); }

}  // namespace cw
