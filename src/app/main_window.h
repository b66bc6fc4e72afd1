#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window_ui.h"
#include "core/run/rom_session.h"
#include "core/run/run_host.h"

class QMimeData;
class QNetworkAccessManager;

namespace cw {
class ArchiveHandler;
class RomCatalogue;
class UserStore;
struct VerifyTally;
}  // namespace cw

namespace cw::app {

class Dialogs;
class OptionsMenu;
class RomListModel;
class RomListProxy;
class WindowDragger;

// The program's main window. It turns widget events into session commands and shows what the
// session reports through the host interface; the scanning, filtering and trimming are the
// session's.
class MainWindow : public QMainWindow, public RunHost {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // The creation step, run before the window is first shown: the options, the output-folder
  // text, and the folders and files named on the command line.
  void FormCreate(const std::vector<std::string>& args);

  // How often, while a long operation runs, the window is brought up to date and events are let
  // run (milliseconds). 0 and 0 show every report at once and let events run at every point the
  // session offers, as tests that act at those points need.
  void SetRefreshIntervals(int showEveryMs, int pumpEveryMs) {
    showEveryMs_ = showEveryMs;
    pumpEveryMs_ = pumpEveryMs;
  }
  // Whether FormCreate put the window where it was last closed (else it is to be centred).
  bool GeometryRestored() const { return geometryRestored_; }
  RomSession& session() { return session_; }
  const RomSession& session() const { return session_; }
  OptionsMenu& options() { return *options_; }
  const MainWindowUi& ui() const { return ui_; }
  // Where message boxes and pickers go (tests answer them).
  void SetDialogs(Dialogs& dialogs) { dialogs_ = &dialogs; }
  // Where the options are kept between runs; without one, the user's own store (QSettings).
  // Set before FormCreate.
  void SetUserStore(UserStore& store) { store_ = &store; }
  // The lines of the log box, including text the user typed into it.
  QStringList LogLines() const;
  // Shown-list rows (indexes into the session's RomList) selected in the view, ascending.
  std::vector<std::size_t> SelectedEntries() const;
  // The view row that shows entry `entry` of the shown list.
  int ViewRow(std::size_t entry) const;
  // The shown-list entry behind view row `row`.
  std::size_t EntryAt(int row) const;
  // The key under which "Don't ask again" for trimming in place is kept.
  static QString TrimInPlaceDontAskKey();

  // The commands.
  void ButtonScanClick();
  void ButtonTrimClick();
  void ButtonAnalyseClick();
  void ButtonStopClick();
  void ButtonClearClick();
  void ButtonLogsClick();
  void FilterChange(const QString& text);
  void FilterClearClick();
  void ProcessOnlySelectedRomsClick(bool checked);
  void ModeWriteUseOriginalFolderClick();
  void ModeWriteUseFolderClick();
  void ButtonRomsListClick();
  void CheckForUpdatesClick();
  void RomInfoClick();
  void AboutClick();
  // F1: the manual page, through the desktop.
  void HelpManualClick();
  // Forgets every "Don't ask again" answer, so that each question is asked again.
  void ResetQuestionsClick();
  // The list's context menu commands, on the selected rows.
  void OpenFolderClick();
  void CopyPathClick();
  void RemoveFromListClick();
  // Verify and Restore, on the selected rows or every shown row when none is selected, against
  // the built-in list and the DAT files of "DAT files…".
  void VerifyClick();
  void RestoreClick();
  void DatFilesClick();
  // The update check of the program's start, once the window is shown: runs when the option
  // "Check for new version on startup" is on and the build names an update host.
  void CheckVersionOnStartUp();
  // A termination request (QuitSignals): closes the window as the Close command would, stopping
  // a running operation first, and ends the program once the window is closed.
  void QuitRequested();

