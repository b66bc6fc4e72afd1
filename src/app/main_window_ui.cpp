/*
 * Builds the main window's widgets, menus and keys and leaves them in MainWindowUi's members,
 * which MainWindow then reads and updates through its ui_. Setup() runs the Build steps in a fixed
 * order, because the later ones use what the earlier ones made: the help menu hangs on
 * ButtonAbout, and the run menu on ButtonTrim and its description. Buttons, labels, bars and menu
 * entries come from small helpers that also give them their object names. Qt parents own what is
 * created here, so nothing is deleted by hand. Apart from a few shortcuts and the filter's Esc
 * key, no command is connected to its work here.
 */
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
    // The base class's sizeHint() is called by name because the override below would return the
    // stored full_ on a second measurement. The caption style comes last, so the button starts out
    // with its text.
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    compact_ = QToolButton::sizeHint();
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    full_ = QToolButton::sizeHint();
  }
  // The hints are the two stored sizes, not the size of the present look. If they followed the
  // style, switching to the glyph would shrink the preferred width as well, and the layout would
  // have no reason to give the caption its room back.
  QSize sizeHint() const override { return full_.isValid() ? full_ : QToolButton::sizeHint(); }
  // The layout may squeeze the button down to the glyph alone; this is what lets a narrow window
  // keep all its buttons.
  QSize minimumSizeHint() const override {
    return compact_.isValid() ? compact_ : QToolButton::minimumSizeHint();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    if (full_.isValid()) {
      // With a full width of 90, a button given 89 pixels drops its caption and one given 90 shows
      // it.
      setToolButtonStyle(width() < full_.width() ? Qt::ToolButtonIconOnly
                                                 : Qt::ToolButtonTextBesideIcon);
    }
    QToolButton::resizeEvent(event);
  }

 private:
  // Both sizes stay invalid until Measure() has run; until then the button behaves as a plain
  // QToolButton.
  QSize full_;
  QSize compact_;
};

// The list view; while it has no rows it tells how to fill it.
class HintedTableView : public QTableView {
 public:
  using QTableView::QTableView;

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The base class paints first, so that the hint lies over the empty background instead of
    // being wiped by it.
    QTableView::paintEvent(event);
    if (model() == nullptr || model()->rowCount() > 0) return;
    // A scroll area's paint event belongs to its viewport, so the painter must be opened there and
    // not on the view itself.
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
    // An empty field lets the key through untouched, which is how a second Esc reaches the
    // window's Stop shortcut.
    if (edit == nullptr || edit->text().isEmpty()) return false;
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
      return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
    // Taking the override keeps the window's Esc shortcut from seeing the key.
    event->accept();
    // Qt sends ShortcutOverride first and KeyPress after it. Clearing waits for the KeyPress:
    // emptied at the override, the field would fail the test above when the KeyPress came, and
    // that would pass on as if nothing had been done. Only the KeyPress is swallowed.
    if (event->type() == QEvent::KeyPress) edit->clear();
    return event->type() == QEvent::KeyPress;
  }
};

// A caption without its mnemonic marks, for tooltips and screen readers.
QString Plain(QString caption) {
  // A doubled mark stands for a real ampersand, so it is parked as \x01 while the single marks go:
  // "R&&D &Log" becomes "R\x01D &Log", then "R\x01D Log", then "R&D Log". A caption must not
  // contain \x01 itself.
  return caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
      .remove(QLatin1Char('&'))
      .replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

// The caption with its shortcut, as the button's tooltip shows it.
QString WithShortcut(const QString& text, const QKeySequence& keys) {
  if (keys.isEmpty()) return text;
  // Both parts go into one arg() call, so a "%2" inside the text is not taken for a placeholder.
  return QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText));
}

