// A private X desktop for tests: Xvfb on a free display (chosen by the server itself through
// -displayfd, so concurrent runs never collide) with the fluxbox window manager on it.
//
//   static XSession session;          // e.g. in SetUpTestSuite
//   std::string error;
//   if (!session.Start(error)) FAIL() << error;
//   ... DISPLAY now names the session, for this process and the programs it starts ...
//   session.Stop();                    // also done by the destructor
#pragma once

#include <string>
#include <sys/types.h>

namespace quillon::test {

class XSession {
 public:
  struct Options {
    int width = 1280;
    int height = 1024;
    bool windowManager = true;  // start fluxbox and wait until it manages the screen
    int timeoutMs = 30000;      // upper bound for the server and the window manager to come up
  };

  XSession() = default;
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Starts the server (and the window manager) and sets DISPLAY in this process's
  // environment. False with a readable reason when something did not come up; whatever was
  // started is stopped again.
  bool Start(std::string& error) { return Start(Options{}, error); }
  bool Start(const Options& options, std::string& error);
  // Stops the window manager and the server and restores the previous DISPLAY.
  void Stop();
  // Kills the server outright, as a crash would; Stop still cleans up the rest.
  void KillServer();

  bool running() const { return xvfb_ > 0; }
  // ":N"
  const std::string& display() const { return display_; }

 private:
  pid_t xvfb_ = -1;
  pid_t wm_ = -1;
  std::string display_;
  std::string dir_;  // temporary home and logs
  bool hadDisplay_ = false;
  std::string oldDisplay_;
};

}  // namespace quillon::test
