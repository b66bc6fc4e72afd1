// cartwhittler: the desktop program.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/icons.h"
#include "app/main_window.h"
#include "app/main_window_ui.h"
#include "app/quit_signals.h"
#include "app/translation.h"
#include "core/platform/data_folders.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

std::string UsageText() {
  return R"(Usage:
  cartwhittler [PATH...]            open the window, with the images in PATHs listed
  cartwhittler --help | --version

Cartwhittler trims the padding off Nintendo DS, GBA and 3DS ROM images. A PATH
that is a folder is scanned for images (and archives holding them, as the
settings say); a PATH that is a file is added as it is. A PATH that starts with
"-" goes after "--". Qt's own options (such as -platform NAME) are taken too.

Options:
  --help       show this text
  --version    show the program's version

To trim, list or verify images from a terminal: cartwhittler-cli --help.

Files:
)" + cw::DataFoldersHelpText(cw::DataSearchFolders(cw::ProgramFolder()));
}

// --help and --version are answered before anything needs a display, so that they work over
// ssh and in scripts. Gives the exit status when one of them was asked.
std::optional<int> AnswerWithoutWindow(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg != "--help" && arg != "-h" && arg != "--version") continue;
    const std::string text =
        arg == "--version" ? std::string("cartwhittler " CW_VERSION "\n") : UsageText();
    const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (!written) std::perror("cartwhittler: cannot write to standard output");
    return written ? 0 : 1;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = AnswerWithoutWindow({argv + 1, argv + argc})) {
    return *status;
  }
  // Without a display Qt would abort with a message about platform plugins; say what to do.
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
    std::fputs(
        "cartwhittler: no graphical display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
        "To trim or list images from a terminal, use the command-line program:\n"
        "  cartwhittler-cli --help\n",
        stderr);
    return 1;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("cartwhittler"));
  QApplication::setApplicationVersion(QStringLiteral(CW_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("cartwhittler"));
  QApplication::setWindowIcon(cw::app::ProgramIcon());
  // The window speaks the user's language where a translation exists; Qt's own dialogs too.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qtTexts);
  }
  QTranslator ownTexts;
  if (cw::app::LoadTranslation(ownTexts, QLocale())) QCoreApplication::installTranslator(&ownTexts);
  // Every window's title ends with the program's, in the user's language.
  QApplication::setApplicationDisplayName(cw::app::ProgramTitle());

  cw::app::MainWindow window;
  // Logout, shutdown or a closed terminal close the window as the user would.
  cw::app::QuitSignals quitSignals;
  QObject::connect(&quitSignals, &cw::app::QuitSignals::received, &window,
                   &cw::app::MainWindow::QuitRequested);
  // Qt has taken its own options out of argv; the rest are folders and files.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto end = std::find(args.begin(), args.end(), "--"); end != args.end()) {
    args.erase(end);
  }
  window.FormCreate(args);
  if (!window.GeometryRestored()) cw::app::CenterOnScreen(&window);
  window.show();
  // The start-up update check runs first thing in the event loop, once the window is up; it
  // keeps the window responsive while it waits, and closing the window ends it.
  QTimer::singleShot(0, &window, &cw::app::MainWindow::CheckVersionOnStartUp);
  return QApplication::exec();
}
