#include "app/main_window_ui.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/elided_label.h"
#include "app/icons.h"

namespace cw::app {
namespace {

// A top-bar button that shows its caption beside its glyph when there is room and only the
// glyph when the window is narrow, so the window can shrink without hiding a command.
class BarButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

  // Measures both looks once the caption and glyph are set.
  void Measure() {
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    compact_ = QToolButton::sizeHint();
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    full_ = QToolButton::sizeHint();
  }
  QSize sizeHint() const override { return full_.isValid() ? full_ : QToolButton::sizeHint(); }
  QSize minimumSizeHint() const override {
    return compact_.isValid() ? compact_ : QToolButton::minimumSizeHint();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    if (full_.isValid()) {
      setToolButtonStyle(width() < full_.width() ? Qt::ToolButtonIconOnly
                                                 : Qt::ToolButtonTextBesideIcon);
    }
    QToolButton::resizeEvent(event);
  }

 private:
  QSize full_;
  QSize compact_;
};

// The list view; while it has no rows it tells how to fill it.
class HintedTableView : public QTableView {
 public:
  using QTableView::QTableView;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QTableView::paintEvent(event);
    if (model() == nullptr || model()->rowCount() > 0) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12),
                     Qt::AlignCenter | Qt::TextWordWrap, MainWindowUi::EmptyListHint());
  }
};

// Esc in the filter field empties it; in an empty field Esc goes on to the window (Stop).
class FilterEscape : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr || edit->text().isEmpty()) return false;
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
      return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
    // Taking the override keeps the window's Esc shortcut from seeing the key.
    event->accept();
    if (event->type() == QEvent::KeyPress) edit->clear();
    return event->type() == QEvent::KeyPress;
  }
};

// A caption without its mnemonic marks, for tooltips and screen readers.
QString Plain(QString caption) {
  return caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
      .remove(QLatin1Char('&'))
      .replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

// The caption with its shortcut, as the button's tooltip shows it.
QString WithShortcut(const QString& text, const QKeySequence& keys) {
  if (keys.isEmpty()) return text;
  return QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText));
}

QToolButton* TopButton(QWidget* bar, const char* name, const QString& caption, const char* glyph,
                       const QString& description, const QKeySequence& keys = {}) {
  auto* button = new BarButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setIcon(GlyphIcon(glyph));
  button->setIconSize(QSize(18, 18));
  button->setAutoRaise(true);
  button->setCursor(Qt::ArrowCursor);
  button->setFocusPolicy(Qt::TabFocus);
  button->setToolTip(WithShortcut(Plain(caption), keys));
  // A caption shown as a glyph alone still has a name for screen readers.
  button->setAccessibleName(Plain(caption));
  button->setAccessibleDescription(description);
  button->Measure();
  button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return button;
}

