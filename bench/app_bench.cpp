// Window benchmarks (run through bench/app_bench.sh):
//   app_bench filter NAMES_FILE   the filter over the names listed in NAMES_FILE, one a line, as
//                                 typed into the window's filter field (core rebuild + list
//                                 repaint) and in the core alone
//   app_bench startup             process start to the main window shown and painted
//   app_bench startup-empty       the same for an empty Qt window (the toolkit's own floor)
//   app_bench romdb               opening the ROM database window (inflate, parse, fill, show
//                                 and paint) and filter keystrokes typed into it, for the list
//                                 the build embedded and for that list three times over
//   app_bench scan FOLDER         a scan of FOLDER in the shown window: how long the window goes
//                                 without handling events (a 5 ms timer's largest gaps), when the
//                                 first rows show, and the whole scan
#include <time.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/main_window_ui.h"
#include "app/rom_db_window.h"
#include "core/catalogue/rom_db.h"
#include "core/platform/user_store.h"
#include "core/run/rom_session.h"
#include "zlib_compress.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Milliseconds since the process was started by the kernel.
double MsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Field 22 (starttime, in clock ticks since boot) follows the ")" that ends the command name.
  std::size_t pos = text.rfind(')');
  for (int field = 2; field < 22 && pos != std::string::npos; ++field)
    pos = text.find(' ', pos + 1);
  const double startTicks = std::stod(text.substr(pos + 1));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
  return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

std::vector<std::string> ReadNames(const char* file) {
  std::vector<std::string> names;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) names.push_back(line);
  return names;
}

void AddAll(cw::RomSession& session, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    session.AddRom("/roms/" + names[i], std::int64_t(8 + i % 500) * 1048576);
  }
}

struct Stats {
  double median, max;
};

Stats Summarize(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.back()};
}

// Keystroke sequences: typing a word letter by letter, a text that matches nothing, and
// clearing the field (the whole list comes back).
const std::vector<std::string> kKeystrokes = {"p", "pu", "puz", "puzz", "puzzl", "puzzle",
                                              "",  "(e", "(eu", "zzzq", "",      ".nds"};

int Filter(int argc, char** argv) {
  const std::vector<std::string> names = ReadNames(argv[2]);
  std::vector<double> core;
  {
    cw::NullHost host;
    cw::RomSession session(host);
    AddAll(session, names);
    for (int round = 0; round < 3; ++round) {
      for (const std::string& text : kKeystrokes) {
        const auto t0 = Clock::now();
        session.SetFilterText(text);
        core.push_back(Ms(Clock::now() - t0));
      }
    }
  }

  QApplication app(argc, argv);
  cw::app::MainWindow window;
  cw::MemoryUserStore store;
  window.SetUserStore(store);
  window.FormCreate({});
  AddAll(window.session(), names);
  window.SetRowCount(window.session().RomList().size());
  window.resize(940, 620);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  QApplication::processEvents();

  // Scroll to the middle, so that rows far from the start are drawn too.
  QTableView* list = window.ui().RomListView;
  auto t0 = Clock::now();
  list->scrollTo(list->model()->index(int(names.size() / 2), 0));
  list->viewport()->repaint();
  const double scroll = Ms(Clock::now() - t0);

  std::vector<double> typed;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& text : kKeystrokes) {
      t0 = Clock::now();
      window.ui().FilterEdit->setText(QString::fromStdString(text));
      list->viewport()->repaint();
      QApplication::processEvents();
      typed.push_back(Ms(Clock::now() - t0));
    }
  }
  const Stats c = Summarize(core);
  const Stats t = Summarize(typed);
  std::printf("entries %zu\n", names.size());
  std::printf("filter core only       median %7.2f ms  max %7.2f ms\n", c.median, c.max);
  std::printf("filter keystroke+paint median %7.2f ms  max %7.2f ms\n", t.median, t.max);
  std::printf("jump to middle + paint        %7.2f ms\n", scroll);
  return 0;
}

int Startup(int argc, char** argv, bool empty) {
  const auto t0 = Clock::now();
  QApplication app(argc, argv);
  QWidget* shown = nullptr;
  std::unique_ptr<cw::app::MainWindow> window;
  cw::MemoryUserStore store;  // the default options, whatever the user has stored
  QWidget plain;
  if (empty) {
    plain.resize(940, 620);
    shown = &plain;
  } else {
    window = std::make_unique<cw::app::MainWindow>();
    window->SetUserStore(store);
    window->FormCreate({});
    window->resize(940, 620);
    shown = window.get();
  }
  shown->show();
  if (!QTest::qWaitForWindowExposed(shown)) return 1;
  shown->repaint();
  std::printf("%s main-to-shown %.1f ms  process-start-to-shown %.1f ms\n",
              empty ? "empty-window" : "cartwhittler", Ms(Clock::now() - t0),
              MsSinceProcessStart());
  return 0;
}

// The list with its games repeated `times` times (the newest lists are about three times as
// long as the one the build carries).
std::string Repeated(const std::string& text, int times) {
  const std::size_t from = text.find("<game>");
  const std::size_t to = text.rfind("</game>") + 7;
  if (from == std::string::npos || to < from) return text;
  std::string games = text.substr(from, to - from);
  std::string out = text.substr(0, to);
  for (int i = 1; i < times; ++i) out += "\r\n" + games;
  return out + text.substr(to);
}

