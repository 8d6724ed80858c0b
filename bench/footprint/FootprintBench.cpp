// The whole assistant process against its references, on a real X server (its own Xvfb +
// fluxbox), each pair measured in the same run:
//   1. CPU of `quillon` and of `quillon-watch` watching an idle practice table on its dealt
//      screen;
//   2. CPU of both with no game on a desktop of 70 top-level windows;
//   3. start-up to the first paint and resident memory of `quillon` and of a minimal Qt
//      Widgets program with a window of the same size and a few buttons;
//   4. with a real Chromium (1280x1024, a normal tab, in a network namespace with loopback
//      only): CPU of both beside a page without the game, and beside the web practice table
//      (sim/web, served by its loopback server) that has dealt a hand by itself
//      (table.html?show=dealt). Where the web table is not built (no em++), that page is a
//      static one instead: a frame dumped from the practice table in step 1, drawn with
//      putImageData at whole CSS pixels, and the row says so.
// CPU is the time the scheduler ran each of the process's threads (/proc/PID/task/*/schedstat)
// over the measuring window, after a few seconds to settle; the assistant's is also shown per
// thread. The assistant's news ticker is pointed at a closed
// loopback port, so nothing leaves the machine.
// Usage: bench_footprint [--seconds S] [--starts N] [--chromium PATH]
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
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/CrowdedDesktop.h"
#include "bench/support/DealtTable.h"
#include "monitor/CanvasLayout.h"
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
// `perThread`, adds a line for each thread's share to it. `midway`, when given, runs halfway
// through the measurement.
double CpuShare(const std::vector<std::string>& argv, int seconds, const std::string& log,
                std::string* perThread = nullptr, const std::function<void()>& midway = {},
                const std::function<void()>& settled = {}) {
  test::SpawnOptions options;
  options.log = log;
  pid_t pid = test::SpawnProcess(argv, options);
  if (pid <= 0) return -1;
  std::this_thread::sleep_for(std::chrono::seconds(3));
  if (settled) {
    settled();
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  const double before = ProcessCpuSeconds(pid);
  const auto threadsBefore = ThreadCpuOf(pid);
  const auto start = std::chrono::steady_clock::now();
  if (midway) {
    std::this_thread::sleep_for(std::chrono::milliseconds(seconds * 500));
    midway();
  }
  std::this_thread::sleep_until(start + std::chrono::seconds(seconds));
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

// The page that shows a frame of the table at whole CSS pixels: its pixels, base64 RGBA, put
// into a canvas with putImageData, below a heading and to the right of some text.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t b0 = bytes[i];
    const std::uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    const std::uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
    const std::uint32_t v = (b0 << 16) | (b1 << 8) | b2;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

constexpr char kPageStyle[] =
    "body{margin:0;background:#f4f1ea;font:16px sans-serif;color:#222}"
    "h1{margin:24px}p{margin:24px;width:480px}";
constexpr char kNoGameTitle[] = "A page without the game";
constexpr char kGameTitle[] = "Joker Poker dealt screen";

bool WriteNoGamePage(const std::string& path) {
  std::ofstream out(path);
  out << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" << kNoGameTitle
      << "</title><style>" << kPageStyle << "</style></head><body><h1>News of the day</h1>"
      << "<p>Nothing to play here: a page of text, as a browser shows most of the day.</p>"
      << "</body></html>\n";
  return static_cast<bool>(out);
}

bool WriteDealtPage(const std::string& path, const PixelRows& frame) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(frame.width) * frame.height * 4);
  for (std::size_t p = 0; p < rgba.size() / 4; ++p) {
    rgba[p * 4] = frame.bgr[p * 3 + 2];
    rgba[p * 4 + 1] = frame.bgr[p * 3 + 1];
    rgba[p * 4 + 2] = frame.bgr[p * 3];
    rgba[p * 4 + 3] = 255;
  }
  std::ofstream out(path);
  out << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" << kGameTitle
      << "</title><style>" << kPageStyle
      << "canvas{position:absolute;left:640px;top:180px}</style></head><body>"
      << "<h1>Joker Poker</h1><p>A frame of the practice table on its dealt screen, drawn "
      << "with putImageData.</p><canvas id=\"c\" width=\"" << frame.width << "\" height=\""
      << frame.height << "\"></canvas><script>const b=atob(\"" << Base64(rgba)
      << "\");const d=new Uint8ClampedArray(b.length);for(let i=0;i<b.length;++i)"
      << "d[i]=b.charCodeAt(i);const c=document.getElementById(\"c\");"
      << "c.getContext(\"2d\").putImageData(new ImageData(d," << frame.width << ","
      << frame.height << "),0,0);</script></body></html>\n";
  return static_cast<bool>(out);
}