QLabel* CounterLabel(QWidget* panel, const char* name, const QString& caption) {
  auto* label = new QLabel(caption, panel);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QProgressBar* ProgressBar(QWidget* parent, const char* name, const QString& accessibleName) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(true);
  bar->setFormat(QStringLiteral("%p%"));
  bar->setAccessibleName(accessibleName);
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

QAction* MenuAction(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

}  // namespace

QString MainWindowUi::EmptyListHint() {
  return tr("Drop folders or images here, or use Scan Folders");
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

void AddCloseShortcuts(QWidget* window) {
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
    auto* shortcut = new QShortcut(keys, window);
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
  }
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
  bar->setContentsMargins(4, 3, 4, 3);
  bar->setSpacing(1);
  ButtonScan = TopButton(vpnlTop, "ButtonScan", tr("&Scan Folders"), "folder-search-result",
                         tr("Pick a folder and list the images in it"), QKeySequence::Open);
  ButtonTrim = TopButton(vpnlTop, "ButtonTrim", tr("&Trim"), "document-resize-actual",
                         tr("Cut the filler off the listed images"), QKeySequence(tr("Ctrl+T")));
  ButtonAnalyse = TopButton(vpnlTop, "ButtonAnalyse", tr("&Analyse"), "analyse",
                            tr("Show what Trim would save, without changing any file"));
  ButtonStop = TopButton(vpnlTop, "ButtonStop", tr("St&op"), "cross-button",
                         tr("Stop the running operation"), QKeySequence(Qt::Key_Escape));
  ButtonClear =
      TopButton(vpnlTop, "ButtonClear", tr("&Clear"), "ui-list-box", tr("Empty the list"));
  ButtonLogs =
      TopButton(vpnlTop, "ButtonLogs", tr("&Logs"), "address-book-open",
                tr("Open a copy of the log, which can be saved"), QKeySequence(tr("Ctrl+L")));
  ButtonRomsList = TopButton(vpnlTop, "ButtonRomsList", tr("&Roms List"), "database-network",
                             tr("Browse the list of known DS releases"));
  // The keys press the buttons they name (and do nothing while the button is disabled); Esc
  // stops at once, without the pressed look's delay.
  ButtonScan->setShortcut(QKeySequence::Open);
  ButtonTrim->setShortcut(QKeySequence(tr("Ctrl+T")));
  ButtonLogs->setShortcut(QKeySequence(tr("Ctrl+L")));
  // Those keys take the place of the buttons' own Alt+letter, which works beside them.
  for (QToolButton* b : {ButtonScan, ButtonTrim, ButtonLogs}) {
    auto* mnemonic = new QShortcut(QKeySequence::mnemonic(b->text()), window);
    QObject::connect(mnemonic, &QShortcut::activated, b, [b] {
      if (b->isEnabled()) b->click();
    });
  }
  StopShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  StopShortcut->setObjectName(QStringLiteral("StopShortcut"));
  ButtonTrim->setEnabled(false);
  ButtonAnalyse->setEnabled(false);
  ButtonStop->setEnabled(false);
  for (QToolButton* b : {ButtonScan, ButtonTrim, ButtonAnalyse, ButtonStop, ButtonClear, ButtonLogs,
                         ButtonRomsList}) {
    bar->addWidget(b);
  }
  bar->addStretch(1);

  Edit1 = new QLineEdit(vpnlTop);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setPlaceholderText(tr("Filter (select)"));
  Edit1->setToolTip(
      WithShortcut(tr("Only filtered roms will be processed"), QKeySequence(QKeySequence::Find)));
  Edit1->setAccessibleName(tr("Filter"));
  Edit1->setAccessibleDescription(tr("Only filtered roms will be processed"));
  Edit1->setClearButtonEnabled(false);
  // Files dropped on the filter field go to the window like anywhere else.
  Edit1->setAcceptDrops(false);
  Edit1->installEventFilter(new FilterEscape(Edit1));
  // Wide enough for a name, narrow enough to let the window shrink on small screens.
  Edit1->setMinimumWidth(90);
  Edit1->setMaximumWidth(220);
  Edit1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  Edit1ClearButton = Edit1->addAction(GlyphIcon("edit-clear"), QLineEdit::TrailingPosition);
  Edit1ClearButton->setObjectName(QStringLiteral("Edit1ClearButton"));
  Edit1ClearButton->setToolTip(tr("Clear the filter"));
  Edit1ClearButton->setVisible(false);
  bar->addWidget(Edit1, 10);  // takes its full width before the stretch gets any
  bar->addSpacing(4);

  ButtonSettings = TopButton(vpnlTop, "ButtonSettings", tr("S&ettings"), "gear",
                             tr("Scan and trim options, output folder"));
  ButtonSettings->setPopupMode(QToolButton::InstantPopup);
  ButtonAbout = TopButton(vpnlTop, "ButtonAbout", tr("&Help"), "information-button",
                          tr("Manual, update check, header info, about"));
  ButtonAbout->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(ButtonSettings);
  bar->addWidget(ButtonAbout);
  column->addWidget(vpnlTop);

  PopupMenu3 = new QMenu(window);
  PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
  HelpManual = MenuAction(PopupMenu3, "HelpManual", tr("&Manual"));
  HelpManual->setShortcut(QKeySequence::HelpContents);
  window->addAction(HelpManual);
  PopupMenu3->addSeparator();
  Checkforupdates1 = MenuAction(PopupMenu3, "Checkforupdates1", tr("Check for &updates"));
  RomInfoNds = MenuAction(PopupMenu3, "RomInfoNds", tr("Rom &Info (NDS)"));
  PopupMenu3->addSeparator();
  About1 = MenuAction(PopupMenu3, "About1", tr("&About"));
  ButtonAbout->setMenu(PopupMenu3);

  // The list above the counters panel; the split between them can be dragged.
  splitter = new QSplitter(Qt::Vertical, central);
  splitter->setChildrenCollapsible(false);
  ListView1 = new HintedTableView(splitter);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setAccessibleName(tr("Rom list"));
  ListView1->setAccessibleDescription(
      tr("The images found; the context menu and the Delete key act on the selected rows"));
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setShowGrid(false);
  ListView1->setAlternatingRowColors(true);
  ListView1->setWordWrap(false);
  ListView1->setTextElideMode(Qt::ElideMiddle);
  ListView1->setCornerButtonEnabled(false);
  ListView1->setSortingEnabled(true);
  // Tab leaves the list for the next control; the arrow keys move between rows.
  ListView1->setTabKeyNavigation(false);
  ListView1->verticalHeader()->hide();
  ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 8);
  ListView1->horizontalHeader()->setHighlightSections(false);
  ListView1->horizontalHeader()->setSortIndicatorShown(true);
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);

  PopupMenu1 = new QMenu(window);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  RomInfo1 = MenuAction(PopupMenu1, "RomInfo1", tr("Rom &Info"));
  PopupMenu1->addSeparator();
  OpenFolder1 = MenuAction(PopupMenu1, "OpenFolder1", tr("Open containing &folder"));
  CopyPath1 = MenuAction(PopupMenu1, "CopyPath1", tr("&Copy path"));
  CopyPath1->setShortcut(QKeySequence::Copy);
  PopupMenu1->addSeparator();
  RunMenu = new QMenu(window);
  RunMenu->setObjectName(QStringLiteral("RunMenu"));
  TrimAction = MenuAction(RunMenu, "TrimAction", tr("&Trim"));
  TrimAction->setToolTip(ButtonTrim->accessibleDescription());
  AnalyseAction = MenuAction(RunMenu, "AnalyseAction", tr("&Analyse"));
  AnalyseAction->setToolTip(ButtonAnalyse->accessibleDescription());
  Verify1 = MenuAction(RunMenu, "Verify1", tr("&Verify"));
  Verify1->setToolTip(tr("Match the images against the known dumps, without changing any file"));
  Restore1 = MenuAction(RunMenu, "Restore1", tr("&Restore"));
  Restore1->setToolTip(tr("Put the cut filler back, so that the images are whole dumps again"));
  for (QAction* action : RunMenu->actions()) action->setEnabled(false);
  RunMenu->setToolTipsVisible(true);
  PopupMenu1->addActions(RunMenu->actions());
  ButtonTrim->setMenu(RunMenu);
  ButtonTrim->setPopupMode(QToolButton::MenuButtonPopup);
  static_cast<BarButton*>(ButtonTrim)->Measure();
  PopupMenu1->addSeparator();
  RemoveFromList1 = MenuAction(PopupMenu1, "RemoveFromList1", tr("Remove from &list"));
  RemoveFromList1->setShortcut(QKeySequence::Delete);
  // The list's own keys: they act while the list has the focus.
  for (QAction* action : {CopyPath1, RemoveFromList1}) {
    action->setShortcutContext(Qt::WidgetShortcut);
    ListView1->addAction(action);
  }

  FindAction = new QAction(tr("Filter"), window);
  FindAction->setObjectName(QStringLiteral("FindAction"));
  FindAction->setShortcut(QKeySequence::Find);
  QuitAction = new QAction(tr("Quit"), window);
  QuitAction->setObjectName(QStringLiteral("QuitAction"));
  // The desktop's own quit keys; Ctrl+Q where the desktop names none (as on Windows).
  QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
  if (quitKeys.isEmpty()) quitKeys.append(QKeySequence(tr("Ctrl+Q")));
  QuitAction->setShortcuts(quitKeys);
  window->addAction(FindAction);
  window->addAction(QuitAction);

  XiPanel1 = new QFrame(splitter);
  XiPanel1->setObjectName(QStringLiteral("XiPanel1"));
  XiPanel1->setMinimumHeight(96);
  auto* panel = new QHBoxLayout(XiPanel1);
  panel->setContentsMargins(8, 4, 4, 4);
  panel->setSpacing(10);
  auto* counters = new QVBoxLayout();
  counters->setSpacing(1);
  LabelWifi = CounterLabel(XiPanel1, "LabelWifi", tr("Wifi games:"));
  LabelErrors = CounterLabel(XiPanel1, "LabelErrors", tr("Errors:"));
  LabelSkipped = CounterLabel(XiPanel1, "LabelSkipped", tr("Files skipped:"));
  LabelComplete = CounterLabel(XiPanel1, "LabelComplete", tr("Files Processed:"));
  LabelSavings = CounterLabel(XiPanel1, "LabelSavings", tr("Total Savings:"));
  LabelCopies = CounterLabel(XiPanel1, "LabelCopies", QString());
  LabelCopies->setToolTip(
      tr("Trimmed copies in the output folder and images unpacked from archives: new files, "
         "which take disk space. Images unpacked from archives are never counted in Total Savings."));
  LabelCopies->hide();
  for (QLabel* label : CounterLabels()) {
    label->setAccessibleDescription(tr("Run counter"));
    counters->addWidget(label);
  }
  LabelCopies->setAccessibleDescription(tr("Run counter"));
  counters->addWidget(LabelCopies);
  counters->addStretch(1);
  auto* countersBox = new QWidget(XiPanel1);
  countersBox->setObjectName(QStringLiteral("Counters"));
  countersBox->setAccessibleName(tr("Run counters"));
  countersBox->setLayout(counters);
  int widest = 0;
  for (const QString& sample :
       {tr("Files Processed: %1/%2").arg(100000).arg(100000),
        tr("Total Savings: %1").arg(QStringLiteral("1023.99 MB")),
        tr("Files skipped: %1").arg(100000),
        tr("Copies written: %1 (%2)").arg(100000).arg(QStringLiteral("1023.99 GB"))}) {
    widest = std::max(widest, QFontMetrics(countersBox->font()).horizontalAdvance(sample));
  }
  countersBox->setFixedWidth(widest + 12);
  // Fixed sizes, so that a new caption (several per second during a run) repaints the label
  // without laying out the whole panel again.
  for (QLabel* label : CounterLabels()) {
    label->setFixedSize(countersBox->width() - 2, label->sizeHint().height());
  }
  LabelCopies->setFixedSize(LabelSavings->size());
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
  Memo1->setAccessibleName(tr("Activity log"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setAcceptDrops(false);
  Memo1->setMinimumWidth(185);
  // Tab moves on to the next control instead of typing into the log.
  Memo1->setTabChangesFocus(true);
  Memo1->viewport()->setCursor(Qt::IBeamCursor);
  panel->addWidget(Memo1, 1);

  splitter->addWidget(ListView1);
  splitter->addWidget(XiPanel1);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setSizes({400, 120});
  column->addWidget(splitter, 1);

  auto* bars = new QGridLayout();
  bars->setContentsMargins(4, 3, 4, 3);
  bars->setHorizontalSpacing(6);
  bars->setVerticalSpacing(2);
  SingleProgress = ProgressBar(central, "SingleProgress", tr("Progress of the current file"));
  TotalProgress = ProgressBar(central, "TotalProgress", tr("Progress over the list"));
  SingleProgressLabel = new QLabel(tr("This image"), central);
  SingleProgressLabel->setObjectName(QStringLiteral("SingleProgressLabel"));
  TotalProgressLabel = new QLabel(tr("Whole run"), central);
  TotalProgressLabel->setObjectName(QStringLiteral("TotalProgressLabel"));
  for (QLabel* label : {SingleProgressLabel, TotalProgressLabel}) {
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  SingleProgressLabel->setBuddy(SingleProgress);
  TotalProgressLabel->setBuddy(TotalProgress);
  bars->addWidget(SingleProgressLabel, 0, 0);
  bars->addWidget(SingleProgress, 0, 1);
  bars->addWidget(TotalProgressLabel, 1, 0);
  bars->addWidget(TotalProgress, 1, 1);
  bars->setColumnStretch(1, 1);
  column->addLayout(bars);
  window->setCentralWidget(central);

  auto* status = new QStatusBar(window);
  status->setObjectName(QStringLiteral("StatusBar1"));
  status->setSizeGripEnabled(true);
  StatusPanel0 = new ElidedLabel(Qt::AlignLeft, status);
  StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
  StatusPanel0->setText(tr("[Set Folder]"));
  StatusBytes = new ElidedLabel(Qt::AlignRight, status);
  StatusBytes->setObjectName(QStringLiteral("StatusBytes"));
  StatusLink = new QLabel(status);
  StatusLink->setObjectName(QStringLiteral("StatusLink"));
  StatusLink->setTextFormat(Qt::RichText);
  StatusLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  StatusLink->hide();
  StatusPanel1 = new ElidedLabel(Qt::AlignRight, status);
  StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
  StatusPanel1->setText(tr("Idle....."));
  StatusShown = new QLabel(status);
  StatusShown->setObjectName(QStringLiteral("StatusShown"));
  StatusShown->hide();
  status->addWidget(StatusPanel0, 2);
  status->addWidget(StatusBytes, 1);
  status->addWidget(StatusLink);
  status->addWidget(StatusShown);
  status->addWidget(StatusPanel1, 2);
  window->setStatusBar(status);
}

}  // namespace cw::app
