// quillon-play: autoplay from the command line, without the assistant's window.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/common/StandardOptions.h"
#include "cli/play/PlayLoop.h"
#include "cli/play/PlayOptions.h"
#include "settings/Config.h"

#ifdef _WIN32
#include "platform/win32/Win32Desktop.h"
#else
#include "platform/x11/X11Desktop.h"
#endif

namespace {

std::atomic<bool> g_interrupt{false};

void OnSignal(int) {
  g_interrupt.store(true);
}

std::unique_ptr<quillon::DesktopPort> OpenDesktop(const std::string& display, std::string& error) {
#ifdef _WIN32
  (void)display;
  return quillon::CreateWin32DesktopPort(error);
#else
  return quillon::X11Desktop::Create(display, error);
#endif
}

const char* EndText(quillon::play::PlayEnd end) {
  switch (end) {
    case quillon::play::PlayEnd::kHands:
      return "the hands asked for are played";
    case quillon::play::PlayEnd::kSeconds:
      return "the time asked for is up";
    case quillon::play::PlayEnd::kInterrupted:
      return "interrupted";
    case quillon::play::PlayEnd::kAutoplayOff:
      return "the settings' play time is over";
    case quillon::play::PlayEnd::kConnectionLost:
      return "the connection to the desktop was lost";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillon;
  play::PlayOptions options;
  std::string message;
  switch (
      play::ParsePlayOptions(std::vector<std::string>(argv + 1, argv + argc), options, message)) {
    case play::ParseResult::kHelp:
      return cli::AnswerStandardOption(cli::StandardOption::kHelp, "quillon-play",
                                       play::PlayUsage());
    case play::ParseResult::kVersion:
      return cli::AnswerStandardOption(cli::StandardOption::kVersion, "quillon-play",
                                       play::PlayUsage());
    case play::ParseResult::kError:
      return cli::UsageError("quillon-play", message);
    case play::ParseResult::kRun:
      break;
  }

  const std::filesystem::path settingsFile = options.settingsFile.empty()
                                                 ? CConfig::DefaultPath()
                                                 : std::filesystem::path(options.settingsFile);
  if (!options.settingsFile.empty() && !std::filesystem::exists(settingsFile)) {
    std::fprintf(stderr, "quillon-play: no settings file at %s\n", options.settingsFile.c_str());
    return 2;
  }
  Settings settings;
  LoadSettings(settings, settingsFile);  // an unreadable file gives the defaults, as in the window

  std::string error;
  std::unique_ptr<DesktopPort> monitorPort = OpenDesktop(options.display, error);
  std::unique_ptr<DesktopPort> hostPort =
      monitorPort ? OpenDesktop(options.display, error) : nullptr;
  if (!monitorPort || !hostPort) {
    std::fprintf(stderr, "quillon-play: %s\n", error.c_str());
    return 1;
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("quillon-play: playing (bet %d, play speed %d ms; Ctrl-C to stop)\n",
              settings.BetValue, settings.PlaySpeed);
  std::fflush(stdout);

  play::PlayLimits limits;
  limits.hands = options.hands;
  limits.seconds = options.seconds;
  const play::PlayResult result =
      play::RunPlay(*monitorPort, *hostPort, settings, limits, g_interrupt, stdout);
  std::printf("quillon-play: stopped after %d hand%s: %s\n", result.hands,
              result.hands == 1 ? "" : "s", EndText(result.end));
  if (result.end == play::PlayEnd::kConnectionLost) {
    std::fprintf(stderr, "quillon-play: the connection to the desktop was lost; stopping\n");
    return 1;
  }
  return 0;
}
