// Cost of the monitor on a real X server (its own Xvfb + fluxbox) against quillon-table:
//   1. one poll of the dealt screen, the heaviest poll, without the two 1 ms sleeps of the
//      confirmed token read (they are required; everything else is measured);
//   2. CPU of the monitor thread watching an idle table for 30 s, on its bet screen and on
//      its dealt screen (the heaviest poll);
//   3. CPU of the monitor thread with no game on a desktop of 30 windows, for 30 s.
// Usage: bench_monitor [--polls N] [--seconds S]
#include <sys/resource.h>
#include <time.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/CrowdedDesktop.h"
#include "bench/support/DealtTable.h"
#include "monitor/GameMonitor.h"
#include "platform/x11/X11Desktop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/XSession.h"

namespace quillon {
namespace {

// Forwards everything to the real desktop; sleeps are counted and, when `skipSleeps` is set,
// not slept, so a poll's own work can be timed apart from its required pauses.
class TimingPort : public DesktopPort {
 public:
  explicit TimingPort(DesktopPort& real) : real_(real) {}
  bool skipSleeps = false;
  std::uint64_t sleptMs = 0;

  std::vector<WindowId> TopLevelWindows() override { return real_.TopLevelWindows(); }
  std::vector<WindowId> Descendants(WindowId w) override { return real_.Descendants(w); }
  bool ClassName(WindowId w, std::string& out) override { return real_.ClassName(w, out); }
  std::string Title(WindowId w) override { return real_.Title(w); }
  WindowId Parent(WindowId w) override { return real_.Parent(w); }
  WindowId FirstChild(WindowId w) override { return real_.FirstChild(w); }
  bool Exists(WindowId w) override { return real_.Exists(w); }
  WindowId FindTopLevel(const std::string& c, const std::string& t) override {
    return real_.FindTopLevel(c, t);
  }
  WindowId ForegroundWindow() override { return real_.ForegroundWindow(); }
  void BringToFront(WindowId w) override { real_.BringToFront(w); }
  bool ClientRect(WindowId w, PortRect& out) override { return real_.ClientRect(w, out); }
  bool Capture(WindowId w, const PortRect& r, PixelRows& out) override {
    return real_.Capture(w, r, out);
  }
  bool ClientToScreen(WindowId w, PortPoint& p) override { return real_.ClientToScreen(w, p); }
  void ScreenSize(std::int32_t& w, std::int32_t& h) override { real_.ScreenSize(w, h); }
  bool CursorPos(PortPoint& out) override { return real_.CursorPos(out); }
  void MoveAbsolute(std::int32_t x, std::int32_t y) override { real_.MoveAbsolute(x, y); }
  void LeftDown() override { real_.LeftDown(); }
  void LeftUp() override { real_.LeftUp(); }
  std::uint32_t TickCount() override { return real_.TickCount(); }
  void Sleep(std::uint32_t ms) override {
    sleptMs += ms;
    if (!skipSleeps) real_.Sleep(ms);
  }

