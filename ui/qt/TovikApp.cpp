#include "ui/qt/TovikApp.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/common/StandardOptions.h"
#include "control/MonitorSurface.h"
#include "core/TerminalText.h"
#ifdef QUILLON_HAS_HISTORY
#include "history/HistoryLocation.h"
#endif
#include "monitor/GameMonitor.h"
#include "platform/NativeDesktop.h"
#include "platform/PlayerGuard.h"
#include "settings/SettingsLocation.h"
#include "window/AssistantCommandLine.h"
#include "ui/qt/TovikDlg.h"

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
  // The monitor thread's own connection to the desktop: X11's, or on a Wayland session its
  // screen cast and remote desktop.
  const DesktopBackend backend = ChosenDesktopBackend(options.backend, "");
  std::unique_ptr<DesktopPort> port = OpenDesktopPort(backend, "", error);
  if (!port) {
    PrintMessage(stderr, "quillon", "cannot use the desktop: " + error);
    return 1;
  }
  if (const std::string route = DesktopRouteText(*port); !route.empty()) {
    std::fprintf(stderr, "quillon: on the Wayland desktop's screen, %s\n", route.c_str());
  }
  // One player per user and display: two would click into each other's hands.
  PlayerGuard::Outcome outcome = PlayerGuard::Outcome::kFailed;
  PlayerGuard::Holder holder;
  std::string guardError;
  std::unique_ptr<PlayerGuard> guard =
      ClaimDesktopPlayerGuard(backend, "", "quillon", outcome, holder, guardError);
  if (outcome == PlayerGuard::Outcome::kAlreadyRunning) {
    if (holder.program == "quillon-play") {
      std::fprintf(stderr,
                   "quillon: quillon-play is playing for this user on this display; stop it "
                   "first (Ctrl-C in its terminal)\n");
      return 0;
    }
    if (IsWaylandBackend(backend)) {
      // Wayland lets no program raise another's window.
      std::fprintf(stderr, "quillon: already running for this user on this desktop; its window "
                           "is among your open windows\n");
      return 0;
    }
    if (holder.window != 0) port->BringToFront(holder.window);
    std::fprintf(
        stderr, "quillon: already running for this user on this display; %s\n",
        holder.window != 0 ? "brought its window to the front" : "its window is not up yet");
    return 0;
  }
  if (!guard) {
    PrintMessage(stderr, "quillon",
                 "cannot tell whether another quillon runs (" + guardError + "); starting");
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
  for (const std::string& problem : problems) PrintMessage(stderr, "quillon", problem);

  WindowEnvironment environment = WindowEnvironment::Desktop();
#ifdef QUILLON_HAS_HISTORY
  // The hand history, by the same rule as quillon-play's and quillon-watch's. Without one
  // the hands are still followed and valued for the coach.
  environment.followHands = true;
  const history::HistoryChoice historyChoice = history::ChooseHistory(options.history);
  if (!historyChoice.none) {
    std::string historyError;
    if (history::PrepareHistoryFolder(historyChoice, historyError)) {
      environment.historyFile = historyChoice.file;
    } else {
      PrintMessage(stderr, "quillon",
                   "the hand history " + historyChoice.file.string() +
                       " cannot be used: " + historyError + "; recording nothing");
    }
  }
#endif
  if (options.tickerUrl) {
    environment.tickerUrl = *options.tickerUrl;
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

  CGameMonitor monitor(*port, referenceSet);
  MonitorSurfaceOf<CGameMonitor> surface(monitor);
  {
    CTovikDlg window(surface, environment);
    if (guard) guard->PublishWindow(static_cast<WindowId>(window.winId()));
    // The window runs in the application's loop, not in a loop of its own: hiding a dialog
    // ends its exec(), and minimising to the tray hides it. The program ends when the window
    // is closed (done), not when it is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);
    window.show();
    app.exec();
  }  // the window stops the monitor when it closes
  return 0;
}

}  // namespace quillon
