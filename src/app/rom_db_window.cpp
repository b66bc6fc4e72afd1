/*
 * Loads a rom list into a window of its own, shows it in a sortable table and narrows it as the
 * user types. The constructor builds the widgets first, then loads the database, moves its entries
 * into list_ and stacks the model and a sorting proxy on it; the filter signals are connected
 * last. Typed text goes through FilterChange to the model, which refilters the window's list_ in
 * place. The model holds only a reference to that list, so a model row is a position in the
 * filtered list and not in the whole one.
 */
#include "app/rom_db_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dialogs.h"
#include "app/icons.h"
#include "app/main_window_ui.h"
#include "app/text_convert.h"
#include "core/platform/data_folders.h"

namespace cw::app {
namespace {

// The column captions for translators; the table in the core is what the window shows.
[[maybe_unused]] constexpr const char* kColumnCaptions[] = {
    QT_TRANSLATE_NOOP("cw::app::RomDbModel", "Rom #"),
    QT_TRANSLATE_NOOP("cw::app::RomDbModel", "Title"),
    QT_TRANSLATE_NOOP("cw::app::RomDbModel", "Size"),
    QT_TRANSLATE_NOOP("cw::app::RomDbModel", "Publisher"),
    QT_TRANSLATE_NOOP("cw::app::RomDbModel", "Genre"),
    QT_TRANSLATE_NOOP("cw::app::RomDbModel", "Wifi"),
    QT_TRANSLATE_NOOP("cw::app::RomDbModel", "Date"),
    QT_TRANSLATE_NOOP("cw::app::RomDbModel", "Region"),
    QT_TRANSLATE_NOOP("cw::app::RomDbModel", "Languages")};

// The context and the title must match an entry of the table above exactly; otherwise the lookup
// finds no translation and the title comes back as it stands in the core.
QString ColumnCaption(std::size_t column) {
  return QCoreApplication::translate("cw::app::RomDbModel", kRomDbColumns[column].title);
}

}  // namespace

// ---- model -----------------------------------------------------------------------------------

RomDbModel::RomDbModel(RomDbList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

// A new filter can change any number of rows at once, so the change is announced as a full reset.
// The list must change between the two calls: the proxy and the view drop their old indexes at the
// first and read the new row count after the second.
void RomDbModel::SetFilter(const QString& text) {
  beginResetModel();
  list_.SetFilter(FromQt(text));
  endResetModel();
}

// The table is flat: only the invisible root has rows, so a valid parent, which is a cell, has
// none.
int RomDbModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(list_.RowCount());
}

int RomDbModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(kRomDbColumns.size());
}

QVariant RomDbModel::data(const QModelIndex& index, int role) const {
  // The row is checked against the filtered count, so an index kept from a wider filter gives an
  // empty value instead of reading past the list.
  if (!index.isValid() || std::size_t(index.row()) >= list_.RowCount()) return {};
  const auto row = std::size_t(index.row());
  if (role == SortRole) {
    // Numbers sort as numbers; every other column by its shown text.
    if (index.column() == 0) return qlonglong(list_.Row(row).ImageNumber);
    // As text, 1024 would sort before 512 because "1" comes before "5"; as integers the proxy puts
    // 512 first.
    if (index.column() == 2) return qlonglong(list_.Row(row).RomSize);
    // With the role rewritten, a text column takes the display path below, so its sort key cannot
    // differ from what the cell shows.
    role = Qt::DisplayRole;
  }
  if (role != Qt::DisplayRole) return {};
  return ToQt(list_.RowTexts(row)[std::size_t(index.column())]);
}

QVariant RomDbModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The row header and decoration roles get nothing, and the section is checked for a negative
  // value before the cast, which would turn -1 into a huge index.
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
      std::size_t(section) >= kRomDbColumns.size()) {
    return {};
  }
  return ColumnCaption(std::size_t(section));
}

// ---- window ----------------------------------------------------------------------------------

RomDbWindow::RomDbWindow(const std::string& programFolder, Dialogs& dialogs, QWidget* parent)
    : RomDbWindow(programFolder, EmbeddedRomListZ(), dialogs, parent) {}

// The delegating constructor passes the built-in list here. Widgets come before the data because
// the loading part fills the view, the caption label and the notice that they create.
RomDbWindow::RomDbWindow(const std::string& programFolder, std::string_view embeddedZ,
                         Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("RomDbWindow"));
  // Closing deletes the window, so it has to be created with new, and pointers to it dangle after
  // the close.
  setAttribute(Qt::WA_DeleteOnClose);
  // Stands in until the loaded list brings its own caption further down.
  setWindowTitle(QString::fromLatin1(kRomsDbDesignCaption));
  AddCloseShortcuts(this);
  resize(786, 425);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(BuildTopBar());
  ListMissing = new QLabel(this);
  ListMissing->setObjectName(QStringLiteral("ListMissing"));
  ListMissing->setWordWrap(true);
  ListMissing->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ListMissing->setContentsMargins(8, 8, 8, 8);
  ListMissing->hide();
  column->addWidget(ListMissing);
  column->addWidget(BuildView(), 1);

  // A list the user saved in their data folder serves too: the program's folder may be /usr/bin.
  const std::vector<std::string> folders = DataSearchFolders(programFolder);
  RomDatabase db = LoadRomDatabase(folders, embeddedZ);
  // Only the entries are moved out; caption, label and error are still read from db below. The
  // list is filled before the model is made, since the model would not notice a later replacement
  // without a reset.
  list_ = RomDbList(std::move(db.entries));
  model_ = new RomDbModel(list_, this);
  auto* sorted = new QSortFilterProxyModel(this);
  sorted->setSourceModel(model_);
  sorted->setSortRole(RomDbModel::SortRole);
  sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
  sorted->setSortLocaleAware(true);
  RomDbView->setModel(sorted);
  // List order until a header is clicked.
  RomDbView->setSortingEnabled(true);
  // Enabling sorting sorts at once by the header's current column, so the indicator is cleared
  // after it and not before. Column -1 makes the proxy return to the source order.
  RomDbView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  FitColumns();
  caption_ = ToQt(db.caption);
  setWindowTitle(caption_);
  ListCaption->setText(ToQt(db.label));
  if (db.noListAvailable) {
    ListMissing->setText(ToQt(RomListMissingText(folders)));
    ListMissing->show();
  }

  // Connected only once model_ exists, because FilterChange uses it without a null check.
  connect(FilterEdit, &QLineEdit::textChanged, this, &RomDbWindow::FilterChange);
  connect(FilterClearButton, &QAction::triggered, this, &RomDbWindow::FilterClearClick);
  // Reported last, when the window is fully set up, and over the parent, since this window has not
  // been shown yet.
  if (!db.error.empty()) dialogs.ShowMessage(parent, ToQt(db.error));
}

