/*
 * Builds the main window, loads and saves its options, and turns clicks, menu choices, drops and
 * links into calls on the session it owns. Construction wires the widgets. FormCreate then loads
 * the options and takes in the command-line paths, and from there on the command methods react to
 * signals. The session reports back through the window's host methods, and commands that start a
 * run end with ShowRunEnd. The options live in one record inside the session, which the options
 * menu, the commands and the save on closing share. Closing during a run is put off: closeEvent
 * stops the run and the window closes after the session has handed back.
 */
#include "app/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "app/about_window.h"
#include "app/build_settings.h"
#include "app/core_texts.h"
#include "app/dialogs.h"
#include "app/elided_label.h"
#include "app/icons.h"
#include "app/log_window.h"
#include "app/options_menu.h"
#include "app/qsettings_user_store.h"
#include "app/rom_db_window.h"
#include "app/rom_info_window.h"
#include "app/rom_list_model.h"
#include "app/text_convert.h"
#include "app/version_fetch.h"
#include "app/window_dragger.h"
#include "app/window_state.h"
#include "archive/archive_manager.h"
#include "core/entries/rom_info.h"
#include "core/image/nds_header.h"
#include "core/platform/file_io.h"
#include "core/run/output_mode.h"
#include "core/run/verify_run.h"
#include "core/settings/settings_store.h"
#include "core/settings/update_check.h"

namespace cw::app {
namespace {

// Gives the paths of the dropped or dragged URLs that name local files; web links and other remote
// URLs are left out. Null data, or data without a local file, gives an empty list, which
// AcceptsDrop takes as a refusal.
std::vector<std::string> LocalPaths(const QMimeData* mime) {
  std::vector<std::string> paths;
  if (mime == nullptr) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) paths.push_back(PathFromQt(url.toLocalFile()));
  }
  return paths;
}

}  // namespace

// The translation context is spelled out because a free function has no tr() of its own. It has to
// match the context under which the title stands in the translation files.
QString ProgramTitle() {
  return QCoreApplication::translate("cw::app::MainWindow",
                                     "Cartwhittler v%1 - 3DS/NDS/GBA rom trimmer")
      .arg(QStringLiteral(CW_VERSION));
}

// The session gets a plain pointer to the archive handler, so the handler must outlive it. The
// header declares archives_ before session_, and members are destroyed in reverse order, which
// keeps the pointer valid; do not swap the two. The session also gets this window as its host
// while the window is still being built, before the model and menus exist.
MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      archives_(CreateArchiveHandler()),
      session_(*this),
      dialogs_(&Dialogs::Default()) {
  session_.SetArchiveHandler(archives_.get());
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(ProgramTitle());
  setWindowIcon(ProgramIcon());
  ui_.Setup(this);

  model_ = new RomListModel(session_, this);
  proxy_ = new RomListProxy(this);
  proxy_->setSourceModel(model_);
  ui_.RomListView->setModel(proxy_);
  // No sort until the user asks for one: the list starts in the order found.
  ui_.RomListView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  QHeaderView* header = ui_.RomListView->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(true);
  // A size column is as wide as this sample text in the header's font plus 24 pixels, so it
  // follows the font in use instead of a fixed pixel width.
  const int digits = header->fontMetrics().horizontalAdvance(QStringLiteral("1023.99 MB")) + 24;
  header->resizeSection(RomListModel::TypeColumn, 60);
  header->resizeSection(RomListModel::FileColumn, 260);
  header->resizeSection(RomListModel::SizeColumn, digits);
  // Title is filled in only by Verify: until then it is as wide as its caption, which leaves the
  // Status column room to be read.
  header->resizeSection(
      RomListModel::TitleColumn,
      header->fontMetrics().horizontalAdvance(
          model_->headerData(RomListModel::TitleColumn, Qt::Horizontal, Qt::DisplayRole)
              .toString()) +
          32);
  header->resizeSection(RomListModel::NewSizeColumn, digits);
  header->resizeSection(RomListModel::SavingColumn, digits);

  options_ = new OptionsMenu(session_.AppSettings(), this);
  ui_.ButtonSettings->setMenu(options_->menu());
  // The Help menu opens aligned to its button's right edge.
  ui_.HelpMenu->installEventFilter(this);
  // A build without an update host offers no check that can only fail.
  if (UpdateCheckHost().isEmpty()) {
    ui_.CheckForUpdatesAction->setVisible(false);
    options_->CheckforNewVersion->setVisible(false);
  }

  // The window follows the mouse from its bars and panels; the list keeps the mouse for
  // selecting rows.
  dragger_ = new WindowDragger(this);
  dragger_->Watch(ui_.TopBar);
  dragger_->Watch(ui_.ActivityPanel);
  dragger_->Watch(centralWidget());
  for (QLabel* label : ui_.CounterLabels()) dragger_->Watch(label);

  // Must come after options_ and the selection model exist, since it connects to both the menu and
  // the header. The column widths set above do not count as sizing by the user, because the resize
  // signal is not connected until here.
  ConnectCommands();
  SetUpLinks();
  // Wide enough for every top-bar caption (German ones are longer), as far as the screen allows.
  int width = std::max(900, ui_.TopBar->sizeHint().width());
  if (const QScreen* shown = screen()) width = std::min(width, shown->availableGeometry().width());
  resize(width, 600);
}

