#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace cw::app {

class Dialogs;

// The DAT files and folders that Verify and Restore match images against, besides the built-in
// list. The choice is kept between runs (WindowStateSettings, key DatFilesKey()).
class DatFilesDialog : public QDialog {
  Q_OBJECT

 public:
  DatFilesDialog(Dialogs& dialogs, QWidget* parent = nullptr);

  // The files and folders chosen, as kept between runs.
  static QStringList Stored();
  static QString DatFilesKey();

  void AddFileClick();
  void AddFolderClick();
  void RemoveClick();
  QStringList Paths() const;

  QListWidget* List = nullptr;
  QPushButton* AddFile = nullptr;
  QPushButton* AddFolder = nullptr;
  QPushButton* Remove = nullptr;

 private:
  void Add(const QString& path);
  void Store() const;

  Dialogs& dialogs_;
};

}  // namespace cw::app
