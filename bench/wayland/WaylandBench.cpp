// The Wayland desktop port beside the X11 one on the same table in the same run. Run inside a
// Wayland desktop (bench/wayland/compare-backends.sh starts a headless one): the practice table
// is an X client under the compositor's Xwayland, which the X11 port reads and clicks directly
// and the Wayland port through the compositor's screen cast and remote desktop.
//   1. one poll of the dealt screen, with each port;
//   2. the CPU of a monitor watching the idle table on its dealt screen for S seconds, with
//      each port: this process (the monitor thread and, on Wayland, PipeWire's thread) and the
//      compositor in the same seconds (it makes the screen cast's frames).
// Usage: bench_wayland [--polls N] [--seconds S]   ($WAYLAND_SESSION_COMPOSITOR_PID: the
// compositor, when known)
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/DealtTable.h"
#include "monitor/GameMonitor.h"
#include "platform/wayland/WaylandDesktop.h"
#include "platform/x11/X11Desktop.h"
#include "tests/support/ChildProcess.h"

namespace quillon {
namespace {

class Recorder : public CGameMonitorSink {
 public:
  void OnGameState(std::int32_t state, bool) override {
    if (state != Stopped) last.store(state);
  }
  std::atomic<std::int32_t> last{0};
};

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double MainThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds another process has used so far (utime + stime), -1 when it cannot be read.
double OtherProcessCpuSeconds(long pid) {
  if (pid <= 0) return -1;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Fields after the name: state is field 3; utime and stime are fields 14 and 15.
  std::vector<std::string> fields;
  std::size_t at = close + 2;
  while (at < text.size()) {
    const std::size_t end = text.find(' ', at);
    fields.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (fields.size() < 13) return -1;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (std::strtod(fields[11].c_str(), nullptr) + std::strtod(fields[12].c_str(), nullptr)) /
         ticks;
}

struct PollFigures {
  double wallMedianMs = 0;
  double wallP90Ms = 0;
  double cpuPerPollMs = 0;
  int dealtPolls = 0;
};

PollFigures MeasurePolls(DesktopPort& port, int polls) {
  PollFigures figures;
  CGameMonitor monitor(port);
  if (!bench::PollUntil(monitor, HandDealt)) return figures;
  std::vector<double> ms;
  const double cpu0 = ProcessCpuSeconds();
  for (int i = 0; i < polls; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    monitor.Poll();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (monitor.state() == HandDealt) ++figures.dealtPolls;
  }
  figures.cpuPerPollMs = (ProcessCpuSeconds() - cpu0) * 1e3 / polls;
  std::sort(ms.begin(), ms.end());
  figures.wallMedianMs = ms[ms.size() / 2];
  figures.wallP90Ms = ms[ms.size() * 9 / 10];
  return figures;
}

struct IdleFigures {
  double processShare = 0;     // of one core: every thread but the main one
  double compositorShare = -1;  // of one core, -1 when unknown
  std::int32_t state = 0;
};

IdleFigures MeasureIdle(DesktopPort& port, int seconds, long compositor) {
  IdleFigures figures;
  CGameMonitor monitor(port);
  Recorder sink;
  const double processBefore = ProcessCpuSeconds();
  const double mainBefore = MainThreadCpuSeconds();
  const double compositorBefore = OtherProcessCpuSeconds(compositor);
  const auto start = std::chrono::steady_clock::now();
  monitor.Start(&sink);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  monitor.Stop();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.processShare = ((ProcessCpuSeconds() - processBefore) -
                          (MainThreadCpuSeconds() - mainBefore)) / wall;
  const double compositorAfter = OtherProcessCpuSeconds(compositor);
  if (compositorBefore >= 0 && compositorAfter >= 0) {
    figures.compositorShare = (compositorAfter - compositorBefore) / wall;
  }
  figures.state = sink.last.load();
  return figures;
}

void Report(const char* name, const PollFigures& poll, const IdleFigures& idle, int polls,
            int seconds) {
  std::printf("%-8s poll of the dealt screen: wall median %.3f ms  p90 %.3f ms  CPU %.3f ms a "
              "poll  (%d of %d polls read the dealt screen)\n",
              name, poll.wallMedianMs, poll.wallP90Ms, poll.cpuPerPollMs, poll.dealtPolls, polls);
  std::printf("%-8s idle dealt table for %d s: this process %.2f %% of a core", name, seconds,
              idle.processShare * 100.0);
  if (idle.compositorShare >= 0) {
    std::printf(", the compositor %.2f %%", idle.compositorShare * 100.0);
  }
  std::printf("  (state %d)\n", idle.state);
}

int Run(int polls, int seconds) {
  const char* compositorText = std::getenv("WAYLAND_SESSION_COMPOSITOR_PID");
  const long compositor = compositorText != nullptr ? std::atol(compositorText) : 0;
  std::string error;
  auto x11 = X11Desktop::Create("", error);
  if (!x11) {
    std::fprintf(stderr, "bench_wayland: the X11 port on $DISPLAY (Xwayland): %s\n",
                 error.c_str());
    return 1;
  }
  test::ChildProcess table({QUILLON_TABLE_PATH, "--seed", "5"});
  {
    CGameMonitor monitor(*x11);
    if (!bench::DealAHand(monitor, "bench_wayland")) return 1;
  }
  const PollFigures x11Poll = MeasurePolls(*x11, polls);
  const IdleFigures x11Idle = MeasureIdle(*x11, seconds, compositor);

  auto wayland = WaylandDesktop::Open(WaylandRoute::kAuto, error);
  if (!wayland) {
    std::fprintf(stderr, "bench_wayland: the Wayland port: %s\n", error.c_str());
    return 1;
  }
  const PollFigures waylandPoll = MeasurePolls(*wayland, polls);
  const IdleFigures waylandIdle = MeasureIdle(*wayland, seconds, compositor);
  std::printf("The same dealt table under Xwayland; the Wayland port %s; %llu frames came in "
              "its whole run\n",
              WaylandDesktop::RouteName(wayland->Route()),
              static_cast<unsigned long long>(wayland->FramesReceived()));
  Report("x11", x11Poll, x11Idle, polls, seconds);
  Report("wayland", waylandPoll, waylandIdle, polls, seconds);
  if (x11Idle.processShare > 0) {
    std::printf("idle CPU of this process, wayland / x11: %.2f\n",
                waylandIdle.processShare / x11Idle.processShare);
  }
  return x11Poll.dealtPolls == polls && waylandPoll.dealtPolls == polls ? 0 : 1;
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  int polls = 300;
  int seconds = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--polls") == 0) polls = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
  }
  return quillon::Run(polls, seconds);
}