// Makes one button of the top bar. The keys given here only appear in the tooltip;
// BuildCommandKeys() and StopShortcut bind them, so a changed key must be changed in both places.
// The result is always a BarButton, which BuildRunMenu() relies on when it casts ButtonTrim back.
QToolButton* TopButton(QWidget* bar, const char* name, const QString& caption, const char* glyph,
                       const QString& description, const QKeySequence& keys = {}) {
  auto* button = new BarButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  // Setting the text also gives the button its Alt+letter shortcut, taken from the mark in the
  // caption.
  button->setText(caption);
  button->setIcon(GlyphIcon(glyph));
  button->setIconSize(QSize(18, 18));
  button->setAutoRaise(true);
  button->setCursor(Qt::ArrowCursor);
  // The button is reached with Tab, but a click leaves the keyboard focus where it was, for
  // example in the list.
  button->setFocusPolicy(Qt::TabFocus);
  button->setToolTip(WithShortcut(Plain(caption), keys));
  // A caption shown as a glyph alone still has a name for screen readers.
  button->setAccessibleName(Plain(caption));
  button->setAccessibleDescription(description);
  // Measuring needs the caption, the icon and the icon size, so it follows all three.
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
  // A range of 0 to 0 would turn the bar into a busy indicator, so it starts with a real range at
  // zero. The format shows the share of the range: value 2 of 0 to 8 reads 25%.
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(true);
  bar->setFormat(QStringLiteral("%p%"));
  bar->setAccessibleName(accessibleName);
  return bar;
}

// The label has a fixed size and scales its contents, so a picture of other dimensions is
// stretched to fit and cannot push the panel apart.
QLabel* LinkPicture(QWidget* parent, const char* name, QSize size) {
  auto* picture = new QLabel(parent);
  picture->setObjectName(QString::fromLatin1(name));
  picture->setFixedSize(size);
  picture->setCursor(Qt::PointingHandCursor);
  picture->setScaledContents(true);
  picture->hide();  // shown only when the build names its web address
  return picture;
}

// The menu owns the action; other menus and widgets may show the same action without owning it.
QAction* MenuAction(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

}  // namespace

QString MainWindowUi::EmptyListHint() {
  return tr("Drop folders or images here, or use Scan Folders");
}

// Centres the window, frame included, on its screen's free area, or on the primary screen when it
// has none. With no screen at all the window stays where it is.
void CenterOnScreen(QWidget* window) {
  const QScreen* screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  QRect frame = window->frameGeometry();
  frame.moveCenter(area.center());
  // A frame larger than the area would start outside it. On an area 768 high, a frame 900 high
  // gets its top at -66 and is moved to 0, so the title bar stays in reach and the excess hangs
  // off the bottom.
  if (frame.top() < area.top()) frame.moveTop(area.top());
  if (frame.left() < area.left()) frame.moveLeft(area.left());
  window->move(frame.topLeft());
}

// Lets Esc and the platform's first Close key close a window. Both go through close(), so the
// window's close event still has its say. The shortcuts belong to the window and go with it.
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
  // Creation order is the tab order: top bar, list, activity panel, bars.
  column->addWidget(BuildTopBar(window, central));
  BuildHelpMenu(window);
  // The list above the activity panel; the split between them can be dragged.
  ListSplitter = new QSplitter(Qt::Vertical, central);
  ListSplitter->setChildrenCollapsible(false);
  BuildList();
  BuildListMenus(window);
  BuildWindowKeys(window);
  BuildActivityPanel();
  ListSplitter->addWidget(RomListView);
  ListSplitter->addWidget(ActivityPanel);
  // Stretch factors and sizes go by index, so both widgets must be in the splitter first. Index 0,
  // the list, takes the height gained when the window grows; the panel keeps its own.
  ListSplitter->setStretchFactor(0, 1);
  ListSplitter->setStretchFactor(1, 0);
  ListSplitter->setSizes({400, 120});
  column->addWidget(ListSplitter, 1);
  column->addLayout(BuildProgressBars(central));
  window->setCentralWidget(central);
  BuildStatusBar(window);
}

