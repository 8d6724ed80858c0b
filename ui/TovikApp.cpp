#include "ui/TovikApp.h"

#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/common/StandardOptions.h"
#include "monitor/GameMonitor.h"
#include "platform/x11/X11Desktop.h"
#include "control/MonitorSurface.h"
#include "ui/AssistantCommandLine.h"
#include "ui/TovikDlg.h"

namespace quillon {

int CTovikApp::Run(int& argc, char** argv) {
  // The command line is read before anything else, so that --help, --version and a misspelt
  // option answer without a display.
  AssistantOptions options;
  std::string message;
  switch (ParseAssistantCommandLine(std::vector<std::string>(argv + 1, argv + argc), options,
                                    message)) {
    case AssistantCommand::kHelp:
      return cli::AnswerStandardOption(cli::StandardOption::kHelp, "quillon", AssistantUsage());
    case AssistantCommand::kVersion:
      return cli::AnswerStandardOption(cli::StandardOption::kVersion, "quillon", AssistantUsage());
    case AssistantCommand::kError:
      return cli::UsageError("quillon", message);
    case AssistantCommand::kRun:
      break;
  }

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
  if (options.tickerUrl) {
    environment.tickerUrl = *options.tickerUrl;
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
