// Opening the ROM database window (inflate, decode, parse, fill) and one filter keystroke over the
// whole list, against standard tools on the same data in the same run.
//
//   bench_romdb [LIST.xml]   (default: the list the build embedded)
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/platform/tag_text.h"
#include "core/catalogue/rom_db.h"
#include "zlib_compress.h"

namespace {

using Clock = std::chrono::steady_clock;

// Median wall time of `runs` calls, in milliseconds.
double MedianMs(int runs, const std::function<void()>& fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    fn();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  // The middle of the sorted times is taken: of 15 runs that is index 7, the eighth smallest, so a
  // few slow runs do not move the result. `runs` must be at least 1, or there is no element to
  // read.
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The shell's `command -v` exits with 0 when it finds the name, so the tool itself is not run. The
// name goes into the command line unquoted and must be a plain word.
bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

double ToolMs(int runs, const std::string& cmd) {
  return MedianMs(runs, [&] {
    // A failed run only prints a note and its time still counts. grep exits with 1 when no line
    // matches, so a list without the word prints the note too.
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) std::fputs("(tool failed)\n", stderr);
  });
}

void Measure(const char* label, const std::string& text, const std::string& dir) {
  // LoadRomDatabase is given compressed data, so a list from a file or a tripled one is compressed
  // first.
  const std::string z = cw::test::ZlibCompress(text);
  const std::string folder = "/nonexistent-bench-folder";  // no override file
  std::size_t entries = 0;
  const int runs = 15;

  std::printf("\n%s: %zu bytes of text, %zu bytes compressed\n", label, text.size(), z.size());
  const double inflate = MedianMs(runs, [&] { (void)cw::InflateZlib(z); });
  const double load =
      MedianMs(runs, [&] { entries = cw::LoadRomDatabase(folder, z).entries.size(); });
  const double open = MedianMs(runs, [&] {
    cw::RomDbList list(cw::LoadRomDatabase(folder, z).entries);
    (void)list.RowTexts(0);
  });
  cw::RomDbList list(cw::LoadRomDatabase(folder, z).entries);
  const double keyM = MedianMs(101, [&] { list.SetFilter("m"); });
  // The count belongs to the filter just set, so it has to be read before the next SetFilter.
  const std::size_t shownM = list.RowCount();
  const double keyMario = MedianMs(101, [&] { list.SetFilter("mario"); });
  const std::size_t shownMario = list.RowCount();
  const double keyNone = MedianMs(101, [&] { list.SetFilter("no such release"); });
  // Clearing comes last so that the row loop below formats the whole list, not what the previous
  // filter left.
  const double keyEmpty = MedianMs(101, [&] { list.SetFilter(""); });
  const double rows = MedianMs(runs, [&] {
    for (std::size_t i = 0; i < list.RowCount(); ++i) (void)list.RowTexts(i);
  });

  std::printf("  entries: %zu\n", entries);
  std::printf("  inflate                          %8.2f ms\n", inflate);
  std::printf("  load (inflate + decode + parse)  %8.2f ms\n", load);
  std::printf("  open window (load + fill list)   %8.2f ms\n", open);
  std::printf("  filter keystroke \"m\"             %8.3f ms (%zu rows)\n", keyM, shownM);
  std::printf("  filter keystroke \"mario\"         %8.3f ms (%zu rows)\n", keyMario, shownMario);
  std::printf("  filter, no match                 %8.3f ms\n", keyNone);
  std::printf("  filter cleared                   %8.3f ms\n", keyEmpty);
  std::printf("  format every row's cells         %8.2f ms\n", rows);

  // The same data through standard tools (each run includes starting the tool).
  const std::string xml = dir + "/list.xml";
  const std::string zfile = dir + "/list.z";
  // Each temporary stream closes at the end of its statement, so the files are fully written
  // before a tool opens them.
  std::ofstream(xml, std::ios::binary) << text;
  std::ofstream(zfile, std::ios::binary) << z;
  if (HaveTool("python3")) {
    // The script times only the decompress call, without the interpreter's start, and prints
    // milliseconds with a line end, which fgets keeps; the printf below therefore adds none.
    const std::string py = "python3 -c \"import zlib,time,sys;d=open('" + zfile +
                           "','rb').read();t=time.perf_counter();zlib.decompress(d);"
                           "print('%.2f'%((time.perf_counter()-t)*1000))\"";
    FILE* p = ::popen(py.c_str(), "r");
    char buf[64] = {};
    if (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) {
      std::printf("  python3 zlib.decompress (in-process)   %s", buf);
    }
    if (p != nullptr) ::pclose(p);
  }
  std::printf("  grep -c '<game>' (one pass, process) %8.2f ms\n",
              ToolMs(runs, "grep -c '<game>' " + xml));
  std::printf("  grep -ci mario (process)             %8.2f ms\n",
              ToolMs(runs, "grep -ci mario " + xml));
  if (HaveTool("xmllint")) {
    std::printf("  xmllint --noout (full XML parse)     %8.2f ms\n",
                ToolMs(runs, "xmllint --noout " + xml));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string text;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    text = cw::InflateZlib(cw::EmbeddedRomListZ());
  }
  if (text.empty()) {
    std::fputs("no list: give one, or build with the list embedded\n", stderr);
    return 1;
  }
  // mkdtemp replaces the X's in place, so this has to be a writable array, and `dir` points into
  // it.
  char dirTemplate[] = "/tmp/cw-bench-romdb-XXXXXX";
  const char* dir = ::mkdtemp(dirTemplate);
  if (dir == nullptr) return 1;

  Measure("the list", text, dir);

  // The newest lists are about three times as long: the same games three times over.
  const std::size_t from = text.find("<game>");
  // 7 is the length of "</game>", which puts `to` just past the last closing tag.
  const std::size_t to = text.rfind("</game>") + 7;
  if (from != std::string::npos && to > from) {
    // The part up to `to` already holds one copy, so two more make three, while the text before
    // the first game and after the last appears once.
    const std::string games = text.substr(from, to - from);
    Measure("the list x3", text.substr(0, to) + games + games + text.substr(to), dir);
  }
  std::system((std::string("rm -rf ") + dir).c_str());
  return 0;
}
