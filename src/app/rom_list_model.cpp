#include "app/rom_list_model.h"

#include <climits>

#include "app/text_convert.h"
#include "core/rom_session.h"

namespace cw::app {

RomListModel::RomListModel(const RomSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session), romCaption_(QStringLiteral("Rom File")) {}

void RomListModel::SetRowCount(std::size_t count) {
  // Always a reset: the filter can replace every row while keeping the count.
  beginResetModel();
  rows_ = count > std::size_t(INT_MAX) ? INT_MAX : int(count);
  endResetModel();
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
  return parent.isValid() ? 0 : 3;
}

QVariant RomListModel::data(const QModelIndex& index, int role) const {
  const auto row = std::size_t(index.row());
  // The shown list can be ahead of the row count while a scan is still adding entries.
  if (!index.isValid() || row >= session_.RomList().size()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return ToQt(session_.RowTexts(row)[std::size_t(index.column())]);
    case Qt::ToolTipRole: {
      const RomFile& e = session_.RomList()[row];
      return PathToQt(e.IsPacked ? e.PackedFile : e.FileFullPath);
    }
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
      return QStringLiteral("Type");
    case FileColumn:
      return romCaption_;
    case SizeColumn:
      return QStringLiteral("Size");
    default:
      return {};
  }
}

}  // namespace cw::app
