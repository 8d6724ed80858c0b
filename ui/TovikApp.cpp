#include "ui/TovikApp.h"

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/common/StandardOptions.h"
#include "monitor/GameMonitor.h"
#include "control/MonitorSurface.h"
#include "platform/NativeDesktop.h"
#include "ui/AssistantCommandLine.h"
#include "settings/SettingsLocation.h"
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
  std::unique_ptr<DesktopPort> port = CreateNativeDesktopPort(error);
  if (!port) {
    std::fprintf(stderr, "quillon: cannot use the desktop: %s\n", error.c_str());
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillon"));

  // Reference bitmaps: the folder named on the command line, else a "references" folder
  // beside the program (portable use), else the user's data folder, else the compiled-in set.
  std::string referenceFolder = options.references;
  if (referenceFolder.empty()) {
    const std::filesystem::path programDir = QCoreApplication::applicationDirPath().toStdString();
    if (auto found = FindReferenceFolder(programDir, UserFoldersFromEnvironment()))
      referenceFolder = found->string();
  }
  ReferenceSet referenceSet;
  std::vector<std::string> problems;
  LoadReferenceFolder(referenceFolder, referenceSet, problems);
  for (const std::string& problem : problems)
    std::fprintf(stderr, "quillon: %s\n", problem.c_str());

  WindowEnvironment environment = WindowEnvironment::Desktop();
  if (options.tickerUrl) {
    environment.tickerUrl = *options.tickerUrl;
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
