#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/run/run_host.h"

namespace cw::test {

// Records everything the core shows. `onPump` runs inside ProcessEvents (with the pump's number,
// counting from 1), so a test can press Stop at a chosen pump point.
class FakeHost : public RunHost {
 public:
  std::vector<std::string> log;
  std::vector<std::string> messages;
  std::vector<std::string> statusTexts;
  std::array<std::string, 5> captions;
  int labelUpdates = 0;
  int pumps = 0;
  int logClears = 0;
  bool busy = false;
  bool trimEnabled = false;
  std::string columnCaption;
  std::size_t rowCount = 0;
  std::set<std::size_t> selectedRows;
  // The order the rows are shown in (RowOrder); empty: the list's own.
  std::vector<std::size_t> rowOrder;
  std::int64_t singlePos = 0, singleMax = 0, totalPos = 0, totalMax = 0;
  int singleUpdates = 0;
  std::function<void(int)> onPump;

  // The log of a trim or restore run between its three opening lines ("Log" and two empty ones)
  // and, when it finished, its closing lines (a trim's three, a restore's empty line and summary).
  std::vector<std::string> RunBody() const {
    if (log.size() < 3 || log[0] != "Log") return {"(not a trim run log)"};
    std::vector<std::string> body(log.begin() + 3, log.end());
    const auto restoreSummary = [](const std::string& line) {
      return line.starts_with("Restored: ") || line.starts_with("Would restore: ");
    };
    if (body.size() >= 3 && body[body.size() - 3] == "Processing Finished.") {
      body.resize(body.size() - 3);
    } else if (body.size() >= 2 && body[body.size() - 2].empty() && restoreSummary(body.back())) {
      body.resize(body.size() - 2);
    }
    return body;
  }

  void AddLog(const std::string& line) override { log.push_back(line); }
  void ClearLog() override {
    log.clear();
    ++logClears;
  }
  void ShowCounters(const std::array<std::string, 5>& c) override {
    captions = c;
    ++labelUpdates;
  }
  void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
  void SetProgress(ProgressBar bar, std::int64_t position, std::int64_t maximum) override {
    if (bar == ProgressBar::Single) {
      singlePos = position;
      singleMax = maximum;
      ++singleUpdates;
    } else {
      totalPos = position;
      totalMax = maximum;
    }
  }
  void ProcessEvents() override {
    ++pumps;
    if (onPump) onPump(pumps);
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool IsRowSelected(std::size_t row) override { return selectedRows.count(row) != 0; }
  std::vector<std::size_t> RowOrder() override { return rowOrder; }
  void SetBusy(bool b, bool trim) override {
    busy = b;
    trimEnabled = trim;
  }
  void SetRomColumnCaption(const std::string& caption) override { columnCaption = caption; }
  void SetRowCount(std::size_t count) override { rowCount = count; }
};

}  // namespace cw::test