  // RunHost.
  void AddLog(const std::string& line) override;
  void ClearLog() override;
  void ShowCounters(const std::array<std::string, 5>& captions) override;
  void SetStatusText(const std::string& text) override;
  void SetProgress(ProgressBar bar, std::int64_t position, std::int64_t maximum) override;
  void ProcessEvents() override;
  void ShowMessage(const std::string& text) override;
  void ShowStatus(const CoreMessage& status) override;
  void ShowNote(const CoreMessage& message) override;
  bool IsRowSelected(std::size_t row) override;
  std::vector<std::size_t> RowOrder() override;
  void SetBusy(bool busy, bool trimEnabled) override;
  void SetRomColumnCaption(const std::string& caption) override;
  void SetRowCount(std::size_t count) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectCommands();
  void SetUpLinks();
  void LoadSettings();
  void SaveSettings();
  UserStore& Store();
  // The list's item index: the first selected row, if any.
  std::optional<std::size_t> ItemIndex() const;
  void FormClose();
  void ApplySelectionMode(bool multiple);
  bool AcceptsDrop(const QMimeData* mime) const;
  void ShowContextMenu(QPoint pos);
  void UpdateRomInfoCommands();
  // Asks before a run cuts images in place with no backup; false when the user cancels. When
  // the run would take the selected rows, the question names them and offers every shown row
  // instead (`allShown`).
  bool ConfirmTrimInPlace(bool& allShown);
  // Scrolls to and marks the row the running command works on, when it has moved on.
  void FollowWorkingRow();
  // The question before a restore, which also offers to pad images no list knows (`padUnknown`).
  bool ConfirmRestore(bool& padUnknown);
  // What the window shows once a long command has handed back.
  enum class RunKind { Other, Trim, DryRun, Restore, Verify };
  void ShowRunEnd(RunKind kind, const QString& summary = {});
  // The copies the last trim run (or dry run) wrote, told after its saving; empty without any.
  QString CopiesSummary() const;
  // The catalogue Verify and Restore match against; false (the user told why) when a DAT file
  // cannot be used.
  bool LoadCatalogue(RomCatalogue& catalogue);
  void RestoreWindowState();
  void SaveWindowState();
  // Brings the log, counters, status text and bars up to date with what the session reported.
  void RefreshShown();
  void ShowByteProgress(std::int64_t position, std::int64_t maximum);
  // The counters as before any run (after Clear).
  void ResetCounters();
  // The counter labels during and after a Verify: its own tally, not the last trim run's.
  void ShowVerifyCounters(const VerifyTally& tally);
  // "N of M shown" in the status bar while a filter stands.
  void ShowShownCount();
  // In output-folder mode, a missing folder is said once, before any work; false then.
  bool OutputFolderReady();
  // Widens the Title column to its titles (up to a limit) unless the user has sized it.
  void FitTitleColumn();

  MainWindowUi ui_;
  std::unique_ptr<ArchiveHandler> archives_;
  RomSession session_;
  RomListModel* model_ = nullptr;
  RomListProxy* proxy_ = nullptr;
  OptionsMenu* options_ = nullptr;
  WindowDragger* dragger_ = nullptr;
  Dialogs* dialogs_;
  UserStore* store_ = nullptr;
  std::unique_ptr<UserStore> ownStore_;
  QNetworkAccessManager* network_ = nullptr;
  bool logHasLines_ = false;
  // While a long operation runs, what the session reports is kept here and shown about twenty
  // times a second: drawing every line and counter costs far more than the work itself.
  QStringList pendingLog_;
  std::optional<std::array<std::string, 5>> pendingCounters_;
  std::optional<CoreMessage> pendingStatus_;
  std::array<std::optional<std::pair<std::int64_t, std::int64_t>>, 2> pendingBars_;
  int showEveryMs_ = 50;
  int pumpEveryMs_ = 20;
  QElapsedTimer shown_;   // since the window was last brought up to date
  QElapsedTimer pumped_;  // since events were last let run
  // The current file's copy: when it started and how far it had come, for speed and time left.
  QElapsedTimer fileTimer_;
  std::int64_t fileMaximum_ = -1;
  bool closePending_ = false;
  bool quitRequested_ = false;
  bool titleSizedByUser_ = false;
  bool fittingTitle_ = false;
  bool geometryRestored_ = false;
  // The row the list last followed during a run.
  std::optional<std::size_t> followedRow_;
};

// "Cartwhittler v3.11 - 3DS/NDS/GBA rom trimmer"
QString ProgramTitle();

}  // namespace cw::app