// Defined here and not in the header because the header only forward-declares ArchiveHandler and
// UserStore, and a unique_ptr needs the complete type to delete its object.
MainWindow::~MainWindow() = default;

// A button and the menu action for the same command lead to the same method, so the checks at the
// top of that method hold for either way in. Add new entry points the same way instead of calling
// the session directly.
void MainWindow::ConnectCommands() {
  connect(ui_.ButtonScan, &QToolButton::clicked, this, &MainWindow::ButtonScanClick);
  connect(ui_.ButtonTrim, &QToolButton::clicked, this, &MainWindow::ButtonTrimClick);
  connect(ui_.ButtonAnalyse, &QToolButton::clicked, this, &MainWindow::ButtonAnalyseClick);
  connect(ui_.ButtonStop, &QToolButton::clicked, this, &MainWindow::ButtonStopClick);
  connect(ui_.ButtonClear, &QToolButton::clicked, this, &MainWindow::ButtonClearClick);
  connect(ui_.ButtonLogs, &QToolButton::clicked, this, &MainWindow::ButtonLogsClick);
  connect(ui_.FilterEdit, &QLineEdit::textChanged, this, &MainWindow::FilterChange);
  connect(ui_.FilterClearButton, &QAction::triggered, this, &MainWindow::FilterClearClick);
  connect(options_, &OptionsMenu::processOnlySelectedClicked, this,
          &MainWindow::ProcessOnlySelectedRomsClick);
  connect(options_, &OptionsMenu::useOriginalFolderClicked, this,
          &MainWindow::ModeWriteUseOriginalFolderClick);
  connect(options_, &OptionsMenu::useOutputFolderClicked, this,
          &MainWindow::ModeWriteUseFolderClick);
  connect(ui_.RomListView, &QTableView::customContextMenuRequested, this,
          &MainWindow::ShowContextMenu);
  connect(ui_.OpenFolderAction, &QAction::triggered, this, &MainWindow::OpenFolderClick);
  connect(ui_.CopyPathAction, &QAction::triggered, this, &MainWindow::CopyPathClick);
  connect(ui_.RemoveFromListAction, &QAction::triggered, this, &MainWindow::RemoveFromListClick);
  connect(ui_.VerifyAction, &QAction::triggered, this, &MainWindow::VerifyClick);
  connect(ui_.RestoreAction, &QAction::triggered, this, &MainWindow::RestoreClick);
  connect(options_, &OptionsMenu::datFilesClicked, this, &MainWindow::DatFilesClick);
  // Selecting the old filter text lets the next typed character replace it.
  connect(ui_.FindAction, &QAction::triggered, this, [this] {
    ui_.FilterEdit->setFocus(Qt::ShortcutFocusReason);
    ui_.FilterEdit->selectAll();
  });
  connect(ui_.QuitAction, &QAction::triggered, this, &QWidget::close);
  // The shortcut can fire while nothing runs, so the Stop button's enabled state, which SetBusy
  // keeps, decides whether there is anything to stop.
  connect(ui_.StopShortcut, &QShortcut::activated, this, [this] {
    if (ui_.ButtonStop->isEnabled()) ButtonStopClick();
  });
  connect(ui_.HelpMenu, &QMenu::aboutToShow, this, &MainWindow::UpdateRomInfoCommands);
  connect(ui_.StatusLink, &QLabel::linkActivated, this,
          [this](const QString& link) { dialogs_->ShellOpen(link); });
  connect(ui_.ButtonRomsList, &QToolButton::clicked, this, &MainWindow::ButtonRomsListClick);
  connect(ui_.CheckForUpdatesAction, &QAction::triggered, this, &MainWindow::CheckForUpdatesClick);
  connect(ui_.RomInfoNds, &QAction::triggered, this, &MainWindow::RomInfoClick);
  connect(ui_.RomInfoAction, &QAction::triggered, this, &MainWindow::RomInfoClick);
  connect(ui_.AboutAction, &QAction::triggered, this, &MainWindow::AboutClick);
  connect(ui_.HelpManual, &QAction::triggered, this, &MainWindow::HelpManualClick);
  connect(ui_.TrimAction, &QAction::triggered, this, &MainWindow::ButtonTrimClick);
  connect(ui_.AnalyseAction, &QAction::triggered, this, &MainWindow::ButtonAnalyseClick);
  connect(options_, &OptionsMenu::resetQuestionsClicked, this, &MainWindow::ResetQuestionsClick);
  // The new number is read from the settings record, not from the signal, so the menu must have
  // stored it there before it emits.
  connect(options_, &OptionsMenu::parallelJobsChanged, this,
          [this] { session_.SetJobs(static_cast<unsigned>(session_.AppSettings().ParallelJobs)); });
  // Whether any answer is stored can change while the menu is closed, so the item is brought up to
  // date each time the menu is about to open.
  connect(options_->menu(), &QMenu::aboutToShow, this,
          [this] { options_->ResetQuestions->setEnabled(HasDontAskAnswers()); });
  // The header sends this signal for resizes made by code as well as by dragging. fittingTitle_ is
  // set around the program's own changes; without it the first automatic fit would count as the
  // user's choice, and FitTitleColumn would never widen the column again.
  connect(ui_.RomListView->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int column) {
            if (column == RomListModel::TitleColumn && !fittingTitle_) titleSizedByUser_ = true;
          });
}

