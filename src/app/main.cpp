// cartwhittler: the desktop program.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/icons.h"
#include "app/main_window.h"
#include "app/main_window_ui.h"
#include "app/quit_signals.h"
#include "app/translation.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

int main(int argc, char** argv) {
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
  QApplication::setApplicationDisplayName(cw::app::ProgramTitle());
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

  cw::app::MainWindow window;
  // Logout, shutdown or a closed terminal close the window as the user would.
  cw::app::QuitSignals quitSignals;
  QObject::connect(&quitSignals, &cw::app::QuitSignals::received, &window,
                   &cw::app::MainWindow::QuitRequested);
  // Qt has taken its own options out of argv; the rest are folders and files.
  const std::vector<std::string> args(argv + 1, argv + argc);
  window.FormCreate(args);
  if (!window.GeometryRestored()) cw::app::CenterOnScreen(&window);
  window.show();
  // The start-up update check runs first thing in the event loop, once the window is up; it
  // keeps the window responsive while it waits, and closing the window ends it.
  QTimer::singleShot(0, &window, &cw::app::MainWindow::CheckVersionOnStartUp);
  return QApplication::exec();
}