QFrame* MainWindowUi::BuildTopBar(QMainWindow* window, QWidget* central) {
  // The commands packed to the left; filter, Settings and Help at the right.
  TopBar = new QFrame(central);
  TopBar->setObjectName(QStringLiteral("TopBar"));
  auto* bar = new QHBoxLayout(TopBar);
  bar->setContentsMargins(4, 3, 4, 3);
  bar->setSpacing(1);
  // The marked letters S, T, A, O, C, L and R, with E and H further down, are all different. Two
  // buttons with the same letter would make that Alt key ambiguous, and neither would react to it
  // as a plain shortcut.
  ButtonScan = TopButton(TopBar, "ButtonScan", tr("&Scan Folders"), "folder-search-result",
                         tr("Pick a folder and list the images in it"), QKeySequence::Open);
  ButtonTrim = TopButton(TopBar, "ButtonTrim", tr("&Trim"), "document-resize-actual",
                         tr("Cut the filler off the listed images"), QKeySequence(tr("Ctrl+T")));
  ButtonAnalyse = TopButton(TopBar, "ButtonAnalyse", tr("&Analyse"), "analyse",
                            tr("Show what Trim would save, without changing any file"));
  ButtonStop = TopButton(TopBar, "ButtonStop", tr("St&op"), "cross-button",
                         tr("Stop the running operation"), QKeySequence(Qt::Key_Escape));
  ButtonClear = TopButton(TopBar, "ButtonClear", tr("&Clear"), "ui-list-box", tr("Empty the list"));
  ButtonLogs =
      TopButton(TopBar, "ButtonLogs", tr("&Logs"), "address-book-open",
                tr("Open a copy of the log, which can be saved"), QKeySequence(tr("Ctrl+L")));
  ButtonRomsList = TopButton(TopBar, "ButtonRomsList", tr("&Roms List"), "database-network",
                             tr("Browse the list of known DS releases"));
  BuildCommandKeys(window);
  // An empty list has nothing to trim or analyse, and no run is there to stop.
  ButtonTrim->setEnabled(false);
  ButtonAnalyse->setEnabled(false);
  ButtonStop->setEnabled(false);
  for (QToolButton* b : {ButtonScan, ButtonTrim, ButtonAnalyse, ButtonStop, ButtonClear, ButtonLogs,
                         ButtonRomsList}) {
    bar->addWidget(b);
  }
  bar->addStretch(1);
  // The field is created between the command buttons and Settings, which places it there in the
  // tab order too.
  BuildFilter();
  bar->addWidget(FilterEdit, 10);  // takes its full width before the stretch gets any
  bar->addSpacing(4);

  ButtonSettings = TopButton(TopBar, "ButtonSettings", tr("S&ettings"), "gear",
                             tr("Scan and trim options, output folder"));
  ButtonSettings->setPopupMode(QToolButton::InstantPopup);
  ButtonAbout = TopButton(TopBar, "ButtonAbout", tr("&Help"), "information-button",
                          tr("Manual, update check, header info, about"));
  // A press opens the menu at once instead of acting as a click; BuildHelpMenu() attaches that
  // menu later.
  ButtonAbout->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(ButtonSettings);
  bar->addWidget(ButtonAbout);
  return TopBar;
}

