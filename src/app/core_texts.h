#pragma once

#include <QString>

#include "core/base/core_message.h"

namespace cw::app {

// A text the core shows outside the log (status bar, message boxes), in the user's language,
// chosen by its id with its variable parts put in.
QString CoreText(const CoreMessage& message);

}  // namespace cw::app
