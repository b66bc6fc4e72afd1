#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;

namespace cw::app {

// The decoded header and banner of one DS image, as read when the window opened.
class RomInfoWindow : public QWidget {
  Q_OBJECT

 public:
  // `lines` are the view's lines of the image at `fil` (see RomInfoLines); `icon` is the banner's
  // icon, none when null.
  RomInfoWindow(const std::string& fil, const std::vector<std::string>& lines,
                const QImage& icon = {}, QWidget* parent = nullptr);

  const std::string& fil() const { return fil_; }
  // The lines as the text box shows them.
  QStringList ShownLines() const;

  QPlainTextEdit* InfoText = nullptr;
  QLabel* Icon = nullptr;

 private:
  std::string fil_;
};

// The banner icon's RGBA bytes (see DecodeBannerIcon) as an image; null for anything else.
QImage BannerIconImage(const std::vector<std::uint8_t>& rgba);

}  // namespace cw::app
