#include "app/rom_list_model.h"

#include <QFont>
#include <array>
#include <climits>
#include <string_view>
#include <utility>

#include "app/text_convert.h"
#include "core/entries/rom_outcome.h"
#include "core/run/rom_session.h"

namespace cw::app {
namespace {

int ClampedRows(std::size_t count) {
  return count > std::size_t(INT_MAX) ? INT_MAX : int(count);
}

}  // namespace

RomListModel::RomListModel(const RomSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session), romCaption_(tr("Rom File")) {}

void RomListModel::SetRowCount(std::size_t count) {
  // Always a reset: the filter can replace every row while keeping the count.
  beginResetModel();
  rows_ = ClampedRows(count);
  endResetModel();
}

void RomListModel::ShowNewRows() {
  const int listed = ClampedRows(session_.RomList().size());
  if (listed <= rows_) return;
  beginInsertRows({}, rows_, listed - 1);
  rows_ = listed;
  endInsertRows();
}

void RomListModel::RefreshRows() {
  if (rows_ == 0) return;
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
  const auto row = std::size_t(index.row());
  // The shown list can be ahead of the row count while a scan is still adding entries.
  if (!index.isValid() || row >= session_.RomList().size()) return {};
  const RomFile& e = session_.RomList()[row];
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return Text(row, column);
    case SortRole:
      // Sizes sort as numbers; a row without a new size sorts before every number.
      if (column == SizeColumn) return qlonglong(e.RomSize);
      if (column == NewSizeColumn) return qlonglong(e.Outcome.NewSize);
      if (column == SavingColumn) return qlonglong(e.Outcome.NewSize < 0 ? -1 : e.Outcome.Saving);
      return Text(row, column);
    case Qt::ToolTipRole:
      // The status cell tells the whole log line it came from.
      if (column == StatusColumn && !e.Outcome.LogLine.empty()) return ToQt(e.Outcome.LogLine);
      return PathToQt(e.IsPacked ? e.PackedFile : e.FileFullPath);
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

QString RomListModel::Text(std::size_t row, int column) const {
  if (column < TitleColumn) return ToQt(session_.RowTexts(row)[std::size_t(column)]);
  const std::array<std::string, 4> outcome = OutcomeTexts(session_.RomList()[row]);
  if (column == StatusColumn) return StatusText(outcome[3]);
  return ToQt(outcome[std::size_t(column - TitleColumn)]);
}

QString RomListModel::StatusText(const std::string& status) {
  // The statuses in the user's language; reasons stay as the core wrote them.
  static const std::array<std::pair<const char*, const char*>, 14> kStatuses = {{
      {"Would trim", QT_TR_NOOP("Would trim")},
      {"Trimmed", QT_TR_NOOP("Trimmed")},
      {"Already trimmed", QT_TR_NOOP("Already trimmed")},
      {"Verified", QT_TR_NOOP("Verified")},
      {"Verified (trimmed)", QT_TR_NOOP("Verified (trimmed)")},
      {"Verified (listed)", QT_TR_NOOP("Verified (listed)")},
      {"Verified (trimmed, listed)", QT_TR_NOOP("Verified (trimmed, listed)")},
      {"Mismatch", QT_TR_NOOP("Mismatch")},
      {"Mismatch (listed)", QT_TR_NOOP("Mismatch (listed)")},
      {"Unknown", QT_TR_NOOP("Unknown")},
      {"Unknown (listed)", QT_TR_NOOP("Unknown (listed)")},
      {"Restored", QT_TR_NOOP("Restored")},
      {"Skipped: ", QT_TR_NOOP("Skipped: %1")},
      {"Error: ", QT_TR_NOOP("Error: %1")},
  }};
  for (const auto& [english, source] : kStatuses) {
    const std::string_view prefix = english;
    if (prefix.back() == ' ') {
      if (status.compare(0, prefix.size(), prefix) == 0) {
        return tr(source).arg(ToQt(status.substr(prefix.size())));
      }
    } else if (status == prefix) {
      return tr(source);
    }
  }
  return ToQt(status);
}

QVariant RomListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (section) {
    case TypeColumn:
      return tr("Type");
    case FileColumn:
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
  setDynamicSortFilter(false);
}

bool RomListProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const QVariant a = left.data(RomListModel::SortRole);
  const QVariant b = right.data(RomListModel::SortRole);
  if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
    return a.toLongLong() < b.toLongLong();
  }
  return QSortFilterProxyModel::lessThan(left, right);
}

}  // namespace cw::app