// A link is filled in and shown only when the build names its address. The labels have no click
// signal in use here: the event filter installed on each one lets eventFilter open the page when
// the mouse button is released.
void MainWindow::SetUpLinks() {
  if (!HomePageAddress().isEmpty()) {
    ui_.HomePageLink->setText(HomePageAddress());
    if (!HomePageHintAddress().isEmpty()) {
      ui_.HomePageLink->setToolTip(tr("Visit %1").arg(HomePageHintAddress()));
    }
    ui_.HomePageLink->installEventFilter(this);
    ui_.HomePageLink->show();
  }
  if (!DonationPageAddress().isEmpty()) {
    ui_.DonationPicture->setPixmap(
        QIcon(QStringLiteral(":/icons/donate.svg")).pixmap(QSize(62, 31)));
    ui_.DonationPicture->setToolTip(tr("Please donate to help support this application"));
    ui_.DonationPicture->installEventFilter(this);
    ui_.DonationPicture->show();
  }
  if (!PartnerPageAddress().isEmpty()) {
    ui_.PartnerPicture->setPixmap(
        QIcon(QStringLiteral(":/icons/partner.svg")).pixmap(QSize(87, 70)));
    ui_.PartnerPicture->installEventFilter(this);
    ui_.PartnerPicture->show();
  }
}

