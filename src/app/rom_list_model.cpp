/*
 * Presents a session's shown roms as table rows and sorts them through a proxy. The model keeps no
 * row data, only the count rows_ that views have been told about, and looks up the rest in the
 * session by row number. Code that changes the session's list must therefore tell the model:
 * SetRowCount when the list is replaced, ShowNewRows when it has grown, RefreshRows when outcomes
 * have changed. The proxy gets its sort keys from the same data method under SortRole, so sizes
 * compare as numbers and other columns as their shown text.
 */
#include "app/rom_list_model.h"

#include <QFont>
#include <array>
#include <climits>

#include "app/text_convert.h"
#include "core/base/text_util.h"
#include "core/entries/rom_outcome.h"
#include "core/run/rom_session.h"

namespace cw::app {
namespace {

// Qt counts rows in int, so a larger count is cut to INT_MAX: 3,000,000,000 entries would show as
// 2,147,483,647 rows instead of a wrapped, possibly negative number.
int ClampedRows(std::size_t count) {
  return count > std::size_t(INT_MAX) ? INT_MAX : int(count);
}

}  // namespace

// Keeps a reference to the session, which therefore has to outlive the model. The count starts at
// 0, so rows the session already has stay out of view until SetRowCount or ShowNewRows is called.
RomListModel::RomListModel(const RomSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session), romCaption_(tr("Rom File")) {}

void RomListModel::SetRowCount(std::size_t count) {
  // Always a reset: the filter can replace every row while keeping the count.
  beginResetModel();
  rows_ = ClampedRows(count);
  endResetModel();
}

void RomListModel::ShowNewRows() {
  const int listed = ClampedRows(session_.ShownCount());
  // Handles growth only. A list that has shrunk or been replaced needs SetRowCount, since
  // inserting rows cannot describe that.
  if (listed <= rows_) return;
  // The last row is inclusive: going from 10 rows to 13 announces rows 10 to 12. rows_ may change
  // only between the begin and end calls, or views and proxy would disagree with the model.
  beginInsertRows({}, rows_, listed - 1);
  rows_ = listed;
  endInsertRows();
}

void RomListModel::RefreshRows() {
  // Without rows, index(0, 0) would be invalid, and so would the range sent below.
  if (rows_ == 0) return;
  // No roles are named, which means all of them, so the bold font of the working row and the
  // tooltips are refreshed with the texts.
  emit dataChanged(index(0, 0), index(rows_ - 1, ColumnCount - 1));
}

void RomListModel::SetRomColumnCaption(const QString& caption) {
  if (caption == romCaption_) return;
  romCaption_ = caption;
  emit headerDataChanged(Qt::Horizontal, FileColumn, FileColumn);
}

int RomListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int RomListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant RomListModel::data(const QModelIndex& index, int role) const {
  // An invalid index has row -1, which becomes a huge number here; the check below turns it away
  // before the row is used.
  const auto row = std::size_t(index.row());
  // The shown list can be ahead of the row count while a scan is still adding entries.
  if (!index.isValid() || row >= session_.ShownCount()) return {};
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return Text(row, column);
    case SortRole:
      // Sizes sort as numbers; a row without a new size sorts before every number.
      if (column == SizeColumn) return qlonglong(session_.ShownSize(row));
      if (column == NewSizeColumn) return qlonglong(session_.ShownOutcome(row).NewSize);
      if (column == SavingColumn) {
        const RomOutcome& o = session_.ShownOutcome(row);
        // A row without a new size gets -1 whatever its Saving holds, so it sorts apart from a
        // processed row that saved 0 bytes.
        return qlonglong(o.NewSize < 0 ? -1 : o.Saving);
      }
      return Text(row, column);
    case Qt::ToolTipRole:
      // The status cell tells the whole log line it came from.
      if (column == StatusColumn) {
        const std::string line = OutcomeLogLine(session_.ShownOutcome(row));
        // Log text can carry control characters, for instance from a file name; they are escaped
        // before they reach the tooltip.
        if (!line.empty()) return ToQt(EscapeControlChars(line));
      }
      // Serves the other columns, and also a status whose outcome has no log line.
      return PathToQt(session_.ShownFile(row));
    case Qt::TextAlignmentRole:
      if (column == SizeColumn || column == NewSizeColumn || column == SavingColumn) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
      }
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
      // The row a run works on now stands out.
      if (session_.WorkingRow() == row) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    default:
      return {};
  }
}

// Draws on three sources by column: the session's row texts before the Title column, StatusText
// for the translated status, and the outcome texts for those in between. Row and column must be in
// range, as data has checked the row and the column indexes an array directly.
QString RomListModel::Text(std::size_t row, int column) const {
  if (column < TitleColumn) return ToQt(session_.RowTexts(row)[std::size_t(column)]);
  const RomOutcome& outcome = session_.ShownOutcome(row);
  if (column == StatusColumn) return StatusText(outcome);
  // The outcome texts start at the Title column, so the index is shifted: with TitleColumn 3,
  // Title reads entry 0, New size (4) entry 1 and Saving (5) entry 2.
  return ToQt(OutcomeTexts(session_.ShownTitle(row), outcome)[std::size_t(column - TitleColumn)]);
}

