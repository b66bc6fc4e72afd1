#pragma once

#include <QSettings>
#include <memory>

namespace cw::app {

// Where the window keeps its own state between runs (size, position, columns, sort, answers to
// "Don't ask again"): the program's QSettings file, in a group of its own beside the stored
// options text.
std::unique_ptr<QSettings> WindowStateSettings();

// The answers to "Don't ask again" are the keys of that group that start with "DontAsk".
bool HasDontAskAnswers();
void ForgetDontAskAnswers();

}  // namespace cw::app