// The settings must be loaded first, because the selection mode, the status text and the folder
// check mark are all taken from the record. The log is cleared before the arguments are handled,
// so that their error lines stay in it.
void MainWindow::FormCreate(const std::vector<std::string>& args) {
  LoadSettings();
  const CartwhittlerSettings& settings = session_.AppSettings();
  ApplySelectionMode(settings.ProcessOnlySelected);
  ui_.StatusOutputFolder->setText(CoreText(OutputFolderStatusText(settings)));
  options_->CheckFolderMode(settings.FolderMode == FolderMode::OutputFolder);
  setAcceptDrops(true);
  // Restored widths are no dragging by the user: Title goes on following its titles.
  fittingTitle_ = true;
  RestoreWindowState();
  fittingTitle_ = false;
  ClearLog();
  for (const std::string& arg : args) {
    // A path that is not there is said where its turn comes (a typo, a drive not mounted).
    if (!StatPath(AbsolutePath(arg))) {
      session_.AddLog("ERROR: No such file or folder: " + arg);
    }
    // Paths go in one at a time, so that an error line stands next to the results of its own path,
    // and a stop or a close during one path keeps the later ones from starting.
    session_.AddCommandLinePaths({arg});
    if (session_.HaltRequested()) break;
  }
  ShowRunEnd(RunKind::Other);
}

// Creates the QSettings store on first use, unless SetUserStore has named another. ownStore_ owns
// the created store and store_ merely points to the one in use, so a store passed in from outside
// is not deleted here and must outlive the window.
UserStore& MainWindow::Store() {
  if (store_ == nullptr) {
    ownStore_ = std::make_unique<QSettingsUserStore>();
    store_ = ownStore_.get();
  }
  return *store_;
}

void MainWindow::LoadSettings() {
  const LoadedSettings loaded = cw::LoadSettings(Store());
  // A store that cannot be read is reported, and the program starts with the defaults.
  if (!loaded.error.empty()) dialogs_->ShowMessage(this, ToQt(loaded.error));
  // The record is overwritten in place, so references to it stay valid. The menu and the job count
  // do not follow by themselves; both are updated right after.
  session_.AppSettings() = loaded.settings;
  options_->ShowSettings();
  session_.SetJobs(static_cast<unsigned>(loaded.settings.ParallelJobs));
}

void MainWindow::SaveSettings() {
  // Every click on an option writes its check mark into the record, so the record is what the
  // menu shows.
  cw::SaveSettings(Store(), session_.AppSettings());
}

// Reached from closeEvent once the session is idle, since it clears the session's lists.
void MainWindow::FormClose() {
  SaveWindowState();
  session_.Clear();
  try {
    SaveSettings();
  } catch (const std::exception& e) {
    // The window closes all the same; the user learns that the options were not kept.
    dialogs_->ShowMessage(this, ToQt(e.what()));
  }
}

// A close during a run takes two passes. The first ignores the event, sets closePending_ and asks
// the session to stop. When the run ends, SetBusy(false) sees the flag and posts another close,
// which arrives here with the session idle and goes through.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (session_.Busy()) {
    // The running operation holds the lists: stop it and close once it has handed back.
    event->ignore();
    closePending_ = true;
    // Further close attempts while the run is winding down do not send a second stop.
    if (!session_.HaltRequested()) session_.Stop();
    return;
  }
  closePending_ = false;
  FormClose();
  event->accept();
  // Other windows (the log, the database) must not keep a program that was told to end alive.
  if (quitRequested_) QCoreApplication::quit();
}

void MainWindow::QuitRequested() {
  // ProcessEvents can call this again and again while a stopped run winds down; the flag lets only
  // the first call through. It is never reset, so closeEvent still finds it set when the delayed
  // close arrives.
  if (quitRequested_) return;
  quitRequested_ = true;
  close();
}

// ---- commands --------------------------------------------------------------------------------

