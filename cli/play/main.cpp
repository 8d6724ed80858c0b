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
#include "core/PayTable.h"
#include "core/TerminalText.h"
#include "platform/PlayerGuard.h"
#include "settings/Config.h"
#ifdef QUILLON_HAS_HISTORY
#include "cli/history/HandRecording.h"
#endif

#include "platform/NativeDesktop.h"

namespace {

std::atomic<bool> g_interrupt{false};

void OnSignal(int) {
  g_interrupt.store(true);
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
  std::error_code ec;
  if (!options.settingsFile.empty() && !std::filesystem::exists(settingsFile, ec)) {
    PrintMessage(stderr, "quillon-play", "no settings file at " + options.settingsFile);
    return 2;
  }
  Settings settings;
  // Playing with the defaults in place of the file asked for would be playing something
  // nobody chose: a file that is there but cannot be read stops the start, like a missing one.
  if (std::string problem; !LoadSettings(settings, settingsFile, &problem)) {
    PrintMessage(stderr, "quillon-play",
                 "the settings file " + settingsFile.string() + ": " + problem);
    return 2;
  }
  if (!options.strategy.empty()) settings.Strategy = options.strategy;
  if (!options.payTable.empty()) settings.PayTable = options.payTable;
  // The window falls back to full pay for a table it cannot use and says so; here there is
  // nobody to see that, so a table that cannot be used is an error, as in quillon-hold.
  if (settings.Strategy == "best" || !options.payTable.empty()) {
    PayTable table;
    std::string tableError;
    if (!LoadPayTable(settings.PayTable, table, tableError)) {
      PrintMessage(stderr, "quillon-play",
                   tableError + (options.payTable.empty()
                                     ? " (the pay table of " + settingsFile.string() + ")"
                                     : std::string()));
      return 2;
    }
  }

  std::string error;
  const DesktopBackend backend = ChosenDesktopBackend(options.backend, options.display);
  std::unique_ptr<DesktopPort> monitorPort = OpenDesktopPort(backend, options.display, error);
  std::unique_ptr<DesktopPort> hostPort =
      monitorPort ? SecondDesktopPort(*monitorPort, backend, options.display, error) : nullptr;
  if (!monitorPort || !hostPort) {
    PrintMessage(stderr, "quillon-play", error);
    return 1;
  }
  if (const std::string route = DesktopRouteText(*monitorPort); !route.empty()) {
    std::printf("quillon-play: on the Wayland desktop's screen, %s\n", route.c_str());
  }
  // One player per user and display: beside the assistant or another quillon-play, the two
  // would click into each other's hands.
  PlayerGuard::Outcome outcome = PlayerGuard::Outcome::kFailed;
  PlayerGuard::Holder holder;
  std::string guardError;
  const std::unique_ptr<PlayerGuard> guard =
      ClaimDesktopPlayerGuard(backend, options.display, "quillon-play", outcome, holder,
                              guardError);
  if (outcome == PlayerGuard::Outcome::kAlreadyRunning) {
    const std::string who = holder.program.empty() ? "another player" : holder.program;
    PrintMessage(stderr, "quillon-play",
                 who + " is already playing for this user on this display; not starting");
    return 1;
  }
  if (!guard) {
    PrintMessage(stderr, "quillon-play",
                 "cannot tell whether another player runs (" + guardError + "); playing");
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
#ifdef SIGHUP
  std::signal(SIGHUP, OnSignal);  // the terminal closed: stop and still say what was played
#endif
  const std::string advice = settings.Strategy == "best"
                                 ? "holds of best expected value, pay table " + settings.PayTable
                                 : std::string("the fixed hold rules");
  std::printf("quillon-play: playing (bet %d, play speed %d ms, %s; Ctrl-C to stop)\n",
              settings.BetValue, settings.PlaySpeed, Printable(advice).c_str());
  std::fflush(stdout);

  ReferenceSet references;
  std::vector<std::string> problems;
  LoadReferenceFolder(ChooseReferenceFolder(options.references), references, problems);
  for (const std::string& problem : problems) PrintMessage(stderr, "quillon-play", problem);

  play::PlayLimits limits;
  limits.hands = options.hands;
  limits.seconds = options.seconds;
  CHandSink* handSink = nullptr;
#ifdef QUILLON_HAS_HISTORY
  // Autoplay chooses every hold of this session.
  historycli::HandRecording recording(history::ChooseHistory(options.history), "quillon-play",
                                      settings.Strategy, settings.PayTable, settings.PlaySpeed,
                                      history::kChooserAutoplay);
  handSink = &recording;
#endif
  const play::PlayResult result =
      play::RunPlay(*monitorPort, *hostPort, settings, limits, g_interrupt, stdout, handSink,
                    &references);
  std::printf("quillon-play: stopped after %d hand%s: %s\n", result.hands,
              result.hands == 1 ? "" : "s", EndText(result.end));
  if (result.end == play::PlayEnd::kConnectionLost) {
    std::string lost = "the connection to the desktop was lost";
    for (DesktopPort* port : {monitorPort.get(), hostPort.get()}) {
      if (const std::string why = port->ConnectionLostReason(); !why.empty()) {
        lost += " (";
        lost += why;
        lost += ")";
        break;
      }
    }
    lost += "; stopping";
    PrintMessage(stderr, "quillon-play", lost);
    return 1;
  }
  return 0;
}
