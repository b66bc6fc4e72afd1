#include "app/rom_list_model.h"

#include <climits>

#include "app/text_convert.h"
#include "core/rom_session.h"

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
  switch (role) {
    case Qt::DisplayRole:
      return ToQt(session_.RowTexts(row)[std::size_t(index.column())]);
    case SortRole:
      if (index.column() == SizeColumn) return qlonglong(e.RomSize);
      return ToQt(session_.RowTexts(row)[std::size_t(index.column())]);
    case Qt::ToolTipRole:
      return PathToQt(e.IsPacked ? e.PackedFile : e.FileFullPath);
    case Qt::TextAlignmentRole:
      if (index.column() == SizeColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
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