// Chromium showing `url` in a normal tab of a 1280x1024 window, inside a network namespace
// that has only loopback; the pid, or -1.
// Each start gets a profile of its own, so that no "restore pages" bar from the one before
// pushes the page down.
pid_t StartChromium(const std::string& chromium, const std::string& url, const std::string& profile,
                    const std::string& log) {
  std::string command = "ip link set lo up && exec '" + chromium + "'";
  for (const char* flag :
       {"--no-sandbox", "--test-type", "--no-first-run", "--no-default-browser-check",
        "--disable-gpu", "--force-device-scale-factor=1", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--disable-extensions",
        "--password-store=basic", "--window-size=1280,1024", "--window-position=0,0"}) {
    command += ' ';
    command += flag;
  }
  command += " '--user-data-dir=" + profile + "' '" + url + "'";
  test::SpawnOptions options;
  options.log = log;
  return test::SpawnProcess({"unshare", "-n", "sh", "-c", command}, options);
}

#ifdef QUILLON_WEB_TABLE_DIR
// The web practice table in Chromium as the browser tests start it: its page server and
// Chromium in one network namespace with loopback only (tests/e2e/play/browser_launch.py
// brings loopback up, starts the server, and once it listens becomes Chromium; the server
// ends with it). The table bets the maximum and deals by itself. The pid, or -1.
constexpr char kWebTableTitle[] = "Joker Poker - Lumo Games - Browser";

pid_t StartWebTable(const std::string& chromium, const std::string& dir) {
  std::vector<std::string> argv = {
      "unshare", "-n", "--", "/usr/bin/python3",
      QUILLON_SOURCE_DIR "/tests/e2e/play/browser_launch.py", dir + "/web-server.log", "--",
      "/usr/bin/python3", QUILLON_SOURCE_DIR "/sim/web/table-server.py", "--root",
      QUILLON_WEB_TABLE_DIR, "--port", "8000", "--hand-log", dir + "/web-hands.jsonl",
      "--click-log", dir + "/web-clicks.jsonl", "--", chromium};
  for (const char* flag :
       {"--no-sandbox", "--test-type", "--no-first-run", "--no-default-browser-check",
        "--disable-gpu", "--force-device-scale-factor=1", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--disable-extensions",
        "--password-store=basic", "--window-size=1280,1024", "--window-position=0,0"}) {
    argv.emplace_back(flag);
  }
  argv.push_back("--user-data-dir=" + dir + "/profile-web-table");
  argv.emplace_back("http://127.0.0.1:8000/table.html?seed=5&show=dealt");
  test::SpawnOptions options;
  options.log = dir + "/chromium.log";
  return test::SpawnProcess(argv, options);
}
#endif

