#pragma once

#include <QDialog>
#include <QStringList>

class QTextBrowser;
class QUrl;

namespace cw::app {

class Dialogs;

// The program's web address, where the ROM list comes from and how to replace it, and the
// libraries the program is built with. Web addresses in the text are links that open in the
// browser.
class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  AboutWindow(Dialogs& dialogs, QWidget* parent = nullptr);

  // The text's lines; `homePage` is the program's web address.
  static QStringList Lines(const QString& homePage);

  void RichEditURL1URLClick(const QUrl& url);

  QTextBrowser* RichEditURL1 = nullptr;

 private:
  Dialogs& dialogs_;
};

}  // namespace cw::app