void MainWindow::ButtonScanClick() {
  const std::optional<QString> folder = dialogs_->PickFolder(
      this, tr("Pick a folder to scan"), PathToQt(session_.AppSettings().FolderScan), false);
  // No folder means the picker was cancelled: nothing is scanned and the display stays as it is.
  if (!folder) return;
  session_.ScanCommand(PathFromQt(*folder));
  ShowRunEnd(RunKind::Other);
}

// The checks run from left to right and stop at the first failure, so the user is not asked to
// confirm a trim whose output folder is missing. allShown is set by the question when the user
// chooses every shown row over the selected ones, and it then overrides the option for this run.
void MainWindow::ButtonTrimClick() {
  bool allShown = false;
  if (session_.Busy() || !OutputFolderReady() || !ConfirmTrimInPlace(allShown)) return;
  // This must be a named object that lives until after TrimRun: as an unnamed temporary it would
  // be gone before the run began.
  const ScopedRowScope scope(session_,
                             allShown ? RomSession::RowScope::All : RomSession::RowScope::ByOption);
  session_.SetDryRun(false);
  session_.TrimRun();
  ShowRunEnd(RunKind::Trim);
}

// Runs the same TrimRun as a real trim, with the session's dry-run flag set, and so skips the
// question about trimming in place. The flag is switched off again before ShowRunEnd, which is why
// the kind of run is passed as an argument.
void MainWindow::ButtonAnalyseClick() {
  if (session_.Busy() || !OutputFolderReady()) return;
  session_.SetDryRun(true);
  session_.TrimRun();
  session_.SetDryRun(false);
  ShowRunEnd(RunKind::DryRun);
}

void MainWindow::ButtonStopClick() {
  session_.Stop();
}

void MainWindow::ButtonClearClick() {
  session_.Clear();
  // Nothing of the former list stays on screen: counts, counters, bars.
  if (!session_.Busy()) ResetCounters();
}

// LogLines also returns lines that are still waiting to be drawn, so the log window is complete
// even when the log box lags behind.
void MainWindow::ButtonLogsClick() {
  auto* window = new LogWindow(LogLines(), *dialogs_, this);
  window->exec();
}

void MainWindow::FilterChange(const QString& text) {
  ui_.FilterClearButton->setVisible(!text.isEmpty());
  session_.SetFilterText(FromQt(text));
}

// Clearing the edit emits textChanged, so FilterChange hides the clear button and lifts the
// session's filter; nothing more is needed here.
void MainWindow::FilterClearClick() {
  ui_.FilterEdit->clear();
}

void MainWindow::ProcessOnlySelectedRomsClick(bool checked) {
  ApplySelectionMode(checked);
}

// Switching to single selection does not by itself drop rows that are already selected, so a
// selection of several is reduced here. With rows 2, 5 and 7 selected and 5 current, only row 5
// stays. A current row outside the selection becomes the selected one, and without a current row
// nothing stays selected.
void MainWindow::ApplySelectionMode(bool multiple) {
  QTableView* list = ui_.RomListView;
  list->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection
                                  : QAbstractItemView::SingleSelection);
  if (!multiple && list->selectionModel()->selectedRows().size() > 1) {
    // One selected row at most: keep the current one.
    const QModelIndex current = list->currentIndex();
    if (current.isValid()) {
      list->selectionModel()->select(
          current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
      list->clearSelection();
    }
  }
}

void MainWindow::ModeWriteUseOriginalFolderClick() {
  ui_.StatusOutputFolder->setText(CoreText(UseOriginalRomFolder(session_.AppSettings())));
}

// A cancelled picker is passed on as nullopt instead of returning early. The click has already
// changed the menu's check mark, so the mark and the status text must be set from the mode that
// UseOutputFolder settles on.
void MainWindow::ModeWriteUseFolderClick() {
  CartwhittlerSettings& settings = session_.AppSettings();
  const std::optional<QString> picked =
      dialogs_->PickFolder(this, tr("Set output folder"), PathToQt(settings.WriteFolder), true);
  const OutputFolderChoice choice =
      UseOutputFolder(settings, picked ? std::optional(PathFromQt(*picked)) : std::nullopt);
  if (!choice.message.empty()) dialogs_->ShowMessage(this, CoreText(choice.message));
  options_->CheckFolderMode(choice.outputFolderMode);
  ui_.StatusOutputFolder->setText(CoreText(choice.statusText));
}

