#pragma once

#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

namespace cw {
struct CartwhittlerSettings;
}

namespace cw::app {

// The options menu of the Settings button. Its check marks are the working values of the scan
// and trim options: each click writes the new check mark into the options record, which is what
// the session reads. The two output modes form a radio pair whose clicks the window handles.
class OptionsMenu : public QObject {
  Q_OBJECT

 public:
  OptionsMenu(CartwhittlerSettings& settings, QWidget* parent);

  QMenu* menu() const { return menu_; }
  // Sets every check mark from the options record (the record as loaded at start-up).
  void ShowSettings();
  // Checks one item of the radio pair (unchecking the other) without running its handler.
  void CheckFolderMode(bool outputFolder);

  QAction* ScanInsideZipRar7z;
  QAction* ScanRecursive;
  QAction* CheckforBrickersVirus;
  QAction* ProcessOnlySelectedRoms;
  QAction* ModeWriteUseOriginalFolder;
  QAction* ModeWriteUseFolder;
  QAction* BackupRomFiles;
  QAction* SkipExistingRoms;
  QAction* RemoveFileSceneNumbers;
  QAction* SkipDSiRoms;
  QAction* Skip3DSCard12Roms;
  QAction* PatchGbaSram;
  QAction* CheckforNewVersion;
  // Opens the list of DAT files that Verify and Restore use (kept apart from the options record).
  QAction* DatFiles;
  // Verify takes archived images' size and CRC-32 from their archive's records instead of
  // reading them; kept with the window's own settings.
  QAction* QuickVerify;
  static QString QuickVerifyKey();
  // Forgets the answers to "Don't ask again"; the window enables it when there are some.
  QAction* ResetQuestions;
  // How many images a run works on at once (ParallelJobs; each item's data is its number).
  QMenu* ParallelJobs;

 signals:
  void processOnlySelectedClicked(bool checked);
  void useOriginalFolderClicked();
  void useOutputFolderClicked();
  void datFilesClicked();
  void resetQuestionsClicked();
  void parallelJobsChanged();

 private:
  QAction* AddOption(const char* name, const QString& caption, bool& field);
  QAction* AddFixed(const char* name, const QString& caption, bool checked);
  // Greys the option of the output mode that is not chosen.
  void ShowModeOptions();
  void AddJobsMenu();
  // Checks the item of the stored number, adding one for a number the menu does not offer.
  void ShowJobs();

  CartwhittlerSettings& settings_;
  QMenu* menu_;
  QActionGroup* jobs_ = nullptr;
};

}  // namespace cw::app
