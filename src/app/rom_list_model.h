#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>
#include <cstddef>
#include <string>

#include "core/entries/rom_outcome.h"

namespace cw {
class RomSession;
}

namespace cw::app {

// The list view's rows, read from the session's shown list as the view asks for them: nothing
// is copied or formatted for rows that are not on screen. The row count follows the session
// (SetRowCount), and rows a running scan has added show with ShowNewRows.
class RomListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    TypeColumn = 0,
    FileColumn,
    SizeColumn,
    TitleColumn,
    NewSizeColumn,
    SavingColumn,
    StatusColumn,
    ColumnCount
  };
  // What a column sorts by: numbers for sizes, the shown text otherwise.
  static constexpr int SortRole = Qt::UserRole;

  explicit RomListModel(const RomSession& session, QObject* parent = nullptr);

  void SetRowCount(std::size_t count);
  // Adds the rows the session has listed since the last count (a scan in progress).
  void ShowNewRows();
  // The shown rows' texts may have changed (a run filled in its outcomes).
  void RefreshRows();
  void SetRomColumnCaption(const QString& caption);
  // The Status column: the outcome's kind, and its reason where it has one, in the user's
  // language.
  static QString StatusText(const RomOutcome& outcome);
  static QString ReasonText(OutcomeReason reason);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QString Text(std::size_t row, int column) const;

  const RomSession& session_;
  int rows_ = 0;
  QString romCaption_;
};

// The sorted view of the list. It sorts only when asked (a click on a header, a new row count),
// so a run that refreshes its rows does not move them under the user's eyes.
class RomListProxy : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit RomListProxy(QObject* parent = nullptr);

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

}  // namespace cw::app
