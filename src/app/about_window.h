#pragma once

#include <QDialog>
#include <QStringList>

class QPoint;
class QTextBrowser;

namespace cw::app {

class Dialogs;

// The program's web address, where the ROM list comes from and how to replace it, and the
// libraries the program is built with. Web addresses in the text are links that open in the
// browser.
class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  AboutWindow(Dialogs& dialogs, QWidget* parent = nullptr);

  // The text's lines; `homePage` is the program's web address, `dataFolders` the folders where
  // the ROM list and DAT files are looked up (beside the program, then the user's data folder).
  static QStringList Lines(const QString& homePage, const QStringList& dataFolders);

  // A press on a link: the link's text, exactly as shown.
  void RichEditURL1URLClick(const QString& url);

  QTextBrowser* RichEditURL1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Selects the whole link under the point.
  void SelectLinkAt(const QPoint& at);

  Dialogs& dialogs_;
};

}  // namespace cw::app
