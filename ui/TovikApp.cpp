#include "ui/TovikApp.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "control/MonitorSurface.h"
#include "monitor/GameMonitor.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11InstanceGuard.h"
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
  std::unique_ptr<DesktopPort> port = CreateX11DesktopPort(error);
  if (!port) {
    std::fprintf(stderr, "quillon: cannot use the X display: %s\n", error.c_str());
    return 1;
  }
  // One assistant per user and display: two would click into each other's hands.
  X11InstanceGuard::Outcome outcome = X11InstanceGuard::Outcome::kFailed;
  WindowId running = 0;
  std::string guardError;
  std::unique_ptr<X11InstanceGuard> guard =
      X11InstanceGuard::Claim("", "QUILLON", outcome, running, guardError);
  if (outcome == X11InstanceGuard::Outcome::kAlreadyRunning) {
    if (running != 0) port->BringToFront(running);
    std::fprintf(stderr, "quillon: already running for this user on this display; %s\n",
                 running != 0 ? "brought its window to the front" : "its window is not up yet");
    return 0;
  }
  if (!guard) {
    std::fprintf(stderr, "quillon: cannot tell whether another quillon runs (%s); starting\n",
                 guardError.c_str());
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillon"));

  WindowEnvironment environment = WindowEnvironment::Desktop();
  if (tickerUrl != nullptr) {
    environment.tickerUrl = tickerUrl;
    environment.tickerUrlFromCommandLine = true;
  }
  // For the end-to-end tests only: QUILLON_TEST_WINDOW_STALL=EVERY:MS holds the window thread
  // up for MS milliseconds at every EVERY-th notification, so that notifications pile up.
  if (const char* stall = std::getenv("QUILLON_TEST_WINDOW_STALL")) {
    int every = 0, ms = 0;
    if (std::sscanf(stall, "%d:%d", &every, &ms) == 2 && every > 0 && ms > 0) {
      environment.beforeNotification = [every, ms, count = 0]() mutable {
        if (++count % every == 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      };
    }
  }

  CGameMonitor monitor(*port);
  MonitorSurfaceOf<CGameMonitor> surface(monitor);
  {
    CTovikDlg window(surface, environment);
    if (guard) guard->PublishWindow(static_cast<WindowId>(window.winId()));
    window.exec();
  }  // the window stops the monitor when it closes
  return 0;
}

}  // namespace quillon
