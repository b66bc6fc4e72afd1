/*
 * Builds a menu of check items over a settings record it holds by reference, so a toggled option
 * is written straight into its field. The constructor creates the items from the record as it then
 * stands; ShowSettings copies the record into them again after it has changed. The output mode
 * goes another way: a click only emits a signal, and the mode in the record is read here but not
 * written. Quick verify is stored through WindowStateSettings instead of the record.
 */
#include "app/options_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "app/window_state.h"
#include "core/settings/settings.h"

namespace cw::app {

OptionsMenu::OptionsMenu(CartwhittlerSettings& settings, QWidget* parent)
    : QObject(parent), settings_(settings), menu_(new QMenu(parent)) {
  menu_->setObjectName(QStringLiteral("OptionsMenu"));
  ScanInsideZipRar7z =
      AddOption("ScanInsideZipRar7z", tr("Scan inside &Zip/Rar/7zip"), settings_.ScanInsideZips);
  ScanRecursive =
      AddOption("ScanRecursive", tr("Scan inside &subfolders"), settings_.ScanInsideSubfolders);
  // The check it names is always made.
  CheckforBrickersVirus = AddFixed("CheckforBrickersVirus", tr("Check for brickers/virus"), true);
  ProcessOnlySelectedRoms = AddOption("ProcessOnlySelectedRoms", tr("&Process only selected roms"),
                                      settings_.ProcessOnlySelected);
  // QAction emits toggled before triggered, so the field already holds the new value when this
  // signal goes out. A setChecked from ShowSettings emits no triggered and so does not raise it.
  connect(ProcessOnlySelectedRoms, &QAction::triggered, this,
          &OptionsMenu::processOnlySelectedClicked);
  menu_->addSeparator();

  // The two output modes are radio items, each followed by the option only it reads; the other
  // mode's option is greyed while it does not apply.
  auto* folderModes = new QActionGroup(this);
  folderModes->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  ModeWriteUseOriginalFolder = menu_->addAction(tr("Use &original rom folder"));
  ModeWriteUseOriginalFolder->setObjectName(QStringLiteral("ModeWriteUseOriginalFolder"));
  BackupRomFiles =
      AddOption("BackupRomFiles", tr("&Backup original files (x.nds.bak)"), settings_.BackupRoms);
  ModeWriteUseFolder = menu_->addAction(tr("Set output &folder…"));
  ModeWriteUseFolder->setObjectName(QStringLiteral("ModeWriteUseFolder"));
  SkipExistingRoms =
      AddOption("SkipExistingRoms", tr("Skip &existing roms"), settings_.SkipExistingRomss);
  for (QAction* mode : {ModeWriteUseOriginalFolder, ModeWriteUseFolder}) {
    mode->setCheckable(true);
    folderModes->addAction(mode);
  }
  // A starting mark only: the stored mode is not read here. ShowSettings later checks the item
  // that matches the record and greys the option that does not apply.
  ModeWriteUseOriginalFolder->setChecked(true);
  connect(folderModes, &QActionGroup::triggered, this, &OptionsMenu::ShowModeOptions);
  // Clicking the checked item keeps it checked and runs its handler again.
  connect(ModeWriteUseOriginalFolder, &QAction::triggered, this,
          &OptionsMenu::useOriginalFolderClicked);
  connect(ModeWriteUseFolder, &QAction::triggered, this, &OptionsMenu::useOutputFolderClicked);

  RemoveFileSceneNumbers = AddOption("RemoveFileSceneNumbers", tr("Remove scene &numbers"),
                                     settings_.RemoveSceneNumbers);
  menu_->addSeparator();
  SkipDSiRoms = AddOption("SkipDSiRoms", tr("Skip &DSi roms"), settings_.SkipDSi);
  Skip3DSCard12Roms =
      AddOption("Skip3DSCard12Roms", tr("Skip &3DS Card1/2 roms"), settings_.Skip3DSCard12);
  PatchGbaSram = AddFixed("PatchGbaSram", tr("Patch GBA SRam"), false);
  menu_->addSeparator();
  CheckforNewVersion = AddOption("CheckforNewVersion", tr("Check for new &version on startup"),
                                 settings_.CheckVersionOnStart);
  menu_->addSeparator();
  DatFiles = menu_->addAction(tr("D&AT files…"));
  DatFiles->setObjectName(QStringLiteral("DatFiles"));
  connect(DatFiles, &QAction::triggered, this, &OptionsMenu::datFilesClicked);
  QuickVerify = menu_->addAction(tr("&Quick verify: trust archives' records"));
  QuickVerify->setObjectName(QStringLiteral("QuickVerify"));
  QuickVerify->setToolTip(
      tr("Verify judges archived images by the size and CRC-32 their archive lists, without "
         "reading them; its lines then say \"(from archive records)\""));
  QuickVerify->setCheckable(true);
  // Set before the connect below, so that loading the stored value does not write it back.
  QuickVerify->setChecked(WindowStateSettings()->value(QuickVerifyKey(), false).toBool());
  connect(QuickVerify, &QAction::toggled, this,
          [](bool checked) { WindowStateSettings()->setValue(QuickVerifyKey(), checked); });
  AddJobsMenu();
  ResetQuestions = menu_->addAction(tr("As&k all questions again"));
  ResetQuestions->setObjectName(QStringLiteral("ResetQuestions"));
  ResetQuestions->setToolTip(tr("Forget every \"Don't ask again\" answer"));
  connect(ResetQuestions, &QAction::triggered, this, &OptionsMenu::resetQuestionsClicked);
  // Qt menus hide their items' tooltips by default; without this the ones set above would not
  // appear.
  menu_->setToolTipsVisible(true);
}

void OptionsMenu::AddJobsMenu() {
  ParallelJobs = menu_->addMenu(tr("Parallel &jobs"));
  ParallelJobs->setObjectName(QStringLiteral("ParallelJobs"));
  ParallelJobs->setToolTip(tr("How many images Trim, Verify and Restore work on at once"));
  jobs_ = new QActionGroup(this);
  jobs_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  // 0 stands for one job per processor core. The number travels as the item's data because the
  // caption of 0 is translated text and cannot be parsed back.
  for (const int jobs : {0, 1, 2, 4, 8, 16}) {
    QAction* item =
        ParallelJobs->addAction(jobs == 0 ? tr("One per processor &core") : QString::number(jobs));
    item->setCheckable(true);
    item->setData(jobs);
    jobs_->addAction(item);
  }
  // Only a user's choice triggers the group. Clicking "8" stores 8 and then emits the signal,
  // while the setChecked calls in ShowJobs change neither the record nor the listeners.
  connect(jobs_, &QActionGroup::triggered, this, [this](QAction* item) {
    settings_.ParallelJobs = item->data().toInt();
    emit parallelJobsChanged();
  });
  ShowJobs();
}

// With 4 stored, the loop checks the existing item and returns. With 6 stored, nothing matches, so
// a "6" is added after 16 and checked; it stays in the menu, and a later call finds it instead of
// adding a second one.
void OptionsMenu::ShowJobs() {
  for (QAction* item : jobs_->actions()) {
    if (item->data().toInt() == settings_.ParallelJobs) {
      item->setChecked(true);
      return;
    }
  }
  // A number the menu does not offer (stored by hand): shown as one more item.
  QAction* item = ParallelJobs->addAction(QString::number(settings_.ParallelJobs));
  item->setCheckable(true);
  item->setData(settings_.ParallelJobs);
  // It must join the exclusive group before it is checked: the group clears the previous mark when
  // a member becomes checked, not when an already checked item is added.
  jobs_->addAction(item);
  item->setChecked(true);
}

QString OptionsMenu::QuickVerifyKey() {
  return QStringLiteral("QuickVerify");
}

// The lambda keeps a reference to the field itself, not to a copy, so the field must outlive this
// object; callers pass members of settings_. The mark is set before the connect, so building the
// item writes nothing.
QAction* OptionsMenu::AddOption(const char* name, const QString& caption, bool& field) {
  QAction* action = menu_->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  action->setCheckable(true);
  action->setChecked(field);
  connect(action, &QAction::toggled, this, [&field](bool checked) { field = checked; });
  return action;
}

// Disabled and bound to no field: its mark stays as given here, and ShowSettings does not touch
// it.
QAction* OptionsMenu::AddFixed(const char* name, const QString& caption, bool checked) {
  QAction* action = menu_->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  action->setCheckable(true);
  action->setChecked(checked);
  action->setEnabled(false);
  return action;
}

// Each mark that changes fires toggled and writes back the value just read from the same field,
// which leaves the record as it was. An option added with AddOption needs a line here too, or its
// mark goes stale when the record is reloaded.
void OptionsMenu::ShowSettings() {
  ScanInsideZipRar7z->setChecked(settings_.ScanInsideZips);
  ScanRecursive->setChecked(settings_.ScanInsideSubfolders);
  ProcessOnlySelectedRoms->setChecked(settings_.ProcessOnlySelected);
  BackupRomFiles->setChecked(settings_.BackupRoms);
  SkipExistingRoms->setChecked(settings_.SkipExistingRomss);
  RemoveFileSceneNumbers->setChecked(settings_.RemoveSceneNumbers);
  SkipDSiRoms->setChecked(settings_.SkipDSi);
  Skip3DSCard12Roms->setChecked(settings_.Skip3DSCard12);
  CheckforNewVersion->setChecked(settings_.CheckVersionOnStart);
  ShowJobs();
  // Any mode other than OutputFolder shows as the original folder.
  CheckFolderMode(settings_.FolderMode == FolderMode::OutputFolder);
}

void OptionsMenu::CheckFolderMode(bool outputFolder) {
  (outputFolder ? ModeWriteUseFolder : ModeWriteUseOriginalFolder)->setChecked(true);
  // setChecked does not trigger the group, so the greying that follows a click has to be done by
  // hand here.
  ShowModeOptions();
}

// Greying leaves the check mark and its field alone, so an option returns with its old value when
// its mode is chosen again.
void OptionsMenu::ShowModeOptions() {
  BackupRomFiles->setEnabled(ModeWriteUseOriginalFolder->isChecked());
  SkipExistingRoms->setEnabled(ModeWriteUseFolder->isChecked());
}

}  // namespace cw::app
