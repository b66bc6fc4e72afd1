#include "cli/cli_host.h"

#include "core/base/text_util.h"
#include "core/platform/console.h"
#include "core/run/rom_session.h"

namespace cw::cli {

CliHost::CliHost(std::FILE* log, std::FILE* err, bool progressOnErr)
    : log_(log),
      err_(err),
      progressOnErr_(progressOnErr),
      sharedTerminal_(progressOnErr && IsTerminal(log)) {}

void CliHost::AddLog(const std::string& line) {
  if (rows_ != nullptr) rows_->Flush();
  // The progress line only needs to make way when both streams share the terminal.
  if (sharedTerminal_) ClearProgress();
  log_.WriteLine(line);
  if (progressOnErr_) log_.Flush();
}

void CliHost::ShowMessage(const std::string& text) {
  ClearProgress();
  if (rows_ != nullptr) rows_->Flush();
  log_.Flush();
  // Messages may name files, whose names must not reach the terminal as control sequences; the
  // message's own line breaks stay.
  std::string shown;
  const std::string_view whole = CutAtNul(text);
  for (std::size_t start = 0;;) {
    const std::size_t end = whole.find('\n', start);
    shown += EscapeControlChars(whole.substr(start, end - start));
    if (end == std::string_view::npos) break;
    shown += '\n';
    start = end + 1;
  }
  std::fwrite(shown.data(), 1, shown.size(), err_);
  std::fputc('\n', err_);
  std::fflush(err_);
}

void CliHost::ProcessEvents() {
  // Work whose log cannot be written (a full disk, a closed pipe) stops as Ctrl-C would stop it:
  // at a point where no file is half done.
  if ((StopRequests::Raised() || log_.Failed()) && !interrupted_) {
    interrupted_ = true;
    if (session_ != nullptr) session_->Stop();
  }
  // Rows held in their buffer go out once they have waited a moment: a run followed through a
  // pipe stays current while the next entry takes its time.
  if (rows_ != nullptr) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastRowsFlush_ >= std::chrono::milliseconds(100)) {
      rows_->Flush();
      lastRowsFlush_ = now;
    }
  }
  DrawProgress(false);
}

void CliHost::ShowStatus(const CoreMessage& status) {
  // A scan tells one per file: its text is only made where it is shown.
  if (ShowsStatus()) SetStatusText(status.English());
}

void CliHost::SetStatusText(const std::string& text) {
  // A scan sets it once per file: it is only kept where it is shown, and made ready when drawn.
  if (!progressOnErr_) return;
  status_.assign(text);
  DrawProgress(false);
}

void CliHost::SetProgress(ProgressBar bar, std::int64_t position, std::int64_t maximum) {
  if (bar != ProgressBar::Total) return;
  totalPos_ = position;
  totalMax_ = maximum;
}

void CliHost::DrawProgress(bool force) {
  if (!progressOnErr_ || status_.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  // The status names files; it goes to the terminal as text only.
  std::string line = EscapeControlChars(status_);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.empty()) return;
  lastDraw_ = now;

  if (session_ != nullptr && session_->TrimRunning() && session_->ProgressInBytes()) {
    // Several images at once: how much of the run's bytes is done.
    const std::int64_t percent = totalMax_ > 0 ? totalPos_ * 100 / totalMax_ : 0;
    line = "[" + std::to_string(percent) + "%] " + line;
  } else if (session_ != nullptr && session_->TrimRunning()) {
    line = "[" + std::to_string(totalPos_ + 1) + "/" + std::to_string(totalMax_ + 1) + "] " + line;
  }
  std::size_t width = 80;
  const int columns = TerminalWidth(stderr);
  if (columns > 1) width = static_cast<std::size_t>(columns);
  if (line.size() >= width) {
    // Cut on a character boundary.
    std::size_t cut = width - 1;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line.resize(cut);
  }
  std::fputs("\r\033[K", err_);
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
  progressShown_ = true;
}

void CliHost::ClearProgress() {
  if (!progressShown_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  progressShown_ = false;
}

}  // namespace cw::cli
