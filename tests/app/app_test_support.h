#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "app/dialogs.h"
#include "temp_dir.h"

namespace cw::test {

// Answers the windows' modal questions from queues and records what was asked.
class FakeDialogs : public app::Dialogs {
 public:
  struct PickerCall {
    QString title;
    QString startFolder;
    bool allowNewFolder;
  };

  QStringList messages;
  std::vector<PickerCall> pickerCalls;
  // Answers in order; a null string, or no answer left, cancels.
  QStringList folderAnswers;
  QStringList saveAnswers;
  QStringList saveFilters;
  QStringList saveSuggestions;
  // Web addresses handed to the browser.
  QStringList opened;

  void ShowMessage(QWidget*, const QString& text) override { messages.append(text); }
  std::optional<QString> PickFolder(QWidget*, const QString& title, const QString& startFolder,
                                    bool allowNewFolder) override {
    pickerCalls.push_back({title, startFolder, allowNewFolder});
    return Next(folderAnswers);
  }
  std::optional<QString> SaveFileName(QWidget*, const QString&, const QString& filter,
                                      const QString& defaultSuffix,
                                      const QString& suggestedName) override {
    saveFilters.append(filter + QLatin1Char('|') + defaultSuffix);
    saveSuggestions.append(suggestedName);
    return Next(saveAnswers);
  }
  void ShellOpen(const QString& address) override { opened.append(address); }
  QStringList openAnswers;
  std::optional<QString> OpenFileName(QWidget*, const QString&, const QString&) override {
    return Next(openAnswers);
  }
  // Questions asked, and the answers given in order (accept, tick "Don't ask again"); with no
  // answer left the question is accepted, so that tests about other things run as asked.
  QStringList questions;
  struct Answer {
    bool accept;
    bool dontAskAgain;
    // With several accepting buttons, the one chosen.
    int choice = 0;
  };
  QList<Answer> askAnswers;
  bool Ask(QWidget*, const QString& text, const QString& accept, bool& dontAskAgain) override {
    questions.append(text + QLatin1Char('|') + accept);
    const Answer answer = askAnswers.isEmpty() ? Answer{true, false} : askAnswers.takeFirst();
    dontAskAgain = answer.accept && answer.dontAskAgain;
    return answer.accept;
  }
  // Questions with several accepting buttons (their captions recorded after the text).
  std::optional<int> AskChoice(QWidget*, const QString& text, const QStringList& accepts,
                               bool& dontAskAgain) override {
    questions.append(text + QLatin1Char('|') + accepts.join(QLatin1Char('|')));
    const Answer answer = askAnswers.isEmpty() ? Answer{true, false} : askAnswers.takeFirst();
    dontAskAgain = answer.accept && answer.dontAskAgain;
    if (!answer.accept) return std::nullopt;
    return answer.choice;
  }
  // Questions with a check box of their own (the box's caption is recorded after the button's),
  // answered from the same queue: `dontAskAgain` then stands for ticking the box.
  bool AskWithOption(QWidget*, const QString& text, const QString& accept, const QString& option,
                     bool& optionTicked) override {
    questions.append(text + QLatin1Char('|') + accept + QLatin1Char('|') + option);
    const Answer answer = askAnswers.isEmpty() ? Answer{true, false} : askAnswers.takeFirst();
    optionTicked = answer.accept && answer.dontAskAgain;
    return answer.accept;
  }

 private:
  static std::optional<QString> Next(QStringList& answers) {
    if (answers.isEmpty()) return std::nullopt;
    const QString answer = answers.takeFirst();
    if (answer.isNull()) return std::nullopt;
    return answer;
  }
};

// Runs `step` each time pending events are let through (at the session's pump points) until it
// returns true.
class PumpHook {
 public:
  explicit PumpHook(std::function<bool()> step) : step_(std::move(step)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (step_()) timer_.stop();
    });
    timer_.start(0);
  }

 private:
  std::function<bool()> step_;
  QTimer timer_;
};

inline void TouchFile(const std::string& path, std::size_t size = 0) {
  WriteBytes(path, std::vector<std::uint8_t>(size, 0x11));
}

// A GBA image of `size` bytes whose data ends at `used`, padded with 0xFF.
inline void MakeGbaImage(const std::string& path, std::size_t size, std::size_t used) {
  std::vector<std::uint8_t> bytes(size, 0xFF);
  for (std::size_t i = 0; i < used; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  WriteBytes(path, bytes);
}

inline QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace cw::test