void MainWindowUi::BuildCommandKeys(QMainWindow* window) {
  // The keys press the buttons they name (and do nothing while the button is disabled); Esc
  // stops at once, without the pressed look's delay.
  ButtonScan->setShortcut(QKeySequence::Open);
  ButtonTrim->setShortcut(QKeySequence(tr("Ctrl+T")));
  ButtonLogs->setShortcut(QKeySequence(tr("Ctrl+L")));
  // Those keys take the place of the buttons' own Alt+letter, which works beside them.
  for (QToolButton* b : {ButtonScan, ButtonTrim, ButtonLogs}) {
    // The button's text still holds its mark, so "&Trim" gives Alt+T, also in a translation with
    // another letter.
    auto* mnemonic = new QShortcut(QKeySequence::mnemonic(b->text()), window);
    // The button is the connection's context, so the lambda cannot run once the button is gone.
    QObject::connect(mnemonic, &QShortcut::activated, b, [b] {
      if (b->isEnabled()) b->click();
    });
  }
  // Esc is bound only to this shortcut and not to ButtonStop as well: with two shortcuts on one
  // key in the same window, Qt reports an ambiguous key and activates neither.
  StopShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  StopShortcut->setObjectName(QStringLiteral("StopShortcut"));
}

void MainWindowUi::BuildFilter() {
  FilterEdit = new QLineEdit(TopBar);
  FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
  FilterEdit->setPlaceholderText(tr("Filter (select)"));
  FilterEdit->setToolTip(
      WithShortcut(tr("Only filtered roms will be processed"), QKeySequence(QKeySequence::Find)));
  FilterEdit->setAccessibleName(tr("Filter"));
  FilterEdit->setAccessibleDescription(tr("Only filtered roms will be processed"));
  // Qt's built-in clear button stays off, because FilterClearButton below takes its place with an
  // icon and tooltip of its own.
  FilterEdit->setClearButtonEnabled(false);
  // Files dropped on the filter field go to the window like anywhere else.
  FilterEdit->setAcceptDrops(false);
  // The event filter is a child of the field it watches, so the two are destroyed together.
  FilterEdit->installEventFilter(new FilterEscape(FilterEdit));
  // Wide enough for a name, narrow enough to let the window shrink on small screens.
  FilterEdit->setMinimumWidth(90);
  FilterEdit->setMaximumWidth(220);
  FilterEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FilterClearButton = FilterEdit->addAction(GlyphIcon("edit-clear"), QLineEdit::TrailingPosition);
  FilterClearButton->setObjectName(QStringLiteral("FilterClearButton"));
  FilterClearButton->setToolTip(tr("Clear the filter"));
  // The field starts empty, so there is nothing to clear yet.
  FilterClearButton->setVisible(false);
}

void MainWindowUi::BuildHelpMenu(QMainWindow* window) {
  HelpMenu = new QMenu(window);
  HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
  HelpManual = MenuAction(HelpMenu, "HelpManual", tr("&Manual"));
  HelpManual->setShortcut(QKeySequence::HelpContents);
  // Added to the window as well, the action answers its help key without the menu being open.
  window->addAction(HelpManual);
  HelpMenu->addSeparator();
  CheckForUpdatesAction = MenuAction(HelpMenu, "CheckForUpdatesAction", tr("Check for &updates"));
  RomInfoNds = MenuAction(HelpMenu, "RomInfoNds", tr("Rom &Info (NDS)"));
  HelpMenu->addSeparator();
  AboutAction = MenuAction(HelpMenu, "AboutAction", tr("&About"));
  ButtonAbout->setMenu(HelpMenu);
}

void MainWindowUi::BuildList() {
  RomListView = new HintedTableView(ListSplitter);
  RomListView->setObjectName(QStringLiteral("RomListView"));
  RomListView->setAccessibleName(tr("Rom list"));
  RomListView->setAccessibleDescription(
      tr("The images found; the context menu and the Delete key act on the selected rows"));
  RomListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  RomListView->setSelectionMode(QAbstractItemView::SingleSelection);
  RomListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  RomListView->setShowGrid(false);
  RomListView->setAlternatingRowColors(true);
  RomListView->setWordWrap(false);
  RomListView->setTextElideMode(Qt::ElideMiddle);
  RomListView->setCornerButtonEnabled(false);
  RomListView->setSortingEnabled(true);
  // Tab leaves the list for the next control; the arrow keys move between rows.
  RomListView->setTabKeyNavigation(false);
  RomListView->verticalHeader()->hide();
  // All rows have one fixed height, so the view need not measure the contents of each. A font 16
  // pixels high gives rows of 24.
  RomListView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  RomListView->verticalHeader()->setDefaultSectionSize(RomListView->fontMetrics().height() + 8);
  RomListView->horizontalHeader()->setHighlightSections(false);
  RomListView->horizontalHeader()->setSortIndicatorShown(true);
  // The view then sends a signal in place of a menu of its own. Its position is in viewport
  // coordinates, which is what MainWindow::ShowContextMenu() maps from.
  RomListView->setContextMenuPolicy(Qt::CustomContextMenu);
}

