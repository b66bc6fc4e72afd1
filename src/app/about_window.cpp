#include "app/about_window.h"

#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "app/build_settings.h"
#include "app/dialogs.h"

namespace cw::app {
namespace {

// The text with every web address made a link, as the text box would detect them.
QString WithLinks(const QStringList& lines) {
  static const QRegularExpression address(QStringLiteral(R"(https?://[^\s<>"]+)"));
  QString html = QStringLiteral("<p style=\"white-space: pre-wrap; margin: 0\">");
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) html += QStringLiteral("<br>");
    const QString& line = lines[i];
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = address.globalMatch(line);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      html += line.mid(done, m.capturedStart() - done).toHtmlEscaped();
      const QString url = m.captured().toHtmlEscaped();
      html += QStringLiteral("<a href=\"%1\">%1</a>").arg(url);
      done = m.capturedEnd();
    }
    html += line.mid(done).toHtmlEscaped();
  }
  return html + QStringLiteral("</p>");
}

}  // namespace

QStringList AboutWindow::Lines(const QString& homePage) {
  return {
      QStringLiteral("Website: ") + homePage,
      QString(),
      QStringLiteral("Roms DB made by ADVANsCEne. To provide your own updated list, place "
                     "ADVANsCEne_NDScrc.xml "),
      QStringLiteral("in the app folder."),
      QString(),
      QStringLiteral("Cartwhittler is built with these libraries and data, with thanks:"),
      QString(),
      QStringLiteral("Qt 6 - the windows, menus and the update check: https://www.qt.io/"),
      QStringLiteral("libarchive - RAR and 7z archives: https://www.libarchive.org/"),
      QStringLiteral("zlib - ZIP entries and the built-in ROM list: https://zlib.net/"),
      QStringLiteral("ADVANsCEne - the Nintendo DS release list (ADVANsCEne_NDScrc.xml)"),
  };
}

AboutWindow::AboutWindow(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs) {
  setObjectName(QStringLiteral("AboutWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("About Cartwhittler v3"));
  setFixedSize(485, 234);

  RichEditURL1 = new QTextBrowser(this);
  RichEditURL1->setObjectName(QStringLiteral("RichEditURL1"));
  RichEditURL1->setOpenLinks(false);
  RichEditURL1->setOpenExternalLinks(false);
  RichEditURL1->setHtml(WithLinks(Lines(HomePageAddress())));
  connect(RichEditURL1, &QTextBrowser::anchorClicked, this, &AboutWindow::RichEditURL1URLClick);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(RichEditURL1);
}

void AboutWindow::RichEditURL1URLClick(const QUrl& url) {
  dialogs_.ShellOpen(url.toString());
}

}  // namespace cw::app
