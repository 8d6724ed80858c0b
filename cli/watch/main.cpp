// quillon-watch: runs the game monitor against the desktop and prints what it sees, so a
// user can tell at a glance whether Quillon recognises their game.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "monitor/GameMonitor.h"
#include "platform/NativeDesktop.h"
#include "cli/common/StandardOptions.h"
#include "cli/watch/WatchReport.h"
#include "core/PayTable.h"
#include "core/TerminalText.h"
#ifdef QUILLON_HAS_HISTORY
#include "cli/history/HandRecording.h"
#include "history/HistoryLocation.h"
#endif

namespace {

volatile std::sig_atomic_t g_stop = 0;

#ifdef QUILLON_HAS_HISTORY
constexpr bool kHasHistory = true;
#else
constexpr bool kHasHistory = false;
#endif

void OnSignal(int) { g_stop = 1; }

#ifdef QUILLON_HAS_HISTORY
#define QUILLON_WATCH_HISTORY_USAGE " [--history FILE|none]"
#define QUILLON_WATCH_HISTORY_TEXT                                                         \
  "\n"                                                                                    \
  "Every hand it sees from the deal to the result goes into the hand history, with you\n" \
  "as the one who chose the hold (see quillon-history).\n"
#else
#define QUILLON_WATCH_HISTORY_USAGE ""
#define QUILLON_WATCH_HISTORY_TEXT ""
#endif
#ifdef _WIN32
#define QUILLON_WATCH_BACKEND_USAGE ""
#define QUILLON_WATCH_BACKEND_TEXT ""
#else
#define QUILLON_WATCH_BACKEND_USAGE " [--backend x11|wayland]"
#define QUILLON_WATCH_BACKEND_TEXT                                                           \
  "  --backend B     the desktop to watch: x11, or wayland through the desktop's screen\n"  \
  "                  cast (default: the session's own; a --display is an X11 one); on\n"     \
  "                  Wayland the desktop portal is asked, else mutter's own interfaces\n"    \
  "                  answer; wayland-portal or wayland-mutter takes only that one\n"
#endif

std::string Usage() {
#ifdef QUILLON_HAS_HISTORY
  const std::string historyHelp = quillon::history::HistoryOptionHelp(18);
#else
  const std::string historyHelp;
#endif
  return std::string(
    "Usage: quillon-watch [--display NAME] [--seconds N] [--references DIR]\n"
    "                     [--paytable NAME|FILE]" QUILLON_WATCH_BACKEND_USAGE
    QUILLON_WATCH_HISTORY_USAGE "\n"
    "\n"
    "Watches the desktop for the joker poker game canvas and prints what Quillon reads from\n"
    "it: each change of the game state, the tokens, the bet, the number of hands played and,\n"
    "while cards are dealt, the five cards with the hold advice of the fixed rules and the\n"
    "hold of best expected value, with the values of both. It never clicks.\n"
    "When it finds the game it says how: as a window of the applet's class, or by the\n"
    "game's logo in a window's picture (a browser's), naming that window and the canvas's\n"
    "origin in it.\n"
    QUILLON_WATCH_HISTORY_TEXT
    "\n"
    "  --display NAME  the X display to watch (default: $DISPLAY)\n"
    QUILLON_WATCH_BACKEND_TEXT
    "  --seconds N     stop after N seconds (default: run until Ctrl-C)\n"
    "  --references DIR  reference bitmaps made by quillon-calibrate (default:\n"
#ifdef _WIN32
    "                  %APPDATA%\\quillon\\references when it exists)\n"
#else
    "                  $XDG_DATA_HOME/quillon/references when it exists)\n"
#endif
    "  --paytable P    the pay table for the values: full-pay (default), 17-7-5 or a\n"
    "                  pay table file (see quillon-hold --help)\n") +
    historyHelp + std::string(
    "  --help          show this text\n"
    "  --version       show the program's version\n"
    "\n"
    "States: NoGame (no game window found), UnknownScreen (game found, screen not\n"
    "recognised), AwaitingBet, ReadyToDeal, HandDealt, LeaveGameDialog.\n"
    "\n"
    "Exit status: 0 when stopped, 1 when the display cannot be used or its X server goes\n"
    "away, 2 for a bad option.\n");
}

// The monitor calls this on its own thread; it only hands the state to the main thread.
class QueueSink : public quillon::CGameMonitorSink {
 public:
  void OnGameState(std::int32_t state, bool) override {
    {
      std::scoped_lock lock(mutex_);
      states_.push_back(state);
    }
    cv_.notify_one();
  }

  // Waits up to `ms` for a notification; false when none came.
  bool Take(std::int32_t& state, int ms) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !states_.empty(); })) {
      return false;
    }
    state = states_.front();
    states_.pop_front();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::int32_t> states_;
};

quillon::watch::Reading Read(quillon::CGameMonitor& monitor, std::int32_t state) {
  quillon::watch::Reading reading;
  reading.state = state;
  reading.tokens = monitor.tokens();
  reading.bet = monitor.bet();
  reading.handsPlayed = monitor.handsPlayed();
  reading.funTitle = monitor.funTitle();
  monitor.CopySnapshot(reading.snapshot);
  reading.location = monitor.location();
  return reading;
}

}  // namespace

