#include "app/about_window.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/build_settings.h"
#include "app/dialogs.h"
#include "app/text_convert.h"
#include "core/base/text_util.h"
#include "core/platform/data_folders.h"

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

QStringList AboutWindow::Lines(const QString& homePage, const QStringList& dataFolders,
                               const QString& programFolder) {
  QStringList lines{tr("Cartwhittler %1").arg(QStringLiteral(CW_VERSION))};
  // A build without a home page shows no empty link.
  if (!homePage.isEmpty()) lines << tr("Website: ") + homePage;
  const QString licence = QStringLiteral(CW_LICENSE);
  lines << (licence.isEmpty() ? tr("Licence: none stated yet (see the package's copyright file)")
                              : tr("Licence: %1").arg(licence));
  lines << QString()
        << tr("Roms DB made by ADVANsCEne. To provide your own updated list, place "
              "ADVANsCEne_NDScrc.xml ");
  if (dataFolders.isEmpty()) {
    lines << tr("in the app folder.");
  } else {
    lines << tr("in one of these folders (the first that holds one is used):");
    for (const QString& folder : dataFolders) {
      lines << QStringLiteral("  ") +
                   (folder == programFolder ? tr("%1 (the app folder)").arg(folder) : folder);
    }
  }
  lines << tr("DAT files are looked up in the same folders.") << QString()
        << tr("Cartwhittler is built with these libraries and data, with thanks:") << QString()
        << tr("ZIP archives: Cartwhittler's own reader, over zlib")
        << tr("7z archives: libarchive - https://www.libarchive.org/")
        << tr("RAR archives: libarchive (RAR 4 and RAR 5)")
        << tr("ROM list: the ADVANsCEne Nintendo DS list (ADVANsCEne_NDScrc.xml)")
        << tr("Update check: Qt Network - https://www.qt.io/")
        << tr("Windows, buttons and menus: Qt Widgets")
        << tr("Compression: zlib - https://zlib.net/")
        << tr("Letter case in filters: utf8proc - https://juliastrings.github.io/utf8proc/");
  return lines;
}

AboutWindow::AboutWindow(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs) {
  setObjectName(QStringLiteral("AboutWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr("About Cartwhittler v3"));

  AboutText = new QTextBrowser(this);
  AboutText->setObjectName(QStringLiteral("AboutText"));
  AboutText->setOpenLinks(false);
  AboutText->setOpenExternalLinks(false);
  const std::string programFolder =
      IncludeTrailingPathDelimiter(PathFromQt(QCoreApplication::applicationDirPath()));
  QStringList folders;
  for (const std::string& folder : DataSearchFolders(programFolder)) folders << PathToQt(folder);
  AboutText->setHtml(WithLinks(Lines(HomePageAddress(), folders, PathToQt(programFolder))));
  // Links act on the button press, as the text box reports them, not on the release.
  AboutText->viewport()->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(AboutText);
  // The designed 485 by 234 pixels, taller where the text needs it (the folders, the licence),
  // so that all of it shows without scrolling.
  constexpr int kWidth = 485;
  const int frame = 2 * AboutText->frameWidth();
  // Measured on a copy: the box lays out its own text for the width it has at the time.
  const std::unique_ptr<QTextDocument> text(AboutText->document()->clone());
  text->setTextWidth(kWidth - frame);
  const int textHeight = int(std::ceil(text->size().height())) + frame;
  setFixedSize(kWidth, std::clamp(textHeight, 234, 640));
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == AboutText->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    const QString href = AboutText->anchorAt(at);
    if (mouse->button() == Qt::LeftButton && !href.isEmpty()) {
      SelectLinkAt(at);
      const QString shown = AboutText->textCursor().selectedText();
      LinkClick(shown.isEmpty() ? href : shown);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void AboutWindow::SelectLinkAt(const QPoint& at) {
  // The link is the run of characters around the pressed one that carry the same address.
  QTextCursor cursor = AboutText->cursorForPosition(at);
  const QTextBlock block = cursor.block();
  const QString href = AboutText->anchorAt(at);
  for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid() || fragment.charFormat().anchorHref() != href) continue;
    const int start = fragment.position();
    const int end = start + fragment.length();
    if (cursor.position() < start || cursor.position() > end) continue;
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    AboutText->setTextCursor(cursor);
    return;
  }
}

void AboutWindow::LinkClick(const QString& url) {
  dialogs_.ShellOpen(url);
}

}  // namespace cw::app