void MainWindowUi::BuildListMenus(QMainWindow* window) {
  ListMenu = new QMenu(window);
  ListMenu->setObjectName(QStringLiteral("ListMenu"));
  RomInfoAction = MenuAction(ListMenu, "RomInfoAction", tr("Rom &Info"));
  // MainWindow hides RomInfoAction when it does not apply. QMenu by default leaves out a separator
  // at the top, so no stray line remains then.
  ListMenu->addSeparator();
  OpenFolderAction = MenuAction(ListMenu, "OpenFolderAction", tr("Open containing &folder"));
  CopyPathAction = MenuAction(ListMenu, "CopyPathAction", tr("&Copy path"));
  CopyPathAction->setShortcut(QKeySequence::Copy);
  ListMenu->addSeparator();
  BuildRunMenu(window);
  // These are the very same actions as in RunMenu, so enabling or renaming one shows in both
  // menus. Their letters T, A, V and R must stay different from I, F, C and L of the other entries
  // here.
  ListMenu->addActions(RunMenu->actions());
  ListMenu->addSeparator();
  RemoveFromListAction = MenuAction(ListMenu, "RemoveFromListAction", tr("Remove from &list"));
  RemoveFromListAction->setShortcut(QKeySequence::Delete);
  // The list's own keys: they act while the list has the focus.
  for (QAction* action : {CopyPathAction, RemoveFromListAction}) {
    // With the default window-wide context, Delete pressed on some button would also remove rows,
    // and the copy key would compete with the text fields.
    action->setShortcutContext(Qt::WidgetShortcut);
    // A widget shortcut works only on widgets that hold the action, and being in ListMenu does not
    // count as being on the list.
    RomListView->addAction(action);
  }
}

void MainWindowUi::BuildRunMenu(QMainWindow* window) {
  RunMenu = new QMenu(window);
  RunMenu->setObjectName(QStringLiteral("RunMenu"));
  TrimAction = MenuAction(RunMenu, "TrimAction", tr("&Trim"));
  // The text is read back from the button, so the top bar must have been built before this menu.
  TrimAction->setToolTip(ButtonTrim->accessibleDescription());
  AnalyseAction = MenuAction(RunMenu, "AnalyseAction", tr("&Analyse"));
  AnalyseAction->setToolTip(ButtonAnalyse->accessibleDescription());
  VerifyAction = MenuAction(RunMenu, "VerifyAction", tr("&Verify"));
  VerifyAction->setToolTip(
      tr("Match the images against the known dumps, without changing any file"));
  RestoreAction = MenuAction(RunMenu, "RestoreAction", tr("&Restore"));
  RestoreAction->setToolTip(
      tr("Put the cut filler back, so that the images are whole dumps again"));
  // The entries start disabled like the buttons for the same commands. The two are separate
  // objects, so each needs its own change of state.
  for (QAction* action : RunMenu->actions()) action->setEnabled(false);
  // Menus do not show their actions' tooltips unless told to.
  RunMenu->setToolTipsVisible(true);
  ButtonTrim->setMenu(RunMenu);
  // Clicking the button itself still gives a click, while the arrow beside it opens the menu.
  ButtonTrim->setPopupMode(QToolButton::MenuButtonPopup);
  // The arrow makes the button wider than TopButton() measured it. With the old sizes the caption
  // would be shown in too little room.
  static_cast<BarButton*>(ButtonTrim)->Measure();
}