// ---- the other windows and the update check --------------------------------------------------

void MainWindow::ButtonRomsListClick() {
  auto* window =
      new RomDbWindow(PathFromQt(QCoreApplication::applicationDirPath()), *dialogs_, this);
  CenterOnScreen(window);
  window->show();
}

std::optional<std::size_t> MainWindow::ItemIndex() const {
  // The row the user acted on last, when it is selected; else the first selected entry.
  const QModelIndex current = ui_.RomListView->currentIndex();
  const QItemSelectionModel* selection = ui_.RomListView->selectionModel();
  // The current row can be unselected, for instance after a Ctrl+click that takes it out of the
  // selection, so being current is not enough.
  if (current.isValid() && selection != nullptr && selection->isRowSelected(current.row(), {})) {
    return EntryAt(current.row());
  }
  const std::vector<std::size_t> selected = SelectedEntries();
  if (selected.empty()) return std::nullopt;
  return selected.front();
}

// RomInfoFor decides between three outcomes: a message for an image that cannot be shown, silence
// when there is nothing to act on, or the info window. A file that cannot be read ends in a
// message with the error text, and no window is created.
void MainWindow::RomInfoClick() {
  if (model_->rowCount() == 0) return;
  const RomInfoRequest request = RomInfoFor(session_.RomList(), ItemIndex());
  if (request.action == RomInfoRequest::Action::kRefuse) {
    dialogs_->ShowMessage(this, CoreText(MakeMessage(CoreMessage::Id::OnlyUncompressedNds)));
    return;
  }
  if (request.action != RomInfoRequest::Action::kShow) return;
  RomInfoView info;
  try {
    info = ReadRomInfo(request.path);
  } catch (const std::exception& e) {
    dialogs_->ShowMessage(this, ToQt(e.what()));
    return;
  }
  auto* window = new RomInfoWindow(request.path, info.lines, BannerIconImage(info.iconRgba), this);
  CenterOnScreen(window);
  window->show();
}

void MainWindow::AboutClick() {
  auto* window = new AboutWindow(*dialogs_, this);
  window->exec();
}

// Trim and Analyse both ask this before they touch the session. Writing next to the originals
// needs no folder, and an empty list has nothing to write, so both pass. An empty WriteFolder
// counts as missing without a look at the disk.
bool MainWindow::OutputFolderReady() {
  const CartwhittlerSettings& settings = session_.AppSettings();
  if (settings.FolderMode != FolderMode::OutputFolder || session_.RomList().empty()) return true;
  if (!settings.WriteFolder.empty() && DirectoryExistsQuiet(settings.WriteFolder)) return true;
  dialogs_->ShowMessage(
      this, tr("The output folder %1 doesn't exist. Create it, or choose another one in Settings.")
                .arg(PathToQt(settings.WriteFolder)));
  return false;
}

void MainWindow::ResetQuestionsClick() {
  ForgetDontAskAnswers();
}

void MainWindow::HelpManualClick() {
  dialogs_->ShellOpen(QStringLiteral("man:cartwhittler"));
}

