#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstddef>

namespace cw {
class RomSession;
}

namespace cw::app {

// The list view's rows, read from the session's shown list as the view asks for them: nothing
// is copied or formatted for rows that are not on screen. The row count changes only when the
// session says so (SetRowCount), as a virtual list's item count does.
class RomListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { TypeColumn = 0, FileColumn = 1, SizeColumn = 2 };

  explicit RomListModel(const RomSession& session, QObject* parent = nullptr);

  void SetRowCount(std::size_t count);
  void SetRomColumnCaption(const QString& caption);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const RomSession& session_;
  int rows_ = 0;
  QString romCaption_;
};

}  // namespace cw::app
