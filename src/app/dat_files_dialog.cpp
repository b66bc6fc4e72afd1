/*
 * Lets the user edit the list of DAT files and folders. The list widget's rows are the working
 * copy: they are filled from the settings when the dialog opens, and each change to them is
 * written back at once, so closing the dialog has nothing to save or undo. Both add buttons go
 * through Add, which reads a new path as a trial before it is listed.
 */
#include "app/dat_files_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs.h"
#include "app/main_window_ui.h"
#include "app/text_convert.h"
#include "app/window_state.h"
#include "archive/archive_manager.h"
#include "core/catalogue/rom_catalogue.h"
#include "core/run/verify_run.h"

namespace cw::app {

DatFilesDialog::DatFilesDialog(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("DatFilesDialog"));
  setWindowTitle(tr("DAT files"));
  // Closing deletes the dialog, so it must be created with new and not used after it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  AddCloseShortcuts(this);

  auto* note = new QLabel(tr("Verify and Restore match images against the built-in list and "
                             "these DAT files (Logiqx XML). A folder stands for every .dat, .xml "
                             "and .zip file in it; a .zip file for the .dat and .xml files "
                             "inside it."),
                          this);
  note->setWordWrap(true);
  List = new QListWidget(this);
  List->setObjectName(QStringLiteral("DatFilesList"));
  List->setAccessibleName(tr("DAT files and folders"));
  List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  List->addItems(Stored());

  AddFile = new QPushButton(tr("Add file…"), this);
  AddFolder = new QPushButton(tr("Add folder…"), this);
  Remove = new QPushButton(tr("Remove"), this);
  Remove->setShortcut(QKeySequence::Delete);
  auto* buttons = new QVBoxLayout();
  for (QPushButton* b : {AddFile, AddFolder, Remove}) {
    // Push buttons in a dialog are auto-default, so Enter could otherwise press one of these and
    // open a picker or remove rows.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);

  auto* row = new QHBoxLayout();
  row->addWidget(List, 1);
  row->addLayout(buttons);
  auto* column = new QVBoxLayout(this);
  column->addWidget(note);
  column->addLayout(row, 1);
  column->addWidget(close);
  resize(560, 300);

  connect(AddFile, &QPushButton::clicked, this, &DatFilesDialog::AddFileClick);
  connect(AddFolder, &QPushButton::clicked, this, &DatFilesDialog::AddFolderClick);
  connect(Remove, &QPushButton::clicked, this, &DatFilesDialog::RemoveClick);
  // The Close button has the reject role, so pressing it emits rejected, not accepted.
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString DatFilesDialog::DatFilesKey() {
  return QStringLiteral("DatFiles");
}

QStringList DatFilesDialog::Stored() {
  return WindowStateSettings()->value(DatFilesKey()).toStringList();
}

QStringList DatFilesDialog::Paths() const {
  QStringList paths;
  for (int i = 0; i < List->count(); ++i) paths.append(List->item(i)->text());
  return paths;
}

void DatFilesDialog::Add(const QString& path) {
  // Duplicates are found by exact text: "/dats" and "/dats/" count as two entries.
  if (path.isEmpty() || Paths().contains(path)) return;
  // Read now, so that a file that is no DAT is refused here and not at the next Verify.
  try {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The catalogue serves only this trial and is dropped afterwards; what counts is whether
    // AddDat throws.
    RomCatalogue probe;
    const std::unique_ptr<ArchiveHandler> archives = CreateArchiveHandler();
    probe.AddDat(PathFromQt(path), ZippedDatReader(*archives));
    QApplication::restoreOverrideCursor();
  } catch (const std::exception& e) {
    // Override cursors stack, so both ways out restore exactly once, here before the message box
    // opens so that it does not show the wait cursor.
    QApplication::restoreOverrideCursor();
    // The error text is appended after arg() has run, so a "%1" inside it is left alone.
    dialogs_.ShowMessage(
        this, tr("%1 was not added.").arg(path) + QStringLiteral("\n\n") + ToQt(e.what()));
    return;
  }
  List->addItem(path);
  Store();
}

void DatFilesDialog::AddFileClick() {
  if (const std::optional<QString> file = dialogs_.OpenFileName(
          this, tr("Add DAT file"), tr("DAT files (*.dat *.xml *.zip);;All files (*)"))) {
    Add(*file);
  }
}

void DatFilesDialog::AddFolderClick() {
  if (const std::optional<QString> folder =
          dialogs_.PickFolder(this, tr("Add folder of DAT files"), QString(), false)) {
    Add(*folder);
  }
}

void DatFilesDialog::RemoveClick() {
  const QList<QListWidgetItem*> chosen = List->selectedItems();
  if (chosen.isEmpty()) return;
  // Deleting an item also takes its row out of the widget. The loop runs over a separate list of
  // pointers, which the deletions do not change.
  for (QListWidgetItem* item : chosen) delete item;
  Store();
}

void DatFilesDialog::Store() const {
  // Writes the whole list each time, in row order; Stored reads it back under the same key.
  WindowStateSettings()->setValue(DatFilesKey(), Paths());
}

}  // namespace cw::app
