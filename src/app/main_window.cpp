#include "app/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "app/dialogs.h"
#include "app/elided_label.h"
#include "app/icons.h"
#include "app/log_window.h"
#include "app/options_menu.h"
#include "app/rom_list_model.h"
#include "app/text_convert.h"
#include "app/window_dragger.h"
#include "archive/archive_manager.h"
#include "core/output_mode.h"

namespace cw::app {
namespace {

// Web addresses are settings of the build; an empty one leaves its link out.
constexpr char kHomePageAddress[] = CW_HOME_PAGE_ADDRESS;
constexpr char kHomePageHintAddress[] = CW_HOME_PAGE_HINT_ADDRESS;
constexpr char kDonationPageAddress[] = CW_DONATION_PAGE_ADDRESS;
constexpr char kPartnerPageAddress[] = CW_PARTNER_PAGE_ADDRESS;

std::vector<std::string> LocalPaths(const QMimeData* mime) {
  std::vector<std::string> paths;
  if (mime == nullptr) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) paths.push_back(PathFromQt(url.toLocalFile()));
  }
  return paths;
}

}  // namespace

QString ProgramTitle() {
  return QStringLiteral("Cartwhittler v" CW_VERSION " - 3DS/NDS/GBA rom trimmer");
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      archives_(CreateArchiveHandler()),
      session_(*this),
      dialogs_(&Dialogs::Default()) {
  session_.SetArchiveHandler(archives_.get());
  setObjectName(QStringLiteral("RTrim"));
  setWindowTitle(ProgramTitle());
  setWindowIcon(ProgramIcon());
  ui_.Setup(this);

  model_ = new RomListModel(session_, this);
  ui_.ListView1->setModel(model_);
  QHeaderView* header = ui_.ListView1->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionResizeMode(RomListModel::FileColumn, QHeaderView::Stretch);
  header->resizeSection(RomListModel::TypeColumn, 64);
  header->resizeSection(RomListModel::SizeColumn, 96);

  options_ = new OptionsMenu(session_.AppSettings(), this);
  ui_.ButtonSettings->setMenu(options_->menu());
  // The Help menu opens aligned to its button's right edge.
  ui_.PopupMenu3->installEventFilter(this);

  dragger_ = new WindowDragger(this);
  dragger_->Watch(ui_.vpnlTop);
  dragger_->Watch(ui_.XiPanel1);
  dragger_->Watch(centralWidget());
  dragger_->Watch(ui_.ListView1->viewport());
  for (QLabel* label : ui_.CounterLabels()) dragger_->Watch(label);

  ConnectCommands();
  SetUpLinks();
  resize(900, 600);
}

MainWindow::~MainWindow() = default;

void MainWindow::ConnectCommands() {
  connect(ui_.ButtonScan, &QToolButton::clicked, this, &MainWindow::ButtonScanClick);
  connect(ui_.ButtonTrim, &QToolButton::clicked, this, &MainWindow::ButtonTrimClick);
  connect(ui_.ButtonStop, &QToolButton::clicked, this, &MainWindow::ButtonStopClick);
  connect(ui_.ButtonClear, &QToolButton::clicked, this, &MainWindow::ButtonClearClick);
  connect(ui_.ButtonLogs, &QToolButton::clicked, this, &MainWindow::ButtonLogsClick);
  connect(ui_.Edit1, &QLineEdit::textChanged, this, &MainWindow::Edit1Change);
  connect(ui_.Edit1ClearButton, &QAction::triggered, this, &MainWindow::Edit1RightButtonClick);
  connect(options_, &OptionsMenu::processOnlySelectedClicked, this,
          &MainWindow::ProcessOnlySelectedRomsClick);
  connect(options_, &OptionsMenu::useOriginalFolderClicked, this,
          &MainWindow::ModeWriteUseOriginalFolderClick);
  connect(options_, &OptionsMenu::useOutputFolderClicked, this,
          &MainWindow::ModeWriteUseFolderClick);
  connect(ui_.ListView1, &QTableView::customContextMenuRequested, this, [this](QPoint pos) {
    ui_.PopupMenu1->popup(ui_.ListView1->viewport()->mapToGlobal(pos));
  });

  // The database, header info, update check and About windows are not part of this build yet.
  for (QAction* later : {ui_.Checkforupdates1, ui_.RomInfoNds, ui_.About1, ui_.RomInfo1}) {
    later->setEnabled(false);
  }
  ui_.ButtonRomsList->setEnabled(false);
}

void MainWindow::SetUpLinks() {
  if (kHomePageAddress[0] != '\0') {
    ui_.Label6->setText(QString::fromUtf8(kHomePageAddress));
    if (kHomePageHintAddress[0] != '\0') {
      ui_.Label6->setToolTip(QStringLiteral("Visit ") + QString::fromUtf8(kHomePageHintAddress));
    }
    ui_.Label6->installEventFilter(this);
    ui_.Label6->show();
  }
  if (kDonationPageAddress[0] != '\0') {
    ui_.Image1->setPixmap(QIcon(QStringLiteral(":/icons/donate.svg")).pixmap(QSize(62, 31)));
    ui_.Image1->setToolTip(QStringLiteral("Please donate to help support this application"));
    ui_.Image1->installEventFilter(this);
    ui_.Image1->show();
  }
  if (kPartnerPageAddress[0] != '\0') {
    ui_.Image2->setPixmap(QIcon(QStringLiteral(":/icons/partner.svg")).pixmap(QSize(87, 70)));
    ui_.Image2->installEventFilter(this);
    ui_.Image2->show();
  }
}

void MainWindow::FormCreate(const std::vector<std::string>& args) {
  LoadSettings();
  const CartwhittlerSettings& settings = session_.AppSettings();
  ApplySelectionMode(settings.ProcessOnlySelected);
  ui_.StatusPanel0->setText(ToQt(session_.OutputFolderStatusText()));
  options_->CheckFolderMode(settings.FolderMode == 2);
  setAcceptDrops(true);
  ClearLog();
  session_.AddCommandLinePaths(args);
}

void MainWindow::LoadSettings() {
  // The options come from their defaults until a settings store fills the record here.
  options_->ShowSettings();
}

void MainWindow::SaveSettings() {
  // The check marks are already in the options record; a settings store writes it out here.
}

void MainWindow::FormClose() {
  session_.Clear();
  SaveSettings();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (session_.Busy()) {
    // The running operation holds the lists: stop it and close once it has handed back.
    event->ignore();
    closePending_ = true;
    if (!session_.HaltRequested()) session_.Stop();
    return;
  }
  closePending_ = false;
  FormClose();
  event->accept();
}

// ---- commands --------------------------------------------------------------------------------

void MainWindow::ButtonScanClick() {
  const std::optional<QString> folder =
      dialogs_->PickFolder(this, QStringLiteral("Pick a folder to scan"),
                           PathToQt(session_.AppSettings().FolderScan), false);
  if (!folder) return;
  session_.ScanCommand(PathFromQt(*folder));
}

void MainWindow::ButtonTrimClick() {
  session_.TrimRun();
}

void MainWindow::ButtonStopClick() {
  session_.Stop();
}

void MainWindow::ButtonClearClick() {
  session_.Clear();
}

void MainWindow::ButtonLogsClick() {
  auto* window = new LogWindow(LogLines(), *dialogs_, this);
  window->exec();
}

void MainWindow::Edit1Change(const QString& text) {
  ui_.Edit1ClearButton->setVisible(!text.isEmpty());
  session_.SetFilterText(FromQt(text));
}

void MainWindow::Edit1RightButtonClick() {
  ui_.Edit1->clear();
}

void MainWindow::ProcessOnlySelectedRomsClick(bool checked) {
  ApplySelectionMode(checked);
}

void MainWindow::ApplySelectionMode(bool multiple) {
  QTableView* list = ui_.ListView1;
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
  ui_.StatusPanel0->setText(ToQt(UseOriginalRomFolder(session_.AppSettings())));
}

void MainWindow::ModeWriteUseFolderClick() {
  CartwhittlerSettings& settings = session_.AppSettings();
  const std::optional<QString> picked = dialogs_->PickFolder(
      this, QStringLiteral("Set output folder"), PathToQt(settings.WriteFolder), true);
  const OutputFolderChoice choice =
      UseOutputFolder(settings, picked ? std::optional(PathFromQt(*picked)) : std::nullopt);
  if (!choice.message.empty()) dialogs_->ShowMessage(this, ToQt(choice.message));
  options_->CheckFolderMode(choice.outputFolderMode);
  ui_.StatusPanel0->setText(ToQt(choice.statusText));
}

// ---- dropped files ---------------------------------------------------------------------------

bool MainWindow::AcceptsDrop(const QMimeData* mime) const {
  // Drops are taken only while the window is idle.
  return ui_.ButtonScan->isEnabled() && !LocalPaths(mime).empty();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (AcceptsDrop(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (AcceptsDrop(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (!AcceptsDrop(event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The scan runs once the drop has been answered, so the program the files came from is not
  // kept waiting for it.
  QTimer::singleShot(0, this,
                     [this, paths = LocalPaths(event->mimeData())] { session_.DropFiles(paths); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_.PopupMenu3 && event->type() == QEvent::Show) {
    QPoint corner = ui_.ButtonAbout->mapToGlobal(
        QPoint(ui_.ButtonAbout->width() - ui_.PopupMenu3->width(), ui_.ButtonAbout->height()));
    if (const QScreen* screen = ui_.ButtonAbout->screen()) {
      const QRect area = screen->availableGeometry();
      corner.setX(std::clamp(corner.x(), area.left(), area.right() + 1 - ui_.PopupMenu3->width()));
    }
    ui_.PopupMenu3->move(corner);
  } else if (event->type() == QEvent::MouseButtonRelease) {
    const char* address = watched == ui_.Label6   ? kHomePageAddress
                          : watched == ui_.Image1 ? kDonationPageAddress
                          : watched == ui_.Image2 ? kPartnerPageAddress
                                                  : nullptr;
    if (address != nullptr) QDesktopServices::openUrl(QUrl(QString::fromUtf8(address)));
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace cw::app
