#include "app/rom_info_window.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/main_window_ui.h"
#include "app/text_convert.h"
#include "core/nds_header.h"
#include "core/text_util.h"

namespace cw::app {

RomInfoWindow::RomInfoWindow(const std::string& fil, const std::vector<std::string>& lines,
                             QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      fil_(fil) {
  setObjectName(QStringLiteral("RomInfo"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr("Rom Header Info") + QStringLiteral(": ") + PathToQt(ExtractFileName(fil)));
  // The design size, or less on a small screen; the user can make it any size.
  resize(323, 684);
  AddCloseShortcuts(this);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo1);

  QStringList shown;
  shown.reserve(qsizetype(lines.size()));
  for (const std::string& line : lines) shown.append(ToQt(ShownInfoLine(line)));
  Memo1->setPlainText(shown.join(QLatin1Char('\n')));
}

QStringList RomInfoWindow::ShownLines() const {
  return Memo1->toPlainText().split(QLatin1Char('\n'));
}

}  // namespace cw::app