 private:
  DesktopPort& real_;
};

class Recorder : public CGameMonitorSink {
 public:
  // The last state reported while the thread ran (the final Stopped is not kept).
  void OnGameState(std::int32_t state, bool) override {
    if (state != Stopped) last.store(state);
  }
  std::atomic<std::int32_t> last{0};
};

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU used by every thread but the calling one (the monitor thread, here), over `seconds`.
double MonitorThreadCpuShare(CGameMonitor& monitor, Recorder& sink, int seconds) {
  const double processBefore = CpuSeconds(RUSAGE_SELF);
  const double mainBefore = CpuSeconds(RUSAGE_THREAD);
  const auto start = std::chrono::steady_clock::now();
  monitor.Start(&sink);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  monitor.Stop();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double used = (CpuSeconds(RUSAGE_SELF) - processBefore) - (CpuSeconds(RUSAGE_THREAD) - mainBefore);
  return used / wall;
}

int Run(int polls, int seconds) {
  test::XSession session;
  std::string error;
  if (!session.Start(error)) {
    std::fprintf(stderr, "bench_monitor: %s\n", error.c_str());
    return 1;
  }
  auto x11 = X11Desktop::Create(session.display(), error);
  if (!x11) {
    std::fprintf(stderr, "bench_monitor: %s\n", error.c_str());
    return 1;
  }
  TimingPort port(*x11);

  // 1. The dealt screen.
  test::ChildProcess table({QUILLON_TABLE_PATH, "--seed", "5"});
  {
    // 2a. The table as it opens, waiting for a bet.
    CGameMonitor monitor(*x11);
    Recorder sink;
    const double share = MonitorThreadCpuShare(monitor, sink, seconds);
    std::printf("Monitor thread watching an idle table on its bet screen for %d s: %.2f %% of "
                "one core (state %d)\n", seconds, share * 100.0, sink.last.load());
  }
  {
    CGameMonitor monitor(port);
    if (!bench::DealAHand(monitor, "bench_monitor")) return 1;
    const auto measure = [&](bool skip) {
      port.skipSleeps = skip;
      std::vector<double> ms;
      std::vector<double> cpu;
      for (int i = 0; i < polls; ++i) {
        port.sleptMs = 0;
        const double c0 = ThreadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        monitor.Poll();
        const auto t1 = std::chrono::steady_clock::now();
        cpu.push_back(ThreadCpuMs() - c0);
        if (monitor.state() != HandDealt || port.sleptMs != 2) {
          std::fprintf(stderr, "bench_monitor: poll %d was not a full dealt-screen poll\n", i);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
      std::sort(ms.begin(), ms.end());
      std::sort(cpu.begin(), cpu.end());
      std::printf("  %-31s wall median %.3f ms  p10 %.3f  p90 %.3f  max %.3f;"
                  " CPU of this thread median %.3f ms  (%d polls)\n",
                  skip ? "without the two 1 ms sleeps:" : "as run (with the 1 ms sleeps):",
                  ms[ms.size() / 2], ms[ms.size() / 10], ms[ms.size() * 9 / 10], ms.back(),
                  cpu[cpu.size() / 2], polls);
    };
    std::printf(
        "Poll of the dealt screen (the buttons, five cards with their HELD marks, three "
        "token reads):\n");
    measure(true);
    measure(false);
    port.skipSleeps = false;
    GameSnapshot s;
    monitor.CopySnapshot(s);
    std::printf("  cards read:");
    for (const CardSlot& slot : s.slots) std::printf(" %c%c", slot.rankLetter, slot.suitLetter);
    std::printf("  tokens %d  bet %d\n", monitor.tokens(), monitor.bet());
  }

  // 2b. The idle table on its dealt screen: the heaviest poll, ten times a second.
  {
    CGameMonitor monitor(*x11);
    Recorder sink;
    const double share = MonitorThreadCpuShare(monitor, sink, seconds);
    std::printf("Monitor thread watching an idle table on its dealt screen for %d s: %.2f %% of "
                "one core\n", seconds, share * 100.0);
  }
  table.Stop();

  // 3. No game, 30 windows with a child each.
  xcb_connection_t* conn = xcb_connect(session.display().c_str(), nullptr);
  bench::AddWindowsWithAChild(conn, 30);
  std::this_thread::sleep_for(std::chrono::seconds(1));  // let the window manager adopt them
  {
    const std::size_t tops = x11->TopLevelWindows().size();
    CGameMonitor monitor(*x11);
    Recorder sink;
    const double share = MonitorThreadCpuShare(monitor, sink, seconds);
    std::printf("Monitor thread with no game on a desktop of %zu top-level windows for %d s: "
                "%.2f %% of one core (state %d)\n",
                tops, seconds, share * 100.0, sink.last.load());
  }
  xcb_disconnect(conn);
  return 0;
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  int polls = 500;
  int seconds = 30;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--polls") == 0) polls = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
  }
  return quillon::Run(polls, seconds);
}