void MainWindowUi::BuildWindowKeys(QMainWindow* window) {
  FindAction = new QAction(tr("Filter"), window);
  FindAction->setObjectName(QStringLiteral("FindAction"));
  FindAction->setShortcut(QKeySequence::Find);
  QuitAction = new QAction(tr("Quit"), window);
  QuitAction->setObjectName(QStringLiteral("QuitAction"));
  // The desktop's own quit keys; Ctrl+Q where the desktop names none (as on Windows).
  QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
  if (quitKeys.isEmpty()) quitKeys.append(QKeySequence(tr("Ctrl+Q")));
  QuitAction->setShortcuts(quitKeys);
  // Neither action sits in a menu, so their keys work only because the window holds them.
  window->addAction(FindAction);
  window->addAction(QuitAction);
}

void MainWindowUi::BuildActivityPanel() {
  // The run counters, the program's links and the activity log, under the list.
  ActivityPanel = new QFrame(ListSplitter);
  ActivityPanel->setObjectName(QStringLiteral("ActivityPanel"));
  ActivityPanel->setMinimumHeight(96);
  auto* panel = new QHBoxLayout(ActivityPanel);
  panel->setContentsMargins(8, 4, 4, 4);
  panel->setSpacing(10);
  panel->addWidget(BuildCounters());
  BuildLinks(panel);

  ActivityLog = new QPlainTextEdit(ActivityPanel);
  ActivityLog->setObjectName(QStringLiteral("ActivityLog"));
  ActivityLog->setAccessibleName(tr("Activity log"));
  ActivityLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  // A scroll bar that is always there keeps the text area from changing width when the log
  // outgrows it.
  ActivityLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // As with the filter field, drops are left to the window.
  ActivityLog->setAcceptDrops(false);
  ActivityLog->setMinimumWidth(185);
  // Tab moves on to the next control instead of typing into the log.
  ActivityLog->setTabChangesFocus(true);
  ActivityLog->viewport()->setCursor(Qt::IBeamCursor);
  // The log is the only part with a stretch factor, so it takes the width the counters and links
  // leave.
  panel->addWidget(ActivityLog, 1);
}

QWidget* MainWindowUi::BuildCounters() {
  auto* counters = new QVBoxLayout();
  counters->setSpacing(1);
  LabelWifi = CounterLabel(ActivityPanel, "LabelWifi", tr("Wifi games:"));
  LabelErrors = CounterLabel(ActivityPanel, "LabelErrors", tr("Errors:"));
  LabelSkipped = CounterLabel(ActivityPanel, "LabelSkipped", tr("Files skipped:"));
  LabelComplete = CounterLabel(ActivityPanel, "LabelComplete", tr("Files Processed:"));
  LabelSavings = CounterLabel(ActivityPanel, "LabelSavings", tr("Total Savings:"));
  LabelCopies = CounterLabel(ActivityPanel, "LabelCopies", QString());
  LabelCopies->setToolTip(tr(
      "Trimmed copies in the output folder and images unpacked from archives: new files, "
      "which take disk space. Images unpacked from archives are never counted in Total Savings."));
  // Hidden until there are copies to report; a hidden label takes no room in the column.
  LabelCopies->hide();
  for (QLabel* label : CounterLabels()) {
    label->setAccessibleDescription(tr("Run counter"));
    counters->addWidget(label);
  }
  LabelCopies->setAccessibleDescription(tr("Run counter"));
  counters->addWidget(LabelCopies);
  counters->addStretch(1);
  auto* countersBox = new QWidget(ActivityPanel);
  countersBox->setObjectName(QStringLiteral("Counters"));
  countersBox->setAccessibleName(tr("Run counters"));
  // The labels were created under ActivityPanel; setting the layout moves them into this box,
  // which then owns them.
  countersBox->setLayout(counters);
  // The box is as wide as the longest of these sample captions in the current language and font.
  // If the widest takes 150 pixels, the box gets 162 and the labels 160. A new kind of caption
  // longer than these needs a sample here, or it is cut off.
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
  // This label has no text to measure yet, so it borrows the size of LabelSavings, which must
  // therefore be fixed first.
  LabelCopies->setFixedSize(LabelSavings->size());
  return countersBox;
}

