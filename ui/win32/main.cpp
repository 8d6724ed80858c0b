// quillon.exe: the assistant window on Windows. The command line is read first, so that
// --help, --version and a misspelt option answer at once: on the console or the files the
// program was started with, else in a message box.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/common/StandardOptions.h"
#include "control/MonitorSurface.h"
#include "core/TerminalText.h"
#ifdef QUILLON_HAS_HISTORY
#include "history/HistoryLocation.h"
#endif
#include "monitor/GameMonitor.h"
#include "monitor/ReferenceSet.h"
#include "platform/PlayerGuard.h"
#include "platform/win32/Win32Desktop.h"
#include "res/WebHosts.h"
#include "settings/SettingsLocation.h"
#include "ui/win32/TovikWindow.h"
#include "window/AssistantCommandLine.h"
#include "window/WindowMessages.h"

namespace quillon {
namespace {

#ifdef QUILLON_HAS_HISTORY
constexpr bool kKeepsHistory = true;
constexpr AssistantCommandLineRules kCommandLine = kWin32CommandLine;
#else
constexpr bool kKeepsHistory = false;
constexpr AssistantCommandLineRules kCommandLine = kWin32CommandLineWithoutHistory;
#endif

// The arguments as the C runtime split the command line (a Unicode program: wide strings),
// which spares loading shell32 at start for CommandLineToArgvW.
std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  if (__wargv == nullptr) return args;
  for (int i = 1; i < __argc; ++i) args.push_back(Utf8FromWide(__wargv[i]));
  return args;
}

std::filesystem::path ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::filesystem::current_path();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path();
}

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Standard output and error: the files or pipes the program was started with; else the
// console it was started from. False when it has neither (started from the desktop).
bool ConnectStandardStreams() {
  if (Usable(GetStdHandle(STD_OUTPUT_HANDLE)) || Usable(GetStdHandle(STD_ERROR_HANDLE))) {
    return true;
  }
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  std::FILE* ignored = nullptr;
  freopen_s(&ignored, "CONOUT$", "w", stdout);
  freopen_s(&ignored, "CONOUT$", "w", stderr);
  return true;
}

void ShowMessage(const std::string& text, UINT icon) {
  MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(kMessageTitle).c_str(),
              MB_OK | icon);
}

// Answers --help, --version or a usage error; returns the exit status.
int AnswerCommandLine(AssistantCommand command, const std::string& message) {
  const bool console = ConnectStandardStreams();
  switch (command) {
    case AssistantCommand::kHelp:
      if (!console) {
        ShowMessage(AssistantUsageWin32(kKeepsHistory), MB_ICONINFORMATION);
        return 0;
      }
      return cli::AnswerStandardOption(cli::StandardOption::kHelp, "quillon",
                                       AssistantUsageWin32(kKeepsHistory));
    case AssistantCommand::kVersion:
      if (!console) {
        ShowMessage(cli::VersionLine("quillon") + "\n" + cli::LicenceLine(), MB_ICONINFORMATION);
        return 0;
      }
      return cli::AnswerStandardOption(cli::StandardOption::kVersion, "quillon",
                                       AssistantUsageWin32(kKeepsHistory));
    default:
      if (!console) {
        ShowMessage("quillon: " + message + "\nTry 'quillon --help' for more information.",
                    MB_ICONERROR);
        return cli::kExitUsage;
      }
      return cli::UsageError("quillon", message);
  }
}

int Run(HINSTANCE instance) {
  AssistantOptions options;
  std::string message;
  const AssistantCommand command =
      ParseAssistantCommandLine(Arguments(), options, message, kCommandLine);
  if (command != AssistantCommand::kRun) return AnswerCommandLine(command, message);
  ConnectStandardStreams();  // for the problems told on standard error, where there is one

  std::string error;
  // The monitor thread's own connection to the desktop.
  std::unique_ptr<DesktopPort> port = CreateWin32DesktopPort(error);
  if (!port) {
    ShowMessage("Quillon cannot use the desktop: " + error, MB_ICONERROR);
    return 1;
  }
  // One player per user and session: two would click into each other's hands.
  PlayerGuard::Outcome outcome = PlayerGuard::Outcome::kFailed;
  PlayerGuard::Holder holder;
  std::string guardError;
  std::unique_ptr<PlayerGuard> guard =
      ClaimPlayerGuard("", "quillon", outcome, holder, guardError);
  if (outcome == PlayerGuard::Outcome::kAlreadyRunning) {
    if (holder.program == "quillon-play") {
      std::fprintf(stderr,
                   "quillon: quillon-play is playing for this user; stop it first (Ctrl-C in "
                   "its console)\n");
      return 0;
    }
    if (holder.window != 0) {
      // The window may be hidden in the tray: it shows itself on this message.
      const HWND window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(
          static_cast<std::int32_t>(holder.window)));
      PostMessageW(window, CTovikWindow::ShowWindowMessage(), 0, 0);
      port->BringToFront(holder.window);
    }
    std::fprintf(stderr, "quillon: already running for this user; %s\n",
                 holder.window != 0 ? "brought its window to the front"
                                    : "its window is not up yet");
    return 0;
  }
  if (!guard) {
    PrintMessage(stderr, "quillon",
                 "cannot tell whether another quillon runs (" + guardError + "); starting");
  }

  // Reference bitmaps: the folder named on the command line, else a "references" folder
  // beside the program (portable use), else the user's data folder, else the compiled-in set.
  const std::filesystem::path programDir = ProgramFolder();
  const UserFolders folders = UserFoldersFromEnvironment();
  std::string referenceFolder = options.references;
  if (referenceFolder.empty()) {
    if (auto found = FindReferenceFolder(programDir, folders)) referenceFolder = found->string();
  }
  ReferenceSet referenceSet;
  std::vector<std::string> problems;
  LoadReferenceFolder(referenceFolder, referenceSet, problems);
  for (const std::string& problem : problems) PrintMessage(stderr, "quillon", problem);

  CGameMonitor monitor(*port, referenceSet);
  MonitorSurfaceOf<CGameMonitor> surface(monitor);
  CTovikWindow window(instance, surface, ChooseSettingsFile(programDir, folders));
  if (options.tickerUrl) {
    window.SetTickerAddress(*options.tickerUrl, true);
  } else {
    window.SetTickerAddress(TickerFileUrl(), false);
  }
#ifdef QUILLON_HAS_HISTORY
  // The hand history, by the same rule as quillon-play's and quillon-watch's. Without one
  // the hands are still followed and valued for the coach.
  std::filesystem::path historyFile;
  const history::HistoryChoice historyChoice = history::ChooseHistory(options.history);
  if (!historyChoice.none) {
    std::string historyError;
    if (history::PrepareHistoryFolder(historyChoice, historyError)) {
      historyFile = historyChoice.file;
    } else {
      PrintMessage(stderr, "quillon",
                   "the hand history " + historyChoice.file.string() +
                       " cannot be used: " + historyError + "; recording nothing");
    }
  }
  window.FollowHands(historyFile);
#endif
  if (!window.Create()) {
    ShowMessage("Quillon cannot open its window (error " + std::to_string(GetLastError()) + ")",
                MB_ICONERROR);
    return 1;
  }
  if (guard) {
    // User handles are 32-bit values on 64-bit Windows too, as the desktop port keeps them.
    guard->PublishWindow(
        static_cast<WindowId>(static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(window.hwnd()))));
  }
  return window.RunMessageLoop();
}

}  // namespace
}  // namespace quillon

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  const int code = quillon::Run(instance);
  std::fflush(nullptr);
  return code;
}
