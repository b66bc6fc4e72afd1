#pragma once

#include <QCoreApplication>
#include <array>

class QAction;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QShortcut;
class QSplitter;
class QTableView;
class QToolButton;
class QWidget;

namespace cw::app {

class ElidedLabel;

// The widgets of the main window, built in one place. Every widget carries its role as its
// object name (ButtonTrim, FilterEdit, LabelWifi, ...).
struct MainWindowUi {
  Q_DECLARE_TR_FUNCTIONS(cw::app::MainWindow)

 public:
  // Top bar.
  QFrame* TopBar = nullptr;
  QToolButton* ButtonScan = nullptr;
  QToolButton* ButtonTrim = nullptr;
  QToolButton* ButtonAnalyse = nullptr;
  QToolButton* ButtonStop = nullptr;
  QToolButton* ButtonClear = nullptr;
  QToolButton* ButtonLogs = nullptr;
  QToolButton* ButtonRomsList = nullptr;
  QLineEdit* FilterEdit = nullptr;
  QAction* FilterClearButton = nullptr;
  QToolButton* ButtonSettings = nullptr;
  QToolButton* ButtonAbout = nullptr;

  // The list and its context menu.
  QSplitter* ListSplitter = nullptr;
  QTableView* RomListView = nullptr;
  QMenu* ListMenu = nullptr;
  QAction* RomInfoAction = nullptr;
  QAction* OpenFolderAction = nullptr;
  QAction* CopyPathAction = nullptr;
  QAction* RemoveFromListAction = nullptr;
  // On the selected rows, or on every shown row when none is selected; in the context menu and
  // the Help button's menu.
  QAction* VerifyAction = nullptr;
  QAction* RestoreAction = nullptr;
  // Trim and Analyse as menu items; with Verify and Restore they make the Run menu, which opens
  // from the Trim button's arrow, and the list's context menu.
  QAction* TrimAction = nullptr;
  QAction* AnalyseAction = nullptr;
  QMenu* RunMenu = nullptr;

  // Window-wide shortcuts without a button of their own.
  QShortcut* StopShortcut = nullptr;
  QAction* FindAction = nullptr;
  QAction* QuitAction = nullptr;

  // Activity panel: the run counters, the program's links and the activity log.
  QFrame* ActivityPanel = nullptr;
  QLabel* LabelWifi = nullptr;
  QLabel* LabelErrors = nullptr;
  QLabel* LabelSkipped = nullptr;
  QLabel* LabelComplete = nullptr;
  QLabel* LabelSavings = nullptr;
  // New files the last run wrote (trimmed copies, unpacked images); shown only when there are any.
  QLabel* LabelCopies = nullptr;
  QPlainTextEdit* ActivityLog = nullptr;
  QLabel* HomePageLink = nullptr;
  QLabel* DonationPicture = nullptr;
  QLabel* PartnerPicture = nullptr;

  QProgressBar* SingleProgress = nullptr;
  QProgressBar* TotalProgress = nullptr;
  QLabel* SingleProgressLabel = nullptr;
  QLabel* TotalProgressLabel = nullptr;

  // Status bar: panel 0 the output folder, panel 1 the activity; between them the byte progress
  // of a long file and, after a run into an output folder, a link that opens it.
  ElidedLabel* StatusOutputFolder = nullptr;
  ElidedLabel* StatusBytes = nullptr;
  QLabel* StatusLink = nullptr;
  ElidedLabel* StatusActivity = nullptr;
  // "N of M shown" while a filter hides rows.
  QLabel* StatusShown = nullptr;

  // Help menu.
  QMenu* HelpMenu = nullptr;
  QAction* CheckForUpdatesAction = nullptr;
  QAction* RomInfoNds = nullptr;
  QAction* AboutAction = nullptr;
  // F1: the manual page.
  QAction* HelpManual = nullptr;

  // The five counter labels in the order their captions come.
  std::array<QLabel*, 5> CounterLabels() const {
    return {LabelWifi, LabelErrors, LabelSkipped, LabelComplete, LabelSavings};
  }

  void Setup(QMainWindow* window);
  // The text the empty list shows in its middle.
  static QString EmptyListHint();

 private:
  // Setup by area, in the order the widgets are made (which is their tab order).
  QFrame* BuildTopBar(QMainWindow* window, QWidget* central);
  void BuildCommandKeys(QMainWindow* window);
  void BuildFilter();
  void BuildHelpMenu(QMainWindow* window);
  void BuildList();
  void BuildListMenus(QMainWindow* window);
  void BuildRunMenu(QMainWindow* window);
  void BuildWindowKeys(QMainWindow* window);
  void BuildActivityPanel();
  QWidget* BuildCounters();
  void BuildLinks(QHBoxLayout* panel);
  QGridLayout* BuildProgressBars(QWidget* central);
  void BuildStatusBar(QMainWindow* window);
};

// Places a window, before it is shown, in the middle of its screen's free area; a window larger
// than that area keeps its top left corner on the screen.
void CenterOnScreen(QWidget* window);

// Lets Esc and Ctrl+W close a secondary window.
void AddCloseShortcuts(QWidget* window);

}  // namespace cw::app
