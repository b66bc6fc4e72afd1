#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/core_message.h"

namespace cw {

enum class ProgressBar { Single, Total };

// Everything the core does to a window goes through this interface: the desktop program
// implements it with widgets, the command-line program with its output streams, the tests with a
// recording fake. All calls come from the one thread that runs the core.
class RunHost {
 public:
  virtual ~RunHost() = default;

  // Appends one line, unchanged, to the activity log (an empty text is an empty line).
  virtual void AddLog(const std::string& line) = 0;
  // Empties the activity log.
  virtual void ClearLog() = 0;
  // The five counter captions, in the order: wifi, errors, skipped, processed, savings.
  virtual void ShowCounters(const std::array<std::string, 5>& captions) = 0;
  // The activity text of the status bar.
  virtual void SetStatusText(const std::string& text) = 0;
  // One of the two progress bars.
  virtual void SetProgress(ProgressBar bar, std::int64_t position, std::int64_t maximum) = 0;
  // Lets pending window events run; a Stop command given meanwhile reaches the core from here.
  virtual void ProcessEvents() = 0;
  // A modal message box with the given text.
  virtual void ShowMessage(const std::string& text) = 0;
  // The core's status texts and message boxes come as values: a host that shows English shows
  // their English text, a translated window translates them by their id.
  virtual void ShowStatus(const CoreMessage& status) { SetStatusText(status.English()); }
  // Whether status texts are shown at all: a run makes one per entry only for a host that does.
  virtual bool ShowsStatus() const { return true; }
  virtual void ShowNote(const CoreMessage& message) { ShowMessage(message.English()); }
  // Whether row `row` of the shown list is selected.
  virtual bool IsRowSelected(std::size_t row) = 0;
  // The shown list's rows (indexes into RomList) in the order the host shows them, which a run
  // walks them in; empty for the list's own order.
  virtual std::vector<std::size_t> RowOrder() { return {}; }
  // Busy state (commands that start long work disabled, Stop enabled) or idle state.
  virtual void SetBusy(bool busy, bool trimEnabled) = 0;
  // The caption of the list's file column, which shows the number of shown entries.
  virtual void SetRomColumnCaption(const std::string& caption) = 0;
  // The list view shows `count` rows (taken from the session's shown list) and repaints.
  virtual void SetRowCount(std::size_t count) = 0;
};

// A host that shows nothing: for tools that drive the core without a window or a terminal log.
class NullHost : public RunHost {
 public:
  void AddLog(const std::string&) override {}
  void ClearLog() override {}
  void ShowCounters(const std::array<std::string, 5>&) override {}
  void SetStatusText(const std::string&) override {}
  void SetProgress(ProgressBar, std::int64_t, std::int64_t) override {}
  void ProcessEvents() override {}
  void ShowMessage(const std::string&) override {}
  void ShowStatus(const CoreMessage&) override {}
  bool ShowsStatus() const override { return false; }
  void ShowNote(const CoreMessage&) override {}
  bool IsRowSelected(std::size_t) override { return true; }
  void SetBusy(bool, bool) override {}
  void SetRomColumnCaption(const std::string&) override {}
  void SetRowCount(std::size_t) override {}
};

}  // namespace cw
