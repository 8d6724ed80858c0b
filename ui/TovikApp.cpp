#include "ui/TovikApp.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "monitor/GameMonitor.h"
#include "control/MonitorSurface.h"
#include "platform/NativeDesktop.h"
#include "ui/TovikDlg.h"

namespace quillon {

int CTovikApp::Run(int& argc, char** argv) {
  // --ticker-url URL: the news ticker's file from elsewhere (a mirror, a test server).
  const char* tickerUrl = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ticker-url") != 0) continue;
    if (i + 1 >= argc) {
      std::fprintf(stderr, "quillon: --ticker-url needs an address\n");
      return 2;
    }
    tickerUrl = argv[++i];
  }

  std::string error;
  // The monitor thread's own connection to the desktop.
  std::unique_ptr<DesktopPort> port = CreateNativeDesktopPort(error);
  if (!port) {
    std::fprintf(stderr, "quillon: cannot use the desktop: %s\n", error.c_str());
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillon"));

  WindowEnvironment environment = WindowEnvironment::Desktop();
  if (tickerUrl != nullptr) {
    environment.tickerUrl = tickerUrl;
    environment.tickerUrlFromCommandLine = true;
  }

  CGameMonitor monitor(*port);
  MonitorSurfaceOf<CGameMonitor> surface(monitor);
  {
    CTovikDlg window(surface, environment);
    window.exec();
  }  // the window stops the monitor when it closes
  return 0;
}

}  // namespace quillon
