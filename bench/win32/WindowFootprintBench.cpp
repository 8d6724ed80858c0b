// quillon.exe against a minimal Win32 window of the same size with a few buttons
// (bench_minimal_win32_window.exe), taking turns in the same run: start-up to the first paint,
// and the working set at that paint and 1.5 s later (GetProcessMemoryInfo). The news ticker is
// pointed at a closed loopback port, so nothing leaves the machine.
// With --deal it only deals a hand on the practice table already on the desktop, for the CPU
// figures that bench/win32/window-footprint.sh takes from the system's own accounting (Wine
// gives no other process's CPU times).
// Usage: bench_win32_window [--starts N] | --deal
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/DealtTable.h"
#include "monitor/GameMonitor.h"
#include "platform/win32/Win32Desktop.h"
#include "tests/support/ClosedTickerUrl.h"
#include "tests/win32/WinProcess.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Memory {
  double workingSetMiB = -1;
};

Memory MemoryOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  Memory m;
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters)) {
    m.workingSetMiB = static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
  }
  return m;
}

struct StartFigures {
  double firstPaintMs = -1;
  Memory atPaint;
  Memory later;  // 1.5 s after the paint
};

StartFigures StartOnce(const std::vector<std::string>& argv, const fs::path& dir) {
  const fs::path note = dir / "first-paint";
  fs::remove(note);
  SetEnvironmentVariableW(L"QUILLON_FIRST_PAINT_FILE", note.wstring().c_str());
  test::WinProcess program;
  StartFigures figures;
  const long long t0 = NowNs();
  if (!program.Start(argv, (dir / "start.log").string())) return figures;
  for (int i = 0; i < 4000; ++i) {
    std::ifstream in(note);
    long long painted = 0;
    if (in >> painted && painted > 0) {
      figures.firstPaintMs = static_cast<double>(painted - t0) / 1e6;
      figures.atPaint = MemoryOf(program.handle());
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  figures.later = MemoryOf(program.handle());
  program.Stop();
  SetEnvironmentVariableW(L"QUILLON_FIRST_PAINT_FILE", nullptr);
  return figures;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// Deals a hand on the table already on the desktop, at BET MAX.
int Deal() {
  SetProcessDPIAware();
  Win32Desktop port;
  CGameMonitor dealer(port);
  return bench::DealAHand(dealer, "bench_win32_window") ? 0 : 1;
}

int Run(int starts) {
  SetProcessDPIAware();
  const fs::path dir = fs::temp_directory_path() /
                       ("quillon-win32-footprint-" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The assistant from a folder of its own, so that its settings file is written there, with
  // the ticker's download program beside it as installed.
  const fs::path assistantExe = dir / "quillon.exe";
  fs::copy_file(QUILLON_EXE, assistantExe);
  fs::copy_file(QUILLON_FETCH_EXE, dir / "quillon-fetch.exe");
  const std::vector<std::string> assistant = {assistantExe.string(), "--ticker-url",
                                              test::kClosedTickerUrl};
  const std::vector<std::string> minimal = {MINIMAL_WINDOW_EXE};

  std::vector<double> paintQ, paintM, wsQ, wsM, wsPaintQ, wsPaintM;
  for (int i = 0; i < starts; ++i) {
    const StartFigures m = StartOnce(minimal, dir);
    const StartFigures q = StartOnce(assistant, dir);
    if (m.firstPaintMs < 0 || q.firstPaintMs < 0) {
      std::fprintf(stderr, "bench_win32_window: no first paint noted (%s)\n",
                   m.firstPaintMs < 0 ? "minimal window" : "quillon.exe");
      return 1;
    }
    paintM.push_back(m.firstPaintMs), paintQ.push_back(q.firstPaintMs);
    wsM.push_back(m.later.workingSetMiB), wsQ.push_back(q.later.workingSetMiB);
    wsPaintM.push_back(m.atPaint.workingSetMiB), wsPaintQ.push_back(q.atPaint.workingSetMiB);
  }
  const auto row = [](const char* what, double q, double m, const char* unit) {
    std::printf("  %-34s quillon.exe %8.1f %s   minimal window %8.1f %s   ratio %.2f\n", what, q,
                unit, m, unit, m > 0 ? q / m : 0.0);
  };
  std::printf("Start-up and memory, median of %d starts each:\n", starts);
  row("start-up to the first paint", Median(paintQ), Median(paintM), "ms ");
  row("working set at the first paint", Median(wsPaintQ), Median(wsPaintM), "MiB");
  row("working set 1.5 s later", Median(wsQ), Median(wsM), "MiB");

  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  int starts = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--deal") == 0) return quillon::Deal();
    if (std::strcmp(argv[i], "--starts") == 0 && i + 1 < argc) {
      starts = std::max(1, std::atoi(argv[++i]));
    }
  }
  return quillon::Run(starts);
}