// Waits up to 60 s for a top-level window whose title begins with `title`; 0 when none came.
WindowId WaitForWindowTitled(DesktopPort& port, const std::string& title) {
  for (int i = 0; i < 600; ++i) {
    for (const WindowId w : port.TopLevelWindows()) {
      if (port.Title(w).rfind(title, 0) == 0) return w;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

// Step 4: quillon and quillon-watch beside Chromium, without the game and with its dealt screen.
int ChromiumRows(const std::string& chromium, const PixelRows& frame, int seconds,
                 const std::string& dir, const std::vector<std::string>& assistant,
                 const std::vector<std::string>& watch, const std::string& display) {
  if (access(chromium.c_str(), X_OK) != 0) {
    std::printf("Chromium rows not measured: %s is not there (scripts/setup installs "
                "chromium)\n", chromium.c_str());
    return 1;
  }
  std::string error;
  auto x11 = X11Desktop::Create(display, error);
  if (!x11 || !WriteNoGamePage(dir + "/no-game.html") ||
      !WriteDealtPage(dir + "/dealt.html", frame)) {
    std::fprintf(stderr, "bench_footprint: %s\n", error.empty() ? "cannot write the pages"
                                                                 : error.c_str());
    return 1;
  }
  std::printf("Chromium (1280x1024, a normal tab, loopback-only network namespace), %d s each:\n",
              seconds);
  {
    // The same two with no browser and no game on this desktop, for comparison: what the
    // search for the game costs before any page is there.
    const double w = CpuShare(watch, seconds, dir + "/watch-empty.log");
    const double q = CpuShare(assistant, seconds, dir + "/quillon-empty.log");
    std::printf("  no browser and no game, for comparison: quillon-watch %.3f %%, quillon %.3f %% "
                "of one core\n",
                w * 100, q * 100);
  }
  const struct {
    const char* what;
    const char* page;  // a file of ours, or the web table when null
    const char* title;
    bool game;
  } pages[] = {
      {"a page without the game", "no-game.html", kNoGameTitle, false},
#ifdef QUILLON_WEB_TABLE_DIR
      {"the game's dealt screen (the web practice table, table.html?show=dealt)", nullptr,
       kWebTableTitle, true},
#else
      {"the game's dealt screen (a static page, as the web table is not built: a frame dumped "
       "from quillon-table, putImageData at whole CSS pixels)",
       "dealt.html", kGameTitle, true},
#endif
  };
  int status = 0;
  for (const auto& page : pages) {
    pid_t browser = -1;
    if (page.page != nullptr) {
      browser = StartChromium(chromium, "file://" + dir + "/" + page.page,
                              dir + "/profile-" + page.page, dir + "/chromium.log");
    } else {
#ifdef QUILLON_WEB_TABLE_DIR
      browser = StartWebTable(chromium, dir);
#endif
    }
    const std::string name = page.page != nullptr ? page.page : "web-table";
    const WindowId window = WaitForWindowTitled(*x11, page.title);
    if (browser <= 0 || window == 0) {
      std::printf("  Chromium did not show %s (its log: %s)\n", name.c_str(),
                  (dir + "/chromium.log").c_str());
      test::StopProcess(browser);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the page drawn, start-up over
    std::string className;
    x11->ClassName(window, className);
    // What a monitor of ours sees there now, and again while quillon is being measured (its
    // own window could cover the game).
    auto look = [&] {
      CGameMonitor monitor(*x11);
      const bool found = monitor.FindGame();
      std::string seen = "no game";
      if (found) {
        const GameLocation where = monitor.location();
        seen = std::string(where.how == GameLocation::kByPicture ? "by picture" : "by class") +
               " at " + std::to_string(where.origin.x) + "," + std::to_string(where.origin.y);
        seen += monitor.ClassifyScreen() == HandDealt ? ", its dealt screen" : ", not dealt";
      }
      return seen;
    };
    // The web table starts (and deals) a moment after its page: given up to 30 s more.
    std::string seen = look();
    for (int i = 0; page.game && i < 60 && seen.find("its dealt screen") == std::string::npos;
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      seen = look();
    }
    std::printf("  %s\n    Chromium's window: class %s; a monitor finds: %s\n", page.what,
                className.c_str(), seen.c_str());
    const double w = CpuShare(watch, seconds, dir + "/watch-chromium.log");
    std::string threads, during;
    // Its window opens in the middle of the screen, over the game: it is moved aside, as a
    // player would place it, before the measurement.
    const std::string shot = "/tmp/quillon-footprint-" + name + ".png";
    const double q = CpuShare(
        assistant, seconds, dir + "/quillon-chromium.log", &threads,
        [&] {
          during = look();
          const std::string command = "import -window root " + shot + " 2>/dev/null";
          if (std::system(command.c_str()) != 0) during += " (no screenshot)";
        },
        [] {
          const int moved = std::system(
              "xdotool search --name '^Quillon [0-9]' windowmove 1040 670 >/dev/null 2>&1");
          if (moved != 0) std::printf("    (quillon's window could not be moved aside)\n");
        });
    std::printf("    quillon-watch  %.3f %% of one core   (its last report: %s)\n", w * 100,
                LastLine(dir + "/watch-chromium.log").c_str());
    std::printf("    quillon        %.3f %% of one core   ratio %.2f   (a monitor found, while "
                "it ran: %s; the screen then: %s)\n%s",
                q * 100, q / w, during.c_str(), shot.c_str(), threads.c_str());
    const bool met = page.game ? q <= 1.5 * w : q <= 0.01;
    std::printf("    target %s: %s\n",
                page.game ? "quillon at most 1.5 times quillon-watch"
                          : "quillon at most 1 % of one core",
                met ? "met" : "NOT met");
    if (!met) status = 1;
    test::StopProcess(browser);
  }
  return status;
}

int Run(int seconds, int starts, const std::string& chromium) {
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
  PixelRows dealtFrame;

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
    // The dealt screen, for the page Chromium shows in step 4.
    if (!x11->Capture(monitor.gameWindow().window(),
                      {0, 0, layout::kCanvasWidth, layout::kCanvasHeight}, dealtFrame)) {
      std::fprintf(stderr, "bench_footprint: the dealt screen could not be captured\n");
      return 1;
    }
    const double w = CpuShare(watch, seconds, dir + "/watch-dealt.log");
    std::string threads;
    const double q = CpuShare(assistant, seconds, dir + "/quillon-dealt.log", &threads);
    std::printf("Idle table on its dealt screen, %d s each:\n", seconds);
    std::printf("  quillon-watch  %.3f %% of one core   (its last report: %s)\n", w * 100,
                LastLine(dir + "/watch-dealt.log").c_str());
    std::printf("  quillon        %.3f %% of one core   ratio %.2f\n%s", q * 100, q / w,
                threads.c_str());
  }

  // 4. Chromium; before the crowded desktop of step 2, which stays.
  const int chromiumStatus =
      ChromiumRows(chromium, dealtFrame, seconds, dir, assistant, watch, session.display());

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
  return chromiumStatus;
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  int seconds = 20;
  int starts = 7;
  std::string chromium = "/usr/lib/chromium/chromium";  // not the wrapper, which adds flags
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--starts") == 0) starts = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--chromium") == 0) chromium = argv[i + 1];
  }
  return quillon::Run(seconds, starts, chromium);
}
