#pragma once

#include <QDateTime>
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QToolButton;

namespace cw::app {

class Dialogs;

// A copy of the activity log as it was when the window opened (`taken`), with a button that
// saves it to a text file.
class LogWindow : public QDialog {
  Q_OBJECT

 public:
  LogWindow(const QStringList& lines, Dialogs& dialogs, QWidget* parent = nullptr,
            const QDateTime& taken = QDateTime::currentDateTime());

  const QStringList& lines() const { return lines_; }
  // Asks for a file name (offering SuggestedFileName) and writes the log there: the header line,
  // then the log's lines as they are.
  void SaveLogButtonClick();

  // The first line of a saved log: program, version and when the copy was taken
  // ("Cartwhittler 3.11 log, 2026-12-15 18:30"). English, like the log's own lines.
  static QString HeaderLine(const QDateTime& taken);
  // The name the save dialog offers ("cartwhittler-log-2026-12-15.txt").
  static QString SuggestedFileName(const QDateTime& taken);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QStringList lines_;
  QDateTime taken_;
  Dialogs& dialogs_;
  QPlainTextEdit* LogView;
  QToolButton* SaveLogButton;
};

}  // namespace cw::app
