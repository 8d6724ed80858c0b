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
#include <string>

#include "monitor/GameMonitor.h"
#include "platform/x11/X11Desktop.h"
#include "cli/watch/WatchReport.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

const char kUsage[] =
    "Usage: quillon-watch [--display NAME] [--seconds N]\n"
    "\n"
    "Watches the desktop for the joker poker game canvas and prints what Quillon reads from\n"
    "it: each change of the game state, the tokens, the bet, the number of hands played and,\n"
    "while cards are dealt, the five cards with the hold advice. It never clicks.\n"
    "\n"
    "  --display NAME  the X display to watch (default: $DISPLAY)\n"
    "  --seconds N     stop after N seconds (default: run until Ctrl-C)\n"
    "  --help          show this text\n"
    "\n"
    "States: NoGame (no game window found), UnknownScreen (game found, screen not\n"
    "recognised), AwaitingBet, ReadyToDeal, HandDealt, LeaveGameDialog.\n"
    "\n"
    "Exit status: 0 when stopped, 1 when the display cannot be used or its X server goes\n"
    "away, 2 for a bad option.\n";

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
  return reading;
}

}  // namespace

int main(int argc, char** argv) {
  std::string display;
  long seconds = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--display" && i + 1 < argc) {
      display = argv[++i];
    } else if (arg == "--seconds" && i + 1 < argc) {
      char* end = nullptr;
      seconds = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || seconds < 0) {
        std::fprintf(stderr, "quillon-watch: --seconds needs a whole number, not '%s'\n", argv[i]);
        return 2;
      }
    } else {
      std::fprintf(stderr, "quillon-watch: unknown option '%s' (try --help)\n", arg.c_str());
      return 2;
    }
  }

  std::string error;
  std::unique_ptr<quillon::X11Desktop> desktop = quillon::X11Desktop::Create(display, error);
  if (!desktop) {
    std::fprintf(stderr,
                 "quillon-watch: %s\n"
                 "Run it inside your desktop session, or name the display with --display.\n",
                 error.c_str());
    return 1;
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("quillon-watch: watching %s for the game (Ctrl-C to stop)\n",
              display.empty() ? (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "the display")
                              : display.c_str());
  std::fflush(stdout);

  quillon::CGameMonitor monitor(*desktop);
  QueueSink sink;
  quillon::watch::WatchReport report;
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
    std::fprintf(stderr, "quillon-watch: lost the connection to the X server; stopping\n");
  }
  std::printf("quillon-watch: stopped after %d hand%s\n", monitor.handsPlayed(),
              monitor.handsPlayed() == 1 ? "" : "s");
  return lost ? 1 : 0;
}