QFrame* RomDbWindow::BuildTopBar() {
  auto* top = new QFrame(this);
  top->setObjectName(QStringLiteral("TopBar"));
  auto* bar = new QHBoxLayout(top);
  bar->setContentsMargins(4, 3, 4, 3);
  bar->setSpacing(8);
  FilterEdit = new QLineEdit(top);
  FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
  FilterEdit->setPlaceholderText(tr("Filter by title/publisher/genre"));
  FilterEdit->setAccessibleName(tr("Filter"));
  FilterClearButton = FilterEdit->addAction(GlyphIcon("cross-button"), QLineEdit::TrailingPosition);
  // Wide enough for the hint beside the cross button in the font in use.
  FilterEdit->setFixedWidth(
      std::max(169, FilterEdit->fontMetrics().horizontalAdvance(FilterEdit->placeholderText()) +
                        FilterEdit->style()->pixelMetric(QStyle::PM_SmallIconSize) + 24));
  FilterClearButton->setObjectName(QStringLiteral("FilterClearButton"));
  ListCaption = new QLabel(QString::fromLatin1(kRomListLabelDesignCaption), top);
  ListCaption->setObjectName(QStringLiteral("ListCaption"));
  bar->addWidget(FilterEdit);
  bar->addWidget(ListCaption, 1);
  return top;
}

QTableView* RomDbWindow::BuildView() {
  RomDbView = new QTableView(this);
  RomDbView->setObjectName(QStringLiteral("RomDbView"));
  RomDbView->setShowGrid(true);
  RomDbView->setSelectionBehavior(QAbstractItemView::SelectRows);
  RomDbView->setSelectionMode(QAbstractItemView::SingleSelection);
  RomDbView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  RomDbView->setFrameShape(QFrame::NoFrame);
  RomDbView->setWordWrap(false);
  RomDbView->setCornerButtonEnabled(false);
  RomDbView->verticalHeader()->hide();
  // Fixed row heights let the view place any row without measuring the ones above it.
  RomDbView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The height follows the font: a font 17 pixels high gives rows of 23.
  RomDbView->verticalHeader()->setDefaultSectionSize(RomDbView->fontMetrics().height() + 6);
  RomDbView->horizontalHeader()->setHighlightSections(false);
  RomDbView->setAccessibleName(tr("Rom list"));
  return RomDbView;
}

// Expects the model to be set already, because the header has no sections to resize before that.
// It can widen the window but keeps its height.
void RomDbWindow::FitColumns() {
  QHeaderView* header = RomDbView->horizontalHeader();
  int columns = 0;
  for (std::size_t i = 0; i < kRomDbColumns.size(); ++i) {
    // Never narrower than the column's own caption in the font in use.
    const int caption = header->fontMetrics().horizontalAdvance(ColumnCaption(i)) + 32;
    // For example, a width of 60 with a caption 40 pixels wide gives max(60, 40 + 32) = 72.
    header->resizeSection(int(i), std::max(kRomDbColumns[i].width, caption));
    // The size is read back because the header holds a section within its own minimum and maximum,
    // so it may differ from the one asked for.
    columns += header->sectionSize(int(i));
  }
  // Every column in view, the scroll bar beside them, as far as the screen allows.
  int wanted = std::max(width(), columns + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
  if (const QScreen* screen = this->screen()) {
    // At most nine tenths of the usable width: with 1000 pixels available, columns that need 1100
    // get a window of 900 and scroll sideways.
    wanted = std::min(wanted, screen->availableGeometry().width() * 9 / 10);
  }
  // The screen limit stops growth but does not shrink the window: on a screen 800 wide the limit
  // is 720, yet a window of 786 stays at 786.
  resize(std::max(width(), wanted), height());
}

void RomDbWindow::FilterChange(const QString& text) {
  // The model refilters list_ first, because the caption below reads the new row count from it.
  // All() still holds the whole list, so 12 matches among 300 entries read as 12 of 300.
  model_->SetFilter(text);
  // The caption counts what the filter leaves.
  setWindowTitle(text.isEmpty()
                     ? caption_
                     : tr("RomsDB: %1 of %2 roms.").arg(list_.RowCount()).arg(list_.All().size()));
}

void RomDbWindow::FilterClearClick() {
  // Clearing a non-empty field emits textChanged, which runs FilterChange with empty text and so
  // brings back all rows and the list's caption. An empty field emits nothing.
  FilterEdit->clear();
}

}  // namespace cw::app