void MainWindowUi::BuildLinks(QHBoxLayout* panel) {
  // The home page link and the two pictures, present when the build names their addresses.
  PartnerPicture = LinkPicture(ActivityPanel, "PartnerPicture", QSize(87, 70));
  // While hidden, the picture and the links take no width of their own.
  panel->addWidget(PartnerPicture);
  auto* links = new QVBoxLayout();
  HomePageLink = new QLabel(ActivityPanel);
  HomePageLink->setObjectName(QStringLiteral("HomePageLink"));
  HomePageLink->setCursor(Qt::PointingHandCursor);
  HomePageLink->hide();
  DonationPicture = LinkPicture(ActivityPanel, "DonationPicture", QSize(62, 31));
  links->addWidget(HomePageLink);
  links->addWidget(DonationPicture);
  links->addStretch(1);
  panel->addLayout(links);
}

QGridLayout* MainWindowUi::BuildProgressBars(QWidget* central) {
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
  // The buddy ties each caption to its bar for screen readers.
  SingleProgressLabel->setBuddy(SingleProgress);
  TotalProgressLabel->setBuddy(TotalProgress);
  bars->addWidget(SingleProgressLabel, 0, 0);
  bars->addWidget(SingleProgress, 0, 1);
  bars->addWidget(TotalProgressLabel, 1, 0);
  bars->addWidget(TotalProgress, 1, 1);
  // Only the bars widen with the window; the captions keep the width of the longer one.
  bars->setColumnStretch(1, 1);
  return bars;
}

void MainWindowUi::BuildStatusBar(QMainWindow* window) {
  auto* status = new QStatusBar(window);
  status->setObjectName(QStringLiteral("StatusBar"));
  status->setSizeGripEnabled(true);
  StatusOutputFolder = new ElidedLabel(Qt::AlignLeft, status);
  StatusOutputFolder->setObjectName(QStringLiteral("StatusOutputFolder"));
  StatusOutputFolder->setText(tr("[Set Folder]"));
  StatusBytes = new ElidedLabel(Qt::AlignRight, status);
  StatusBytes->setObjectName(QStringLiteral("StatusBytes"));
  StatusLink = new QLabel(status);
  StatusLink->setObjectName(QStringLiteral("StatusLink"));
  // MainWindow::ShowRunEnd() escapes its summary as HTML even when it adds no link. With automatic
  // detection, a text without tags could be taken as plain and show "&amp;" as it stands.
  StatusLink->setTextFormat(Qt::RichText);
  // The link can be followed by mouse and keyboard, but the label does not open it: by default
  // QLabel only signals the address.
  StatusLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  StatusLink->hide();
  StatusActivity = new ElidedLabel(Qt::AlignRight, status);
  StatusActivity->setObjectName(QStringLiteral("StatusActivity"));
  StatusActivity->setText(tr("Idle....."));
  StatusShown = new QLabel(status);
  StatusShown->setObjectName(QStringLiteral("StatusShown"));
  StatusShown->hide();
  // Widgets stand in the order they are added. The three with a stretch share the spare width 2 :
  // 1 : 2, while StatusLink and StatusShown take just what their text needs, and nothing while
  // hidden.
  status->addWidget(StatusOutputFolder, 2);
  status->addWidget(StatusBytes, 1);
  status->addWidget(StatusLink);
  status->addWidget(StatusShown);
  status->addWidget(StatusActivity, 2);
  window->setStatusBar(status);
}

}  // namespace cw::app
