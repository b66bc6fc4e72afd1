#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace cw::app {

// The modal questions the windows ask (message boxes, the folder picker, the save dialog) and the
// hand-over of web addresses to the browser. The windows go through this class so that tests can
// answer them without a blocking dialog or a browser.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual void ShowMessage(QWidget* parent, const QString& text);
  // The chosen folder (without a trailing delimiter, except for the root), or nothing when the
  // user cancels. The picker opens at `startFolder`.
  virtual std::optional<QString> PickFolder(QWidget* parent, const QString& title,
                                            const QString& startFolder, bool allowNewFolder);
  // The file name to save to, or nothing when the user cancels. The dialog offers
  // `suggestedName` to start with. An existing file is replaced without asking.
  virtual std::optional<QString> SaveFileName(QWidget* parent, const QString& title,
                                              const QString& filter, const QString& defaultSuffix,
                                              const QString& suggestedName);

  // The file to open, or nothing when the user cancels.
  virtual std::optional<QString> OpenFileName(QWidget* parent, const QString& title,
                                              const QString& filter);

  // A question with an accepting button captioned `accept` and Cancel, and a "Don't ask again"
  // box whose state lands in `dontAskAgain`. True when the user accepts.
  virtual bool Ask(QWidget* parent, const QString& text, const QString& accept, bool& dontAskAgain);

  // A question with one accepting button per caption of `accepts` (the first the default), Cancel
  // and a "Don't ask again" box whose state lands in `dontAskAgain`. The index of the button
  // chosen, or nothing when the user cancels.
  virtual std::optional<int> AskChoice(QWidget* parent, const QString& text,
                                       const QStringList& accepts, bool& dontAskAgain);

  // A question with an accepting button captioned `accept`, Cancel, and a check box captioned
  // `option` that starts unticked; its state lands in `optionTicked` (false on Cancel). True
  // when the user accepts.
  virtual bool AskWithOption(QWidget* parent, const QString& text, const QString& accept,
                             const QString& option, bool& optionTicked);

  // Opens a web address with the desktop's default action; whether that works is not reported.
  virtual void ShellOpen(const QString& address);

  // The instance the windows use unless told otherwise.
  static Dialogs& Default();
};

}  // namespace cw::app
