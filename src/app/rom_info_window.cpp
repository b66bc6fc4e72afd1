/*
 * Shows prepared text lines about one image in a read-only box, below its banner icon if there is
 * one. The constructor does all the work: it converts the lines, joins them into one text and
 * sizes the window from their measured width and count. BannerIconImage makes a fitting icon from
 * raw pixel bytes, and ShownLines reads the text back from the box.
 */
#include "app/rom_info_window.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "app/main_window_ui.h"
#include "app/text_convert.h"
#include "core/base/text_util.h"
#include "core/image/nds_header.h"

namespace cw::app {

QImage BannerIconImage(const std::vector<std::uint8_t>& rgba) {
  constexpr int kSide = kBannerIconSide;
  // The size must match exactly, at four bytes a pixel: a side of 32 needs 32 * 32 * 4 = 4096
  // bytes. This also keeps QImage from reading past the end of the buffer.
  if (rgba.size() != std::size_t{kSide} * kSide * 4) return {};
  // A QImage built over a foreign buffer only points into it; copy() gives the result its own
  // pixels, so it stays valid after rgba is gone.
  return QImage(rgba.data(), kSide, kSide, kSide * 4, QImage::Format_RGBA8888).copy();
}

RomInfoWindow::RomInfoWindow(const std::string& fil, const std::vector<std::string>& lines,
                             const QImage& icon, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      fil_(fil) {
  setObjectName(QStringLiteral("RomInfoWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr("Rom Header Info") + QStringLiteral(": ") + PathToQt(ExtractFileName(fil)));
  AddCloseShortcuts(this);

  Icon = new QLabel(this);
  Icon->setObjectName(QStringLiteral("Icon"));
  Icon->setAccessibleName(tr("Banner icon"));
  if (!icon.isNull()) {
    // Twice its size, pixels kept sharp: 32 pixels are small on today's screens.
    Icon->setPixmap(QPixmap::fromImage(
        icon.scaled(icon.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
  }
  // A hidden label takes no room in the layout, so the text then starts at the top edge.
  Icon->setVisible(!icon.isNull());

  InfoText = new QPlainTextEdit(this);
  InfoText->setObjectName(QStringLiteral("InfoText"));
  InfoText->setReadOnly(true);
  // Fixed pitch keeps the numbers and a title's further lines in their columns.
  InfoText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  InfoText->setLineWrapMode(QPlainTextEdit::NoWrap);
  InfoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(Icon, 0, Qt::AlignHCenter);
  layout->addWidget(InfoText, 1);

  QStringList shown;
  shown.reserve(qsizetype(lines.size()));
  for (const std::string& line : lines) shown.append(ToQt(ShownInfoLine(line)));
  InfoText->setPlainText(shown.join(QLatin1Char('\n')));

  // Wide enough for the longest line, as high as the text (both within the screen).
  const QFontMetrics metrics(InfoText->font());
  int widest = 0;
  for (const QString& line : shown) widest = std::max(widest, metrics.horizontalAdvance(line));
  const int frame = 2 * InfoText->frameWidth() + 2 * int(InfoText->document()->documentMargin());
  const int width = widest + frame + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
  // One spare line is added to the text. With 20 lines of 16 pixels, a frame of 10 and an icon of
  // 32, this is 21 * 16 + 10 + 64 + 4 = 414.
  int height = int(shown.size() + 1) * metrics.lineSpacing() + frame +
               (icon.isNull() ? 0 : icon.height() * 2 + layout->spacing());
  QSize size(std::max(323, width), std::max(200, height));
  if (const QScreen* screen = this->screen()) {
    // The limit comes after the minimum of 323 by 200, so on a very small screen the screen wins.
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  }
  resize(size);
}

QStringList RomInfoWindow::ShownLines() const {
  // Undoes the join in the constructor. A line that itself held a line break comes back as two,
  // and a window without lines gives one empty string.
  return InfoText->toPlainText().split(QLatin1Char('\n'));
}

}  // namespace cw::app
