#pragma once

#include <QFile>
#include <QString>
#include <string>

namespace cw::app {

// The core keeps text as UTF-8 and paths as the file system's bytes; these are the only places
// where they become Qt strings and back.
inline QString ToQt(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
inline std::string FromQt(const QString& text) {
  return text.toStdString();
}
inline std::string PathFromQt(const QString& path) {
  return QFile::encodeName(path).toStdString();
}
inline QString PathToQt(const std::string& path) {
  return QFile::decodeName(path.c_str());
}

}  // namespace cw::app
