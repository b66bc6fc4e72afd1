#include "app/main_window_ui.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/elided_label.h"
#include "app/icons.h"

namespace cw::app {
namespace {

constexpr char kStyleSheet[] = R"(
QMainWindow, #centralWidget { background: #ffffff; }
#vpnlTop {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #eef1f5);
  border: none; border-bottom: 1px solid #d6dbe2;
}
#vpnlTop QToolButton {
  border: 1px solid transparent; border-radius: 5px; padding: 3px 5px; color: #1f2a36;
}
#vpnlTop QToolButton:focus { border-color: #9dbde8; }
#vpnlTop QToolButton:hover { background: #e4ecf7; border-color: #bccde4; }
#vpnlTop QToolButton:pressed, #vpnlTop QToolButton:open { background: #d2dff0; }
#vpnlTop QToolButton:disabled { color: #a0a8b2; }
#vpnlTop QToolButton::menu-indicator { subcontrol-position: right center; right: 4px; }
#ButtonSettings, #ButtonAbout { padding-right: 18px; }
#Edit1 {
  border: 1px solid #c5ccd5; border-radius: 5px; padding: 3px 4px; background: #ffffff;
  selection-background-color: #9dbde8;
}
#Edit1:focus { border-color: #5a8fd8; }
QTableView {
  border: none; gridline-color: #eaedf1; background: #ffffff;
  alternate-background-color: #f8fafc; selection-background-color: #cfe1f8;
  selection-color: #10161d;
}
QHeaderView::section {
  background: #f4f6f9; color: #3a4552; border: none; border-right: 1px solid #e3e7ec;
  border-bottom: 1px solid #d6dbe2; padding: 4px 6px;
}
QSplitter::handle { background: #e3e7ec; }
#XiPanel1 {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e8ebef);
  border: none;
}
#XiPanel1 QLabel { color: #26313d; background: transparent; }
#Memo1 { border: 1px solid #d6dbe2; border-radius: 3px; background: #ffffff; }
QProgressBar {
  border: 1px solid #d3d9e0; border-radius: 3px; background: #f5f7f9; color: #26313d;
  text-align: center;
}
#SingleProgress::chunk { background: #a5e3a1; border-radius: 2px; }
#TotalProgress::chunk { background: #eeaee9; border-radius: 2px; }
QStatusBar { background: #f4f6f9; border-top: 1px solid #d6dbe2; color: #3a4552; }
QStatusBar::item { border: none; }
)";

QToolButton* TopButton(QWidget* bar, const char* name, const char* caption, const char* glyph) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(QString::fromLatin1(caption));
  button->setIcon(GlyphIcon(glyph));
  button->setIconSize(QSize(18, 18));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setCursor(Qt::ArrowCursor);
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

QLabel* CounterLabel(QWidget* panel, const char* name, const char* caption) {
  auto* label = new QLabel(QString::fromLatin1(caption), panel);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QProgressBar* ProgressBar(QWidget* parent, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(true);
  bar->setFormat(QStringLiteral("%p%"));
  bar->setFixedHeight(16);
  return bar;
}

QLabel* LinkPicture(QWidget* parent, const char* name, QSize size) {
  auto* picture = new QLabel(parent);
  picture->setObjectName(QString::fromLatin1(name));
  picture->setFixedSize(size);
  picture->setCursor(Qt::PointingHandCursor);
  picture->setScaledContents(true);
  picture->hide();  // shown only when the build names its web address
  return picture;
}

}  // namespace

void ApplyProgramStyle() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette palette = QApplication::style()->standardPalette();
  palette.setColor(QPalette::Window, QColor(0xf4, 0xf6, 0xf9));
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Highlight, QColor(0x3d, 0x7c, 0xd4));
  QApplication::setPalette(palette);
  qApp->setStyleSheet(QString::fromLatin1(kStyleSheet));
}

void CenterOnScreen(QWidget* window) {
  const QScreen* screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  QRect frame = window->frameGeometry();
  frame.moveCenter(area.center());
  if (frame.top() < area.top()) frame.moveTop(area.top());
  if (frame.left() < area.left()) frame.moveLeft(area.left());
  window->move(frame.topLeft());
}

