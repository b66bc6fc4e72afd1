#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QToolButton;

namespace cw::app {

class Dialogs;

// A copy of the activity log as it was when the window opened, with a button that saves it to a
// text file.
class LogWindow : public QDialog {
  Q_OBJECT

 public:
  LogWindow(const QStringList& lines, Dialogs& dialogs, QWidget* parent = nullptr);

  const QStringList& lines() const { return lines_; }
  // Asks for a file name and writes the log there (CR LF lines, Windows-1252).
  void ShowLogButtonClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QStringList lines_;
  Dialogs& dialogs_;
  QPlainTextEdit* Memo1;
  QToolButton* ShowLogButton;
};

}  // namespace cw::app
