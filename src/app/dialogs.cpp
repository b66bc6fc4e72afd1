#include "app/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace cw::app {

void Dialogs::ShowMessage(QWidget* parent, const QString& text) {
  // A message box shows its text up to the first NUL character.
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                  nul < 0 ? text : text.left(nul), QMessageBox::Ok, parent);
  box.exec();
}

std::optional<QString> Dialogs::PickFolder(QWidget* parent, const QString& title,
                                           const QString& startFolder, bool allowNewFolder) {
  QFileDialog::Options options = QFileDialog::ShowDirsOnly;
  // A read-only dialog offers no button that makes a new folder.
  if (!allowNewFolder) options |= QFileDialog::ReadOnly;
  const QString folder = QFileDialog::getExistingDirectory(parent, title, startFolder, options);
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

std::optional<QString> Dialogs::SaveFileName(QWidget* parent, const QString& title,
                                             const QString& filter, const QString& defaultSuffix) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void Dialogs::ShellOpen(const QString& address) {
  QDesktopServices::openUrl(QUrl(address));
}

Dialogs& Dialogs::Default() {
  static Dialogs dialogs;
  return dialogs;
}

}  // namespace cw::app
