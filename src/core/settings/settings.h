#pragma once

#include <cstdint>
#include <string>

namespace cw {

// The program's options. While it runs, the fields are the working values the scan, the trim run
// and the window read; they are stored between runs by the settings store.
struct CartwhittlerSettings {
  bool ScanInsideZips = true;
  bool ScanInsideSubfolders = true;
  bool ProcessOnlySelected = false;
  bool SkipDSi = false;
  bool Skip3DSCard12 = false;
  bool RemoveSceneNumbers = false;
  bool SkipExistingRomss = true;
  bool BackupRoms = false;
  bool CheckVersionOnStart = true;
  std::int32_t FolderMode = 1;  // 1 = beside the source image, 2 = into WriteFolder
  std::string FolderScan;       // the folder last chosen for scanning
  std::string WriteFolder;      // the output folder of FolderMode 2

  bool operator==(const CartwhittlerSettings&) const = default;
};

}  // namespace cw
