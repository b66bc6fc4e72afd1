#pragma once

#include <cstdint>
#include <string>

namespace cw {

// Where a run writes: beside each source image, or into the output folder (WriteFolder). The
// values are the ones the stored options text has always held.
enum class FolderMode : std::int32_t { InPlace = 1, OutputFolder = 2 };

// The most images a run works on at once.
constexpr std::int32_t kMostParallelJobs = 256;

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
  cw::FolderMode FolderMode = cw::FolderMode::InPlace;
  std::string FolderScan;   // the folder last chosen for scanning
  std::string WriteFolder;  // the output folder of FolderMode::OutputFolder
  // How many images a run works on at once; 0: one per processor core.
  std::int32_t ParallelJobs = 0;

  bool operator==(const CartwhittlerSettings&) const = default;
};

}  // namespace cw
