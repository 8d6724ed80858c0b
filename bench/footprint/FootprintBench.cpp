// The whole assistant process against its references, on a real X server (its own Xvfb +
// fluxbox), each pair measured in the same run:
//   1. CPU of `quillon` and of `quillon-watch` watching an idle practice table on its dealt
//      screen;
//   2. CPU of both with no game on a desktop of 70 top-level windows;
//   3. start-up to the first paint and resident memory of `quillon` and of a minimal Qt
//      Widgets program with a window of the same size and a few buttons.
// CPU is the time the scheduler ran each of the process's threads (/proc/PID/task/*/schedstat)
// over the measuring window, after a few seconds to settle; the assistant's is also shown per
// thread. The assistant's news ticker is pointed at a closed
// loopback port, so nothing leaves the machine.
// Usage: bench_footprint [--seconds S] [--starts N]
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/CrowdedDesktop.h"
#include "bench/support/DealtTable.h"
#include "monitor/GameMonitor.h"
#include "platform/x11/X11Desktop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ClosedTickerUrl.h"
#include "tests/support/XSession.h"

namespace quillon {
namespace {

// CPU time of one thread in seconds, from the scheduler's own account in nanoseconds
// (/proc/.../schedstat); negative when it is gone. The tick-sampled user and system times of
// /proc/.../stat are too coarse for a program that wakes for microseconds at a time.
double CpuSecondsFrom(const std::filesystem::path& schedstat) {
  std::ifstream in(schedstat);
  unsigned long long ns = 0;
  if (!(in >> ns)) return -1;
  return static_cast<double>(ns) / 1e9;
}

// CPU seconds of each thread of a process, by thread id, with the thread's name.
struct ThreadCpu {
  std::string name;
  double seconds = 0;
};
std::map<std::string, ThreadCpu> ThreadCpuOf(pid_t pid) {
  std::map<std::string, ThreadCpu> threads;
  std::error_code ec;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
    const std::string tid = entry.path().filename().string();
    ThreadCpu t;
    std::ifstream comm(entry.path() / "comm");
    std::getline(comm, t.name);
    if (tid == std::to_string(pid)) t.name += " (main)";
    t.seconds = CpuSecondsFrom(entry.path() / "schedstat");
    if (t.seconds >= 0) threads[tid] = t;
  }
  return threads;
}

// All the process's threads; negative when it is gone.
double ProcessCpuSeconds(pid_t pid) {
  const auto threads = ThreadCpuOf(pid);
  if (threads.empty()) return -1;
  double sum = 0;
  for (const auto& [tid, t] : threads) sum += t.seconds;
  return sum;
}

long ResidentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Runs the program, lets it settle, and returns its share of one core over `seconds`; with
// `perThread`, adds a line for each thread's share to it.
double CpuShare(const std::vector<std::string>& argv, int seconds, const std::string& log,
                std::string* perThread = nullptr) {
  test::SpawnOptions options;
  options.log = log;
  pid_t pid = test::SpawnProcess(argv, options);
  if (pid <= 0) return -1;
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double before = ProcessCpuSeconds(pid);
  const auto threadsBefore = ThreadCpuOf(pid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double after = ProcessCpuSeconds(pid);
  const auto threadsAfter = ThreadCpuOf(pid);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (perThread) {
    for (const auto& [tid, t] : threadsAfter) {
      const auto was = threadsBefore.find(tid);
      const double used = t.seconds - (was != threadsBefore.end() ? was->second.seconds : 0);
      char line[96];
      std::snprintf(line, sizeof line, "      thread %-22s %.3f %%\n", t.name.c_str(),
                    used / wall * 100);
      *perThread += line;
    }
  }
  test::StopProcess(pid);
  if (before < 0 || after < 0) return -1;
  return (after - before) / wall;
}

struct StartFigures {
  double firstPaintMs = -1;
  long rssAtPaintKiB = -1;  // as soon as the first paint is seen
  long rssKiB = -1;         // 1.5 s later
};

// Starts the program, waits for the first paint it notes, then 1.5 s more for the resident
// memory it settles at.
StartFigures StartOnce(std::vector<std::string> argv, const std::string& dir) {
  const std::string noteFile = dir + "/first-paint";
  std::remove(noteFile.c_str());
  test::SpawnOptions options;
  options.log = dir + "/start.log";
  options.env = test::EnvironmentWith({"QUILLON_FIRST_PAINT_FILE=" + noteFile});
  const long long t0 = MonotonicNs();
  pid_t pid = test::SpawnProcess(argv, options);
  StartFigures figures;
  for (int i = 0; i < 2000 && pid > 0; ++i) {
    std::ifstream in(noteFile);
    long long painted = 0;
    if (in >> painted && painted > 0) {
      figures.firstPaintMs = static_cast<double>(painted - t0) / 1e6;
      figures.rssAtPaintKiB = ResidentKiB(pid);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  figures.rssKiB = ResidentKiB(pid);
  test::StopProcess(pid);
  return figures;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// The last state the watcher reported in its log.
std::string LastLine(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (line.rfind("[", 0) == 0) last = line;  // a state report, not the closing line
  return last;
}

int Run(int seconds, int starts) {
  test::XSession session;
  std::string error;
  if (!session.Start(error)) {
    std::fprintf(stderr, "bench_footprint: %s\n", error.c_str());
    return 1;
  }
  char dirTemplate[] = "/tmp/quillon-footprint-XXXXXX";
  const std::string dir = ::mkdtemp(dirTemplate);
  const std::vector<std::string> assistant = {QUILLON_PROGRAM, "--ticker-url",
                                              test::kClosedTickerUrl};
  const std::vector<std::string> watch = {QUILLON_WATCH_PROGRAM};

  // 1. An idle table on its dealt screen.
  {
    test::ChildProcess table({QUILLON_TABLE_PROGRAM, "--seed", "5"});
    auto x11 = X11Desktop::Create(session.display(), error);
    if (!x11) {
      std::fprintf(stderr, "bench_footprint: %s\n", error.c_str());
      return 1;
    }
    CGameMonitor monitor(*x11);
    if (!bench::DealAHand(monitor, "bench_footprint")) return 1;
    const double w = CpuShare(watch, seconds, dir + "/watch-dealt.log");
    std::string threads;
    const double q = CpuShare(assistant, seconds, dir + "/quillon-dealt.log", &threads);
    std::printf("Idle table on its dealt screen, %d s each:\n", seconds);
    std::printf("  quillon-watch  %.3f %% of one core   (its last report: %s)\n", w * 100,
                LastLine(dir + "/watch-dealt.log").c_str());
    std::printf("  quillon        %.3f %% of one core   ratio %.2f\n%s", q * 100, q / w,
                threads.c_str());
  }

  // 2. No game, 70 top-level windows with a child each.
  {
    auto x11 = X11Desktop::Create(session.display(), error);
    if (!x11) {
      std::fprintf(stderr, "bench_footprint: %s\n", error.c_str());
      return 1;
    }
    // The window manager's own windows count too: add as many as make 70.
    const int already = static_cast<int>(x11->TopLevelWindows().size());
    xcb_connection_t* conn = xcb_connect(session.display().c_str(), nullptr);
    bench::AddWindowsWithAChild(conn, 70 - already);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the window manager adopts them
    const std::size_t tops = x11->TopLevelWindows().size();
    const double w = CpuShare(watch, seconds, dir + "/watch-nogame.log");
    std::string threads;
    const double q = CpuShare(assistant, seconds, dir + "/quillon-nogame.log", &threads);
    std::printf("No game, %zu top-level windows (and the program's own), %d s each:\n", tops,
                seconds);
    std::printf("  quillon-watch  %.3f %% of one core   (its last report: %s)\n", w * 100,
                LastLine(dir + "/watch-nogame.log").c_str());
    std::printf("  quillon        %.3f %% of one core\n%s", q * 100, threads.c_str());
    // The floor the search's pauses set with no X work at all: 1 ms after each window visited
    // and after each top-level window, then the poll's 100 ms wait; once taken one by one (a
    // wake-up per window) and once taken in one stretch, as the search takes them.
    std::size_t visited = 0;
    for (WindowId top : x11->TopLevelWindows()) visited += 1 + x11->Descendants(top).size();
    for (const bool oneByOne : {true, false}) {
      const double before = ThreadCpuSeconds();
      const auto start = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
        if (oneByOne) {
          for (std::size_t i = 0; i < visited; ++i) x11->Sleep(1);
        } else {
          x11->Sleep(static_cast<std::uint32_t>(visited));
        }
        x11->Sleep(100);
      }
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("  the pauses alone, %zu ms a search %s, then 100 ms: %.3f %% of one core\n",
                  visited, oneByOne ? "one by one" : "in one stretch",
                  (ThreadCpuSeconds() - before) / wall * 100);
    }
    xcb_disconnect(conn);
  }

  // 3. Start-up, alternating the two programs.
  {
    std::vector<double> paintQ, paintM, rssQ, rssM, rssPaintQ, rssPaintM;
    for (int i = 0; i < starts; ++i) {
      const StartFigures m = StartOnce({MINIMAL_WINDOW_PROGRAM}, dir);
      const StartFigures q = StartOnce(assistant, dir);
      paintM.push_back(m.firstPaintMs), rssM.push_back(static_cast<double>(m.rssKiB));
      paintQ.push_back(q.firstPaintMs), rssQ.push_back(static_cast<double>(q.rssKiB));
      rssPaintM.push_back(static_cast<double>(m.rssAtPaintKiB));
      rssPaintQ.push_back(static_cast<double>(q.rssAtPaintKiB));
    }
    const double pm = Median(paintM), pq = Median(paintQ);
    const double mm = Median(rssM) / 1024, mq = Median(rssQ) / 1024;
    std::printf("Start-up to the first paint and resident memory 1.5 s later, median of %d:\n",
                starts);
    std::printf("  minimal Qt window  %6.1f ms  %6.1f MB\n", pm, mm);
    std::printf("  quillon            %6.1f ms  %6.1f MB   ratios %.2f and %.2f\n", pq, mq, pq / pm,
                mq / mm);
    // The same resident memory read as soon as the first paint is seen, before anything the
    // window starts after it (the news ticker's download) has run.
    const double am = Median(rssPaintM) / 1024, aq = Median(rssPaintQ) / 1024;
    std::printf("Resident memory at the first paint, median of %d:\n", starts);
    std::printf("  minimal Qt window  %6.1f MB\n", am);
    std::printf("  quillon            %6.1f MB   ratio %.2f\n", aq, aq / am);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  int seconds = 20;
  int starts = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--starts") == 0) starts = std::max(1, std::atoi(argv[i + 1]));
  }
  return quillon::Run(seconds, starts);
}
