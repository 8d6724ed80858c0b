#include "ui/TovikApp.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "monitor/GameMonitor.h"
#include "platform/x11/X11Desktop.h"
#include "control/MonitorSurface.h"
#include "ui/TovikDlg.h"

namespace quillon {

int CTovikApp::Run(int& argc, char** argv) {
  // --ticker-url URL: the news ticker's file from elsewhere (a mirror, a test server).
  const char* tickerUrl = nullptr;
  // --references DIR: reference bitmaps made by quillon-calibrate for the user's own game.
  std::string references;
  for (int i = 1; i < argc; ++i) {
    const bool ticker = std::strcmp(argv[i], "--ticker-url") == 0;
    if (!ticker && std::strcmp(argv[i], "--references") != 0) continue;
    if (i + 1 >= argc) {
      std::fprintf(stderr, "quillon: %s needs %s\n", argv[i], ticker ? "an address" : "a folder");
      return 2;
    }
    if (ticker) {
      tickerUrl = argv[++i];
    } else {
      references = argv[++i];
    }
  }
  ReferenceSet referenceSet;
  std::vector<std::string> problems;
  LoadReferenceFolder(ChooseReferenceFolder(references), referenceSet, problems);
  for (const std::string& problem : problems)
    std::fprintf(stderr, "quillon: %s\n", problem.c_str());

  std::string error;
  // The monitor thread's own connection to the desktop.
  std::unique_ptr<DesktopPort> port = CreateX11DesktopPort(error);
  if (!port) {
    std::fprintf(stderr, "quillon: cannot use the X display: %s\n", error.c_str());
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillon"));

  WindowEnvironment environment = WindowEnvironment::Desktop();
  if (tickerUrl != nullptr) {
    environment.tickerUrl = tickerUrl;
    environment.tickerUrlFromCommandLine = true;
  }

  CGameMonitor monitor(*port, referenceSet);
  MonitorSurfaceOf<CGameMonitor> surface(monitor);
  {
    CTovikDlg window(surface, environment);
    window.exec();
  }  // the window stops the monitor when it closes
  return 0;
}

}  // namespace quillon