int main(int argc, char** argv) {
  std::string display;
  quillon::DesktopBackend asked = quillon::DesktopBackend::kAuto;
  long seconds = -1;
  std::string references;
  quillon::Settings advice;
  advice.Strategy = "best";
  std::optional<std::string> history;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (const auto option = quillon::cli::ClassifyStandardOption(arg);
        option != quillon::cli::StandardOption::kNone) {
      return quillon::cli::AnswerStandardOption(option, "quillon-watch", Usage());
    }
#ifdef _WIN32
    const bool backendOption = false;
#else
    const bool backendOption = arg == "--backend";
#endif
    if ((arg == "--display" || backendOption || arg == "--seconds" || arg == "--references" ||
         arg == "--paytable" || (kHasHistory && arg == "--history")) &&
        i + 1 >= argc) {
      return quillon::cli::UsageError("quillon-watch", arg + " needs a value");
    }
    if (kHasHistory && arg == "--history") {
      history = argv[++i];
      if (history->empty()) {
        return quillon::cli::UsageError("quillon-watch", "--history needs a file name or none");
      }
    } else if (arg == "--display") {
      display = argv[++i];
    } else if (backendOption) {
      if (!quillon::ParseDesktopBackend(argv[++i], asked)) {
        return quillon::cli::UsageError(
            "quillon-watch", "unknown desktop '" + std::string(argv[i]) + "' (" +
                                 quillon::DesktopBackendChoices() + ")");
      }
    } else if (arg == "--references") {
      references = argv[++i];
    } else if (arg == "--paytable") {
      advice.PayTable = argv[++i];
      quillon::PayTable table;
      std::string error;
      if (!quillon::LoadPayTable(advice.PayTable, table, error)) {
        quillon::PrintMessage(stderr, "quillon-watch", error);
        return 2;
      }
    } else if (arg == "--seconds") {
      char* end = nullptr;
      seconds = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || seconds < 0) {
        return quillon::cli::UsageError(
            "quillon-watch", "--seconds needs a whole number, not '" + std::string(argv[i]) + "'");
      }
    } else {
      return quillon::cli::UsageError("quillon-watch", "unknown option '" + arg + "'");
    }
  }

  std::string error;
  const quillon::DesktopBackend backend = quillon::ChosenDesktopBackend(asked, display);
  std::unique_ptr<quillon::DesktopPort> desktop = quillon::OpenDesktopPort(backend, display, error);
  if (!desktop) {
    std::fprintf(stderr,
                 quillon::IsWaylandBackend(backend)
                     ? "quillon-watch: %s\n"
                     : "quillon-watch: %s\n"
                       "Run it inside your desktop session, or name the display with --display.\n",
                 quillon::Printable(error).c_str());
    return 1;
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
#ifdef _WIN32
  std::printf("quillon-watch: watching the desktop for the game (Ctrl-C to stop)\n");
#else
  if (quillon::IsWaylandBackend(backend)) {
    std::printf("quillon-watch: watching the Wayland desktop's screen (%s) for the game (Ctrl-C "
                "to stop)\n",
                quillon::DesktopRouteText(*desktop).c_str());
  } else {
    const char* shown = display.empty() ? std::getenv("DISPLAY") : display.c_str();
    std::printf("quillon-watch: watching %s for the game (Ctrl-C to stop)\n",
                shown != nullptr ? quillon::Printable(shown).c_str() : "the display");
  }
#endif
  std::fflush(stdout);

  quillon::ReferenceSet referenceSet;
  std::vector<std::string> problems;
  quillon::LoadReferenceFolder(quillon::ChooseReferenceFolder(references), referenceSet, problems);
  for (const std::string& problem : problems) {
    quillon::PrintMessage(stderr, "quillon-watch", problem);
  }
  for (int i = 0; i < quillon::kReferenceCount; ++i) {
    std::printf("quillon-watch: %-17s %s\n", quillon::kReferenceSpecs[i].file,
                quillon::Printable(referenceSet.origins[i]).c_str());
  }
  std::fflush(stdout);

  quillon::CGameMonitor monitor(*desktop, referenceSet);
  QueueSink sink;
  quillon::watch::WatchReport report;
  quillon::HoldAdvisor advisor;
  advisor.Configure(advice);
  advisor.WaitUntilBuilt();  // a fraction of a second, before anything is shown
  report.UseAdvisor(&advisor);
  report.ScreenIsTheWindow(quillon::IsWaylandBackend(backend));
#ifdef QUILLON_HAS_HISTORY
  // The person chooses every hold here: this program never clicks.
  quillon::historycli::HandRecording recording(quillon::history::ChooseHistory(history),
                                               "quillon-watch", advice.Strategy, advice.PayTable,
                                               std::nullopt, quillon::history::kChooserPerson);
  monitor.SetHandSink(&recording);
#endif
  monitor.Start(&sink);
  const auto start = std::chrono::steady_clock::now();
  bool lost = false;
  while (g_stop == 0) {
    // Without its server nothing can be found or read any more: say so and end.
    if (desktop->ConnectionLost()) {
      lost = true;
      break;
    }
    if (seconds >= 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(seconds)) {
      break;
    }
    std::int32_t state = 0;
    if (!sink.Take(state, 100)) continue;
    if (auto text = report.Update(Read(monitor, state))) {
      const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("[%7.2fs] %s", at, text->c_str());  // later lines are indented by the report
      std::fflush(stdout);
    }
  }
  monitor.Stop();
  if (lost) {
    std::string lost = quillon::IsWaylandBackend(backend)
                           ? "lost the desktop's screen cast"
                           : "lost the connection to the X server";
    if (const std::string why = desktop->ConnectionLostReason(); !why.empty()) {
      lost += " (";
      lost += why;
      lost += ")";
    }
    lost += "; stopping";
    quillon::PrintMessage(stderr, "quillon-watch", lost);
  }
  std::printf("quillon-watch: stopped after %d hand%s\n", monitor.handsPlayed(),
              monitor.handsPlayed() == 1 ? "" : "s");
  return lost ? 1 : 0;
}