// Logs that a check has begun, fetches the version text and acts on the reply. An abandoned fetch
// ends without a word, a failed one with a message. The reply's log line, message and home page
// are handled independently, so one reply can cause all three or none.
void MainWindow::CheckForUpdatesClick() {
  AddLog(kCheckingForNewVersion);
  const std::string url = UpdateCheckUrl(FromQt(UpdateCheckHost()));
  if (url.empty()) {
    // A build without an update host has nobody to ask.
    AddLog(kCouldNotCheckForNewVersion);
    return;
  }
  // Made on the first check and used again by later ones; the window is its parent and deletes it.
  // Setting NoProxy makes requests connect directly, whatever the application's proxy settings
  // are.
  if (network_ == nullptr) {
    network_ = new QNetworkAccessManager(this);
    network_->setProxy(QNetworkProxy::NoProxy);
  }
  const VersionFetch fetched = FetchVersion(*network_, QUrl(ToQt(url)));
  if (fetched.abandoned) return;
  if (!fetched.error.isEmpty()) {
    dialogs_->ShowMessage(this, fetched.error);
    return;
  }
  // The view points into fetched.body without copying it, so fetched must stay alive during the
  // call. The length is passed along, so the text need not end in a zero byte.
  const VersionReply reply = ReadVersionReply(
      std::string_view(fetched.body.constData(), std::size_t(fetched.body.size())));
  if (!reply.logLine.empty()) AddLog(reply.logLine);
  if (!reply.message.empty()) dialogs_->ShowMessage(this, ToQt(reply.message));
  if (reply.openHomePage && !HomePageAddress().isEmpty()) dialogs_->ShellOpen(HomePageAddress());
}

void MainWindow::CheckVersionOnStartUp() {
  // The host is tested here as well, so that a build without one does not log a failed check at
  // every start.
  if (!session_.AppSettings().CheckVersionOnStart || UpdateCheckHost().isEmpty()) return;
  CheckForUpdatesClick();
}

// ---- dropped files ---------------------------------------------------------------------------

bool MainWindow::AcceptsDrop(const QMimeData* mime) const {
  // Drops are taken only while the window is idle.
  return ui_.ButtonScan->isEnabled() && !LocalPaths(mime).empty();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (AcceptsDrop(event->mimeData())) event->acceptProposedAction();
}

// Asked again on each move, since an operation can start or finish while the files are still being
// dragged over the window.
void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (AcceptsDrop(event->mimeData())) event->acceptProposedAction();
}

// Checks once more, because the window may have become busy since the last move. The paths are
// copied into the timer's function now: the mime data belongs to the event and may be gone when
// the function runs. Passing the window as context drops the call if the window is destroyed
// first.
void MainWindow::dropEvent(QDropEvent* event) {
  if (!AcceptsDrop(event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The scan runs once the drop has been answered, so the program the files came from is not
  // kept waiting for it.
  QTimer::singleShot(0, this, [this, paths = LocalPaths(event->mimeData())] {
    session_.DropFiles(paths);
    ShowRunEnd(RunKind::Other);
  });
}

// Watches the Help menu and the link labels set up by SetUpLinks. It does not swallow events: each
// one goes on to the base class, so the widgets still behave as usual.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_.HelpMenu && event->type() == QEvent::Show) {
    // The menu's left edge is placed so that both right edges meet. For a button 80 wide at global
    // x 700 and a menu 200 wide, x is 700 + 80 - 200 = 580, and the menu ends at 780 like the
    // button.
    QPoint corner = ui_.ButtonAbout->mapToGlobal(
        QPoint(ui_.ButtonAbout->width() - ui_.HelpMenu->width(), ui_.ButtonAbout->height()));
    if (const QScreen* screen = ui_.ButtonAbout->screen()) {
      const QRect area = screen->availableGeometry();
      // QRect::right() is the last pixel inside the area, hence the + 1. On an area from 0 to
      // 1919, a menu 200 wide starts at 1720 at the latest.
      corner.setX(std::clamp(corner.x(), area.left(), area.right() + 1 - ui_.HelpMenu->width()));
    }
    ui_.HelpMenu->move(corner);
  } else if (event->type() == QEvent::MouseButtonRelease) {
    // A release over the Help menu also gets here, matches none of the labels and yields an empty
    // address, so nothing is opened.
    const QString address = watched == ui_.HomePageLink      ? HomePageAddress()
                            : watched == ui_.DonationPicture ? DonationPageAddress()
                            : watched == ui_.PartnerPicture  ? PartnerPageAddress()
                                                             : QString();
    if (!address.isEmpty()) dialogs_->ShellOpen(address);
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace cw::app
