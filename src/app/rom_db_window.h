#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

#include "core/catalogue/rom_db.h"

class QLabel;
class QLineEdit;
class QAction;
class QFrame;
class QTableView;

namespace cw::app {

class Dialogs;

// The database window's rows, formatted only when the view asks for them.
class RomDbModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // What a column sorts by: numbers for "Rom #" and "Size", the shown text otherwise.
  static constexpr int SortRole = Qt::UserRole;

  explicit RomDbModel(RomDbList& list, QObject* parent = nullptr);

  // Shows the entries matching the filter text (all of them for empty text).
  void SetFilter(const QString& text);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  RomDbList& list_;
};

// Lists the DS releases of the ADVANsCEne list and filters them as the user types. Each window
// loads its own copy of the list when it opens and frees it when it closes.
class RomDbWindow : public QWidget {
  Q_OBJECT

 public:
  // Loads the list: the override file in `programFolder`, else the list built into the program.
  // A list that cannot be read is reported through `dialogs`; the window then opens empty.
  RomDbWindow(const std::string& programFolder, Dialogs& dialogs, QWidget* parent = nullptr);
  // The same with `embeddedZ` standing in for the built-in list.
  RomDbWindow(const std::string& programFolder, std::string_view embeddedZ, Dialogs& dialogs,
              QWidget* parent = nullptr);

  void FilterChange(const QString& text);
  void FilterClearClick();

  QLineEdit* FilterEdit = nullptr;
  QAction* FilterClearButton = nullptr;
  QLabel* ListCaption = nullptr;
  QLabel* ListMissing = nullptr;  // where to put a list, for a build that carries none
  QTableView* RomDbView = nullptr;

 private:
  QFrame* BuildTopBar();
  QTableView* BuildView();
  // Widens the columns to their captions and the window to its columns, within the screen.
  void FitColumns();

  RomDbList list_;
  RomDbModel* model_ = nullptr;
  QString caption_;  // the loaded list's caption, shown without a filter
};

}  // namespace cw::app
