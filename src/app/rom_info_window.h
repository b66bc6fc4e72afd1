#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace cw::app {

// The decoded header and banner of one DS image, as read when the window opened.
class RomInfoWindow : public QWidget {
  Q_OBJECT

 public:
  // `lines` are the view's lines of the image at `fil` (see RomInfoLines).
  RomInfoWindow(const std::string& fil, const std::vector<std::string>& lines,
                QWidget* parent = nullptr);

  const std::string& fil() const { return fil_; }
  // The lines as the text box shows them.
  QStringList ShownLines() const;

  QPlainTextEdit* Memo1 = nullptr;

 private:
  std::string fil_;
};

}  // namespace cw::app
