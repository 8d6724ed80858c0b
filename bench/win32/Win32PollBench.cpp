// Cost of the monitor's dealt-screen poll through the Win32 port against quillon-table.exe:
// the same measurement as bench_monitor's first figure on X11. The table is started here,
// dealt by the monitor's own clicks, then polled N times.
// Usage: bench_win32_poll [--polls N]
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/DealtTable.h"
#include "monitor/GameMonitor.h"
#include "platform/win32/Win32Desktop.h"
#include "tests/win32/WinProcess.h"

namespace quillon {
namespace {

// Forwards to the real desktop; sleeps are counted and, when `skipSleeps` is set, not slept,
// so a poll's own work can be timed apart from the two 1 ms pauses of the token read.
class TimingPort : public Win32Desktop {
 public:
  bool skipSleeps = false;
  std::uint64_t sleptMs = 0;
  void Sleep(std::uint32_t ms) override {
    sleptMs += ms;
    if (!skipSleeps) Win32Desktop::Sleep(ms);
  }
};

double ThreadCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e4;  // 100 ns units
}

int Run(int polls) {
  SetProcessDPIAware();
  test::WinProcess table;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  if (!table.Start({QUILLON_TABLE_EXE, "--seed", "5"}, std::string(temp) + "bench-table.log")) {
    std::fprintf(stderr, "bench_win32_poll: cannot start %s\n", QUILLON_TABLE_EXE);
    return 1;
  }
  TimingPort port;
  CGameMonitor monitor(port);
  if (!bench::DealAHand(monitor, "bench_win32_poll")) return 1;
  std::printf("Win32 port under this system, poll of the dealt screen (the buttons, five cards "
              "with their HELD marks, three token reads):\n");
  for (bool skip : {true, false}) {
    port.skipSleeps = skip;
    std::vector<double> ms;
    int bad = 0;
    const double cpu0 = ThreadCpuMs();
    for (int i = 0; i < polls; ++i) {
      port.sleptMs = 0;
      const auto t0 = std::chrono::steady_clock::now();
      monitor.Poll();
      const auto t1 = std::chrono::steady_clock::now();
      if (monitor.state() != HandDealt || port.sleptMs != 2) ++bad;
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    // The thread's CPU clock is coarse under Wine (scheduler ticks): taken over all polls.
    const double cpu = (ThreadCpuMs() - cpu0) / polls;
    std::sort(ms.begin(), ms.end());
    std::printf("  %-31s wall median %.3f ms  p10 %.3f  p90 %.3f  max %.3f;"
                " CPU of this thread mean %.3f ms  (%d polls%s)\n",
                skip ? "without the two 1 ms sleeps:" : "as run (with the 1 ms sleeps):",
                ms[ms.size() / 2], ms[ms.size() / 10], ms[ms.size() * 9 / 10], ms.back(), cpu,
                polls, bad != 0 ? ", SOME NOT FULL DEALT-SCREEN POLLS" : "");
    if (bad != 0) return 1;
  }
  GameSnapshot s;
  monitor.CopySnapshot(s);
  std::printf("  cards read:");
  for (const CardSlot& slot : s.slots) std::printf(" %c%c", slot.rankLetter, slot.suitLetter);
  std::printf("  tokens %d  bet %d\n", monitor.tokens(), monitor.bet());
  return 0;
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  int polls = 300;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--polls") == 0) polls = std::max(10, std::atoi(argv[i + 1]));
  }
  return quillon::Run(polls);
}
