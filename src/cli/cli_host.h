#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "cli/output_sink.h"
#include "core/run/run_host.h"

namespace cw {
class RomSession;
}

namespace cw::cli {

// Shows a session on a terminal: log lines on `log` (standard output for the commands that
// change files, standard error for the ones whose standard output is data), message boxes on
// standard error, and, when standard error is a terminal, a one-line progress display there.
// A stop request (Ctrl-C; see StopRequests) becomes the Stop command at the next pump point.
class CliHost final : public RunHost {
 public:
  CliHost(std::FILE* log, std::FILE* err, bool progressOnErr);

  void Attach(RomSession* session) { session_ = session; }
  // Ctrl-C, or a log that could not be written: the run was stopped.
  bool Interrupted() const { return interrupted_; }
  OutputSink& Log() { return log_; }
  // A stream of results held in a buffer (a listing's rows): what it holds goes out before each
  // log line and message, so that both keep their order where they meet (one terminal, one file).
  void SetRowsOutput(OutputSink* rows) { rows_ = rows; }
  const std::array<std::string, 5>& LastCaptions() const { return captions_; }
  // Removes the progress line, if one is shown.
  void ClearProgress();

  void AddLog(const std::string& line) override;
  void ClearLog() override {}
  void ShowCounters(const std::array<std::string, 5>& captions) override { captions_ = captions; }
  void ShowStatus(const CoreMessage& status) override;
  // Only with the progress line on a terminal.
  bool ShowsStatus() const override { return progressOnErr_; }
  void SetStatusText(const std::string& text) override;
  void SetProgress(ProgressBar bar, std::int64_t position, std::int64_t maximum) override;
  void ProcessEvents() override;
  void ShowMessage(const std::string& text) override;
  bool IsRowSelected(std::size_t) override { return true; }
  void SetBusy(bool, bool) override {}
  void SetRomColumnCaption(const std::string&) override {}
  void SetRowCount(std::size_t) override {}

 private:
  void DrawProgress(bool force);

  OutputSink log_;
  OutputSink* rows_ = nullptr;
  std::FILE* err_;
  bool progressOnErr_;
  bool sharedTerminal_;
  RomSession* session_ = nullptr;
  bool interrupted_ = false;
  bool progressShown_ = false;
  std::array<std::string, 5> captions_;
  std::string status_;
  std::int64_t totalPos_ = 0;
  std::int64_t totalMax_ = 0;
  std::chrono::steady_clock::time_point lastDraw_{};
  std::chrono::steady_clock::time_point lastRowsFlush_ = std::chrono::steady_clock::now();
};

}  // namespace cw::cli
