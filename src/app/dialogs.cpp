/*
 * Shows the program's modal questions with Qt's stock dialogs and passes web addresses to the
 * desktop. Each call blocks until the user has answered. A cancelled file or folder picker gives
 * nullopt, never an empty name, and the questions with a check box report it as ticked only
 * together with an accepting button.
 */
#include "app/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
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
  // Qt returns an empty string when the user cancels, which becomes nullopt below.
  const QString folder = QFileDialog::getExistingDirectory(parent, title, startFolder, options);
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

std::optional<QString> Dialogs::SaveFileName(QWidget* parent, const QString& title,
                                             const QString& filter, const QString& defaultSuffix,
                                             const QString& suggestedName) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter);
  // Qt appends this suffix when the typed name has none: with "txt", "log" becomes "log.txt".
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // With an empty suggestion the name field is left as Qt sets it.
  if (!suggestedName.isEmpty()) dialog.selectFile(suggestedName);
  // Both tests are needed before constFirst(), which must not be called on an empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> Dialogs::OpenFileName(QWidget* parent, const QString& title,
                                             const QString& filter) {
  const QString file = QFileDialog::getOpenFileName(parent, title, QString(), filter);
  if (file.isEmpty()) return std::nullopt;
  return file;
}

bool Dialogs::Ask(QWidget* parent, const QString& text, const QString& accept, bool& dontAskAgain) {
  // NoButton keeps Qt from adding buttons of its own; the accepting button and Cancel are added by
  // hand because the first has a caption of the caller's.
  QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                  QMessageBox::NoButton, parent);
  QPushButton* yes = box.addButton(accept, QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(yes);
  // Dialogs is no QObject and has no tr(), so the translation context is spelled out. The message
  // box takes ownership of the check box.
  auto* dontAsk = new QCheckBox(QCoreApplication::translate("cw::app::Dialogs", "Don't ask again"));
  box.setCheckBox(dontAsk);
  box.exec();
  // Comparing the button pointer also covers Esc and the window's close button, which Qt treats as
  // Cancel here.
  const bool accepted = box.clickedButton() == yes;
  // Only an accepted question can be silenced: a cancel never becomes the standing answer.
  dontAskAgain = accepted && dontAsk->isChecked();
  return accepted;
}

std::optional<int> Dialogs::AskChoice(QWidget* parent, const QString& text,
                                      const QStringList& accepts, bool& dontAskAgain) {
  QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                  QMessageBox::NoButton, parent);
  QList<QPushButton*> buttons;
  // The buttons are kept in the order of the captions, so a position in this list is also the
  // index to return.
  for (const QString& accept : accepts)
    buttons.append(box.addButton(accept, QMessageBox::AcceptRole));
  box.addButton(QMessageBox::Cancel);
  // An empty list of captions leaves only Cancel, and the result is then always nullopt.
  if (!buttons.isEmpty()) box.setDefaultButton(buttons.constFirst());
  auto* dontAsk = new QCheckBox(QCoreApplication::translate("cw::app::Dialogs", "Don't ask again"));
  box.setCheckBox(dontAsk);
  box.exec();
  // Cancel is not in the list and gives -1. With three captions, the second button gives 1.
  const qsizetype chosen = buttons.indexOf(box.clickedButton());
  // As with Ask: only an accepted question can be silenced.
  dontAskAgain = chosen >= 0 && dontAsk->isChecked();
  if (chosen < 0) return std::nullopt;
  return int(chosen);
}

bool Dialogs::AskWithOption(QWidget* parent, const QString& text, const QString& accept,
                            const QString& option, bool& optionTicked) {
  QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                  QMessageBox::NoButton, parent);
  QPushButton* yes = box.addButton(accept, QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(yes);
  auto* ticked = new QCheckBox(option);
  box.setCheckBox(ticked);
  box.exec();
  const bool accepted = box.clickedButton() == yes;
  // A box ticked before Cancel is reported as false, so the caller need not check the result
  // first.
  optionTicked = accepted && ticked->isChecked();
  return accepted;
}

void Dialogs::ShellOpen(const QString& address) {
  QDesktopServices::openUrl(QUrl(address));
}

Dialogs& Dialogs::Default() {
  // Built at the first call and shared by all later callers, so the reference stays valid until
  // the program exits.
  static Dialogs dialogs;
  return dialogs;
}

}  // namespace cw::app
