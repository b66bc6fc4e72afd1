#pragma once

#include <QDialog>
#include <QStringList>

class QPoint;
class QTextBrowser;

namespace cw::app {

class Dialogs;

// The program's version, licence and web address, where the ROM list comes from and how to
// replace it, and the libraries the program is built with. Web addresses in the text are links that
// open in the browser.
class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  AboutWindow(Dialogs& dialogs, QWidget* parent = nullptr);

  // The text's lines: the version and the licence; `homePage`, the program's web address (left
  // out when empty); `dataFolders`, the folders where the ROM list and DAT files are looked up,
  // in order, among them `programFolder`; the libraries the program is built with.
  static QStringList Lines(const QString& homePage, const QStringList& dataFolders,
                           const QString& programFolder);

  // A press on a link: the link's text, exactly as shown.
  void LinkClick(const QString& url);

  QTextBrowser* AboutText = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Selects the whole link under the point.
  void SelectLinkAt(const QPoint& at);

  Dialogs& dialogs_;
};

}  // namespace cw::app
