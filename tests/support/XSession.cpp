#include "tests/support/XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace quillon::test {

namespace {

using Clock = std::chrono::steady_clock;

bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

std::string Tail(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  if (text.size() > 2000) text = text.substr(text.size() - 2000);
  return text;
}

// True once a window manager has announced itself on the root window.
bool WindowManagerUp(xcb_connection_t* c, xcb_window_t root) {
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
  if (atom == nullptr) return false;
  const xcb_atom_t check = atom->atom;
  free(atom);
  xcb_get_property_reply_t* prop = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (prop == nullptr) return false;
  const bool up = xcb_get_property_value_length(prop) == 4 &&
                  *static_cast<xcb_window_t*>(xcb_get_property_value(prop)) != 0;
  free(prop);
  return up;
}

}  // namespace

XSession::~XSession() { Stop(); }

bool XSession::Start(const Options& options, std::string& error) {
  Stop();
  const char* old = std::getenv("DISPLAY");
  hadDisplay_ = old != nullptr;
  oldDisplay_ = old ? old : "";

  std::string pattern = (std::filesystem::temp_directory_path() / "quillon-x-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot create a temporary folder for the X session";
    return false;
  }
  dir_ = pattern;
  const std::string xlog = dir_ + "/xvfb.log";
  const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = "cannot create a pipe for Xvfb";
    Stop();
    return false;
  }
  const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
  xvfb_ = SpawnProcess(
      {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
      {xlog, fds[1], EnvironmentWith({}), true});
  close(fds[1]);
  if (xvfb_ <= 0) {
    close(fds[0]);
    error = "cannot start Xvfb (is the xvfb package installed?)";
    Stop();
    return false;
  }
  // Xvfb writes the display number it settled on, then a newline, once it is listening.
  std::string number;
  while (number.empty() || number.back() != '\n') {
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    pollfd p{fds[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0) break;
    char buf[16];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.empty() || number.back() != '\n') {
    error = "Xvfb did not report a display: " + Tail(xlog);
    Stop();
    return false;
  }
  number.pop_back();
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);

  if (options.windowManager) {
    // fluxbox writes its configuration under $HOME; each session gets a home of its own so
    // that parallel sessions do not share files. The configuration keeps it from running a
    // wallpaper setter at start, which costs seconds and paints the root window.
    std::filesystem::create_directories(dir_ + "/.fluxbox");
    std::ofstream(dir_ + "/.fluxbox/init")
        << "session.configVersion: 13\n"
           "session.styleOverlay: " << dir_ << "/.fluxbox/overlay\n"
           "session.screen0.rootCommand:\n"
           "session.screen0.workspaces: 1\n"
           "session.screen0.toolbar.tools: iconbar, systemtray\n";
    std::ofstream(dir_ + "/.fluxbox/overlay") << "background: none\n";
    wm_ =
        SpawnProcess({"fluxbox"}, {dir_ + "/fluxbox.log", -1,
                                   EnvironmentWith({"DISPLAY=" + display_, "HOME=" + dir_}), true});
    if (wm_ <= 0) {
      error = "cannot start fluxbox (is the fluxbox package installed?)";
      Stop();
      return false;
    }
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    bool up = false;
    if (xcb_connection_has_error(c) == 0) {
      const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
      while (!(up = WindowManagerUp(c, root)) && Clock::now() < deadline && !Exited(wm_)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    xcb_disconnect(c);
    if (!up) {
      error = "fluxbox did not come up on " + display_ + ": " + Tail(dir_ + "/fluxbox.log");
      Stop();
      return false;
    }
  }
  return true;
}

void XSession::KillServer() {
  if (xvfb_ <= 0) return;
  kill(xvfb_, SIGKILL);
  waitpid(xvfb_, nullptr, 0);
  xvfb_ = -1;
}

void XSession::Stop() {
  // The server first: fluxbox leaves as soon as its display goes away, whereas it may take
  // its time over a SIGTERM.
  StopProcess(xvfb_);
  StopProcess(wm_);
  if (!display_.empty()) {
    if (hadDisplay_) {
      setenv("DISPLAY", oldDisplay_.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
    display_.clear();
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
  }
}

}  // namespace quillon::test