// Each text is a literal inside tr() so that the translation tools can collect it. A reason
// without a case here gives an empty string, and StatusText then shows nothing after its colon.
QString RomListModel::ReasonText(OutcomeReason reason) {
  switch (reason) {
    case OutcomeReason::DsiRom:
      return tr("DSi rom, skipping trimming");
    case OutcomeReason::Card12:
      return tr("Card1/2, skipping trimming");
    case OutcomeReason::OutputExists:
      return tr("Result exists in the output folder");
    case OutcomeReason::ResultReplacesSource:
      return tr("Result would replace a source image, not written");
    case OutcomeReason::LinkNotTrimmed:
      return tr("Link, not trimmed in place");
    case OutcomeReason::LinkNotRestored:
      return tr("Link, not restored in place");
    case OutcomeReason::UnpackTargetExists:
      return tr("File exists, not unpacked");
    case OutcomeReason::InUse:
      return tr("In use by another run");
    case OutcomeReason::SameResultName:
      return tr("Same result name as another image, not written");
    case OutcomeReason::NotKnownDump:
      return tr("Not a known dump, not restored");
    case OutcomeReason::AlreadyFullSize:
      return tr("Already full size");
    case OutcomeReason::ArchiveMissing:
    case OutcomeReason::FileMissing:
      return tr("File doesn't exist");
    case OutcomeReason::FolderMissing:
      return tr("Folder doesn't exist");
    case OutcomeReason::UnsafeName:
      return tr("Unsafe name in archive, not unpacked");
    case OutcomeReason::UnpackFailed:
      return tr("Unpack failed");
    case OutcomeReason::DamagedEntry:
      return tr("Damaged entry in archive, not unpacked");
    case OutcomeReason::IncorrectFile:
      return tr("Incorrect File");
    case OutcomeReason::SizeMismatch:
      return tr("File size mismatch or previously overtrimmed");
    case OutcomeReason::DamagedHeader:
      return tr("Damaged header");
    case OutcomeReason::PreviousTrimWrong:
      return tr("Previous trimming was wrong. Untrimmed source rom needed");
    case OutcomeReason::UnsupportedFormat:
      return tr("Rom format unsupported or corrupted");
    case OutcomeReason::TooLargeForGba:
      return tr("File too large for a GBA rom");
    case OutcomeReason::CannotAccess:
      return tr("Cannot access file");
    case OutcomeReason::CannotTrim:
      return tr("Cannot trim file");
    case OutcomeReason::CopyFailed:
      return tr("Copy failed");
    case OutcomeReason::BackupFailed:
      return tr("Backup failed");
    case OutcomeReason::NotOnlyPadding:
      return tr("Not only padding after the trim point, not trimmed");
    case OutcomeReason::CannotTellFullSize:
      return tr("Cannot tell the full size");
    case OutcomeReason::CannotRestore:
      return tr("Cannot restore file");
    case OutcomeReason::CrcMismatchAfterRestore:
      return tr("CRC mismatch after restoring, nothing changed");
    case OutcomeReason::CannotRead:
      return tr("Cannot read");
    default:
      return {};
  }
}

// The reason is used only for skipped and failed outcomes, and Listed changes only the four verify
// results. A kind of None gives an empty cell.
QString RomListModel::StatusText(const RomOutcome& outcome) {
  const bool listed = outcome.Listed;
  switch (outcome.Kind) {
    case OutcomeKind::None:
      return {};
    case OutcomeKind::WouldTrim:
      return tr("Would trim");
    case OutcomeKind::Trimmed:
      return tr("Trimmed");
    case OutcomeKind::AlreadyTrimmed:
      return tr("Already trimmed");
    case OutcomeKind::Skipped:
      return tr("Skipped: %1").arg(ReasonText(outcome.Reason));
    case OutcomeKind::Error:
      return tr("Error: %1").arg(ReasonText(outcome.Reason));
    case OutcomeKind::Stopped:
      return tr("Stopped");
    case OutcomeKind::Verified:
      return listed ? tr("Verified (listed)") : tr("Verified");
    case OutcomeKind::VerifiedTrimmed:
      return listed ? tr("Verified (trimmed, listed)") : tr("Verified (trimmed)");
    case OutcomeKind::Mismatch:
      return listed ? tr("Mismatch (listed)") : tr("Mismatch");
    case OutcomeKind::Unknown:
      return listed ? tr("Unknown (listed)") : tr("Unknown");
    case OutcomeKind::WouldRestore:
      return tr("Would restore");
    case OutcomeKind::Restored:
      return tr("Restored");
  }
  // Reached only by a value with no case above. The switch has no default, so compilers that check
  // enum switches can warn about a kind added without a text.
  return {};
}

QVariant RomListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (section) {
    case TypeColumn:
      return tr("Type");
    case FileColumn:
      // The one caption that can change at run time; SetRomColumnCaption replaces it and tells the
      // view to redraw this header.
      return romCaption_;
    case SizeColumn:
      return tr("Size");
    case TitleColumn:
      return tr("Title");
    case NewSizeColumn:
      return tr("New size");
    case SavingColumn:
      return tr("Saving");
    case StatusColumn:
      return tr("Status");
    default:
      return {};
  }
}

RomListProxy::RomListProxy(QObject* parent) : QSortFilterProxyModel(parent) {
  setSortRole(RomListModel::SortRole);
  setSortCaseSensitivity(Qt::CaseInsensitive);
  setSortLocaleAware(true);
  // This is on by default in Qt, and the dataChanged signal from RefreshRows would then re-sort
  // rows in the middle of a run. With it off, changed values take their new place only at the next
  // explicit sort.
  setDynamicSortFilter(false);
}

// Two integer keys are compared in full 64 bits, so 900 comes before 1200, which as text would be
// the other way round. All other keys go to the base class, which applies the case and locale
// settings made in the constructor.
bool RomListProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const QVariant a = left.data(RomListModel::SortRole);
  const QVariant b = right.data(RomListModel::SortRole);
  if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
    return a.toLongLong() < b.toLongLong();
  }
  return QSortFilterProxyModel::lessThan(left, right);
}

}  // namespace cw::app
