// Programs started by tests and benchmarks: the practice table, the assistant, the X server.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace quillon::test {

struct SpawnOptions {
  std::string log;               // stdout and stderr appended here; empty: they stay ours
  int extraFd = -1;              // duplicated onto descriptor 3 when >= 0
  std::vector<std::string> env;  // the child's environment; empty: ours
  bool ownProcessGroup = false;  // so that a terminal's Ctrl-C reaches only us
};

// Runs argv (argv[0] looked up in PATH when it has no slash) with stdin from /dev/null.
// Returns the pid, or -1 when it could not be started.
pid_t SpawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options = {});
// Our environment with the given "NAME=value" variables replaced or added.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides);
// Terminates the process and reaps it, killing it outright if it has not gone within 5 s;
// sets pid to -1. Nothing happens for a pid <= 0.
void StopProcess(pid_t& pid);

// One child program, stopped (as StopProcess does) when the object goes.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(const std::vector<std::string>& argv, const std::string& log = {}) {
    Start(argv, log);
  }
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Stops a program still running from an earlier Start, then starts this one.
  bool Start(const std::vector<std::string>& argv, const std::string& log = {});
  bool started() const { return pid_ > 0 || status_.has_value(); }
  // Started and not ended yet.
  bool running();
  // Terminates the program if it is still running.
  void Stop();
  // Sends `signal` and waits until the program has ended.
  void Kill(int signal);
  // The exit status (128 after a signal) once the program has ended, waiting up to
  // `seconds`; nothing if it is still running then.
  std::optional<int> WaitExit(double seconds = 15);

 private:
  void Reaped(int waitStatus);

  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace quillon::test