void MainWindowUi::Setup(QMainWindow* window) {
  auto* central = new QWidget(window);
  central->setObjectName(QStringLiteral("centralWidget"));
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Top bar: the commands packed to the left; filter, Settings and Help at the right.
  vpnlTop = new QFrame(central);
  vpnlTop->setObjectName(QStringLiteral("vpnlTop"));
  auto* bar = new QHBoxLayout(vpnlTop);
  bar->setContentsMargins(6, 4, 6, 4);
  bar->setSpacing(2);
  ButtonScan = TopButton(vpnlTop, "ButtonScan", "Scan Folders", "folder-search-result");
  ButtonTrim = TopButton(vpnlTop, "ButtonTrim", "Trim", "document-resize-actual");
  ButtonStop = TopButton(vpnlTop, "ButtonStop", "Stop", "cross-button");
  ButtonClear = TopButton(vpnlTop, "ButtonClear", "Clear", "ui-list-box");
  ButtonLogs = TopButton(vpnlTop, "ButtonLogs", "Logs", "address-book-open");
  ButtonRomsList = TopButton(vpnlTop, "ButtonRomsList", "Roms List", "database-network");
  ButtonTrim->setEnabled(false);
  ButtonStop->setEnabled(false);
  for (QToolButton* b :
       {ButtonScan, ButtonTrim, ButtonStop, ButtonClear, ButtonLogs, ButtonRomsList}) {
    bar->addWidget(b);
  }
  bar->addStretch(1);

  Edit1 = new QLineEdit(vpnlTop);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setPlaceholderText(QStringLiteral("Filter (select)"));
  Edit1->setToolTip(QStringLiteral("Only filtered roms will be processed"));
  // Files dropped on the filter field go to the window like anywhere else.
  Edit1->setAcceptDrops(false);
  // Wide enough for a name, narrow enough to let the window shrink on small screens.
  Edit1->setMinimumWidth(110);
  Edit1->setMaximumWidth(220);
  Edit1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  Edit1ClearButton = Edit1->addAction(GlyphIcon("edit-clear"), QLineEdit::TrailingPosition);
  Edit1ClearButton->setObjectName(QStringLiteral("Edit1ClearButton"));
  Edit1ClearButton->setToolTip(QStringLiteral("Clear the filter"));
  Edit1ClearButton->setVisible(false);
  bar->addWidget(Edit1, 10);  // takes its full width before the stretch gets any
  bar->addSpacing(4);

  ButtonSettings = TopButton(vpnlTop, "ButtonSettings", "Settings", "gear");
  ButtonSettings->setPopupMode(QToolButton::InstantPopup);
  ButtonAbout = TopButton(vpnlTop, "ButtonAbout", "Help", "information-button");
  ButtonAbout->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(ButtonSettings);
  bar->addWidget(ButtonAbout);
  column->addWidget(vpnlTop);

  PopupMenu3 = new QMenu(window);
  PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
  Checkforupdates1 = PopupMenu3->addAction(QStringLiteral("Check for updates"));
  RomInfoNds = PopupMenu3->addAction(QStringLiteral("Rom Info (NDS)"));
  About1 = PopupMenu3->addAction(QStringLiteral("About"));
  Checkforupdates1->setObjectName(QStringLiteral("Checkforupdates1"));
  RomInfoNds->setObjectName(QStringLiteral("RomInfoNds"));
  About1->setObjectName(QStringLiteral("About1"));
  ButtonAbout->setMenu(PopupMenu3);

  // The list above the counters panel; the split between them can be dragged.
  splitter = new QSplitter(Qt::Vertical, central);
  splitter->setChildrenCollapsible(false);
  splitter->setHandleWidth(1);
  ListView1 = new QTableView(splitter);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setShowGrid(true);
  ListView1->setAlternatingRowColors(true);
  ListView1->setWordWrap(false);
  ListView1->setTextElideMode(Qt::ElideMiddle);
  ListView1->setCornerButtonEnabled(false);
  ListView1->verticalHeader()->hide();
  ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 8);
  ListView1->horizontalHeader()->setHighlightSections(false);
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  ListView1->viewport()->setCursor(Qt::ArrowCursor);
  PopupMenu1 = new QMenu(window);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  RomInfo1 = PopupMenu1->addAction(QStringLiteral("Rom Info"));
  RomInfo1->setObjectName(QStringLiteral("RomInfo1"));

  XiPanel1 = new QFrame(splitter);
  XiPanel1->setObjectName(QStringLiteral("XiPanel1"));
  XiPanel1->setMinimumHeight(96);
  auto* panel = new QHBoxLayout(XiPanel1);
  panel->setContentsMargins(10, 6, 6, 6);
  panel->setSpacing(10);
  auto* counters = new QVBoxLayout();
  counters->setSpacing(1);
  LabelWifi = CounterLabel(XiPanel1, "LabelWifi", "Wifi games:");
  LabelErrors = CounterLabel(XiPanel1, "LabelErrors", "Errors:");
  LabelSkipped = CounterLabel(XiPanel1, "LabelSkipped", "Files skipped:");
  LabelComplete = CounterLabel(XiPanel1, "LabelComplete", "Files Processed:");
  LabelSavings = CounterLabel(XiPanel1, "LabelSavings", "Total Savings:");
  for (QLabel* label : CounterLabels()) counters->addWidget(label);
  counters->addStretch(1);
  auto* countersBox = new QWidget(XiPanel1);
  countersBox->setLayout(counters);
  countersBox->setFixedWidth(
      QFontMetrics(countersBox->font())
          .horizontalAdvance(QStringLiteral("Files Processed: 100000/100000")) +
      12);
  // Fixed sizes, so that a new caption (several per second during a run) repaints the label
  // without laying out the whole panel again.
  for (QLabel* label : CounterLabels()) {
    label->setFixedSize(countersBox->width() - 2, label->sizeHint().height());
  }
  panel->addWidget(countersBox);

  // The home page link and the two pictures, present when the build names their addresses.
  Image2 = LinkPicture(XiPanel1, "Image2", QSize(87, 70));
  panel->addWidget(Image2);
  auto* links = new QVBoxLayout();
  Label6 = new QLabel(XiPanel1);
  Label6->setObjectName(QStringLiteral("Label6"));
  Label6->setCursor(Qt::PointingHandCursor);
  Label6->hide();
  Image1 = LinkPicture(XiPanel1, "Image1", QSize(62, 31));
  links->addWidget(Label6);
  links->addWidget(Image1);
  links->addStretch(1);
  panel->addLayout(links);

  Memo1 = new QPlainTextEdit(XiPanel1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setAcceptDrops(false);
  Memo1->setMinimumWidth(185);
  Memo1->viewport()->setCursor(Qt::IBeamCursor);
  panel->addWidget(Memo1, 1);

  splitter->addWidget(ListView1);
  splitter->addWidget(XiPanel1);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setSizes({400, 120});
  column->addWidget(splitter, 1);

  auto* bars = new QVBoxLayout();
  bars->setContentsMargins(4, 3, 4, 3);
  bars->setSpacing(2);
  SingleProgress = ProgressBar(central, "SingleProgress");
  TotalProgress = ProgressBar(central, "TotalProgress");
  bars->addWidget(SingleProgress);
  bars->addWidget(TotalProgress);
  column->addLayout(bars);
  window->setCentralWidget(central);

  auto* status = new QStatusBar(window);
  status->setObjectName(QStringLiteral("StatusBar1"));
  status->setSizeGripEnabled(true);
  StatusPanel0 = new ElidedLabel(Qt::AlignLeft, status);
  StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
  StatusPanel0->setText(QStringLiteral("[Set Folder]"));
  StatusPanel1 = new ElidedLabel(Qt::AlignRight, status);
  StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
  StatusPanel1->setText(QStringLiteral("Idle....."));
  status->addWidget(StatusPanel0, 1);
  status->addWidget(StatusPanel1, 1);
  window->setStatusBar(status);
}

}  // namespace cw::app