void RomDbWindowRuns(const char* label, const std::string& z, const std::string& folder) {
  cw::app::Dialogs dialogs;
  std::vector<double> load, open;
  for (int run = 0; run < 7; ++run) {
    auto t0 = Clock::now();
    const cw::RomDatabase db = cw::LoadRomDatabase(folder, z);
    load.push_back(Ms(Clock::now() - t0));

    t0 = Clock::now();
    cw::app::RomDbWindow window(folder, z, dialogs);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return;
    window.repaint();
    open.push_back(Ms(Clock::now() - t0));
  }
  cw::app::RomDbWindow window(folder, z, dialogs);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return;
  const int rows = window.RomDbView->model()->rowCount();
  QTableView* list = window.RomDbView;
  std::vector<double> typed;
  const std::vector<std::string> keys = {"m", "ma", "mar", "mari", "mario", "", "zzzq", ""};
  for (int round = 0; round < 3; ++round) {
    for (const std::string& text : keys) {
      const auto t0 = Clock::now();
      window.FilterEdit->setText(QString::fromStdString(text));
      list->viewport()->repaint();
      QApplication::processEvents();
      typed.push_back(Ms(Clock::now() - t0));
    }
  }
  const Stats l = Summarize(load);
  const Stats o = Summarize(open);
  const Stats t = Summarize(typed);
  std::printf("%s: %d entries, %zu bytes compressed\n", label, rows, z.size());
  std::printf("  load in the core (inflate + parse)      median %7.2f ms  max %7.2f ms\n", l.median,
              l.max);
  std::printf("  open window (load + fill + show + paint) median %7.2f ms  max %7.2f ms\n",
              o.median, o.max);
  std::printf("  filter keystroke + repaint              median %7.2f ms  max %7.2f ms\n", t.median,
              t.max);
}

int RomDb(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string text = cw::InflateZlib(cw::EmbeddedRomListZ());
  if (text.empty()) {
    std::fputs("this build carries no ROM list\n", stderr);
    return 1;
  }
  const std::string folder = "/nonexistent-bench-folder";  // no override file
  RomDbWindowRuns("built-in list", std::string(cw::EmbeddedRomListZ()), folder);
  RomDbWindowRuns("list x3", cw::test::ZlibCompress(Repeated(text, 3)), folder);
  return 0;
}

}  // namespace

// A trim run over the images of FOLDER in the shown window: the cost of the window's share of a
// run (log lines, counters, status, progress, event pumping) beside the same run in the CLI.
int TrimRun(int argc, char** argv) {
  const std::string folder = argv[2];
  QApplication app(argc, argv);
  cw::MemoryUserStore store;
  cw::app::MainWindow window;
  // The question before cutting in place is answered at once.
  struct Yes : cw::app::Dialogs {
    bool Ask(QWidget*, const QString&, const QString&, bool& dontAskAgain) override {
      dontAskAgain = false;
      return true;
    }
  } yes;
  window.SetDialogs(yes);
  window.SetUserStore(store);
  window.FormCreate({folder});
  window.show();
  QApplication::processEvents();
  const auto t0 = Clock::now();
  window.ButtonTrimClick();
  // Until "Finished." shows, as the user sees it.
  QApplication::processEvents();
  std::printf("window trim run over %zu entries: %.0f ms (Trim click to \"Finished.\")\n",
              window.session().RomList().size(), Ms(Clock::now() - t0));
  return 0;
}

// A scan of FOLDER in the shown window, as Scan Folders starts it. A timer that should fire every
// 5 ms measures how responsive the window stays: each gap between its ticks is a time in which
// no click, key or repaint could have been handled.
int Scan(int argc, char** argv) {
  const std::string folder = argv[2];
  QApplication app(argc, argv);
  cw::MemoryUserStore store;
  cw::app::MainWindow window;
  window.SetUserStore(store);
  window.FormCreate({});
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;

  std::vector<double> gaps;
  double firstRowsAt = -1;
  int firstRows = 0;
  const auto t0 = Clock::now();
  auto last = t0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    gaps.push_back(Ms(now - last));
    last = now;
    const int rows = window.ui().RomListView->model()->rowCount();
    if (firstRowsAt < 0 && rows > 0) {
      firstRowsAt = Ms(now - t0);
      firstRows = rows;
    }
  });
  tick.start();
  window.session().ScanCommand(folder);
  const double total = Ms(Clock::now() - t0);
  tick.stop();
  if (gaps.empty()) gaps.push_back(total);
  std::vector<double> sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  const auto at = [&](double q) { return sorted[std::size_t(q * double(sorted.size() - 1))]; };
  std::printf("window scan of %zu images: %.0f ms; first rows shown after %.0f ms (%d rows)\n",
              window.session().RomList().size(), total, firstRowsAt, firstRows);
  std::printf("  event gaps (5 ms timer, %zu ticks): median %.1f ms, p99 %.1f ms, max %.1f ms\n",
              gaps.size(), at(0.5), at(0.99), sorted.back());
  return 0;
}

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "trimrun" && argc > 2) return TrimRun(argc, argv);
  if (mode == "scan" && argc > 2) return Scan(argc, argv);
  if (mode == "filter" && argc > 2) return Filter(argc, argv);
  if (mode == "startup") return Startup(argc, argv, false);
  if (mode == "startup-empty") return Startup(argc, argv, true);
  if (mode == "romdb") return RomDb(argc, argv);
  std::fputs(
      "usage: app_bench filter NAMES_FILE | startup | startup-empty | romdb | trimrun FOLDER |"
      " scan FOLDER\n",
      stderr);
  return 2;
}
