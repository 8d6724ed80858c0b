#include "ticker/FetchProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace quillon {

namespace {

using Clock = std::chrono::steady_clock;

// A posix_spawn set-up object, destroyed with its scope when it was made.
template <typename T, int (*Init)(T*), int (*Destroy)(T*)>
class SpawnObject {
 public:
  SpawnObject() { ok_ = Init(&object_) == 0; }
  ~SpawnObject() {
    if (ok_) Destroy(&object_);
  }
  SpawnObject(const SpawnObject&) = delete;
  SpawnObject& operator=(const SpawnObject&) = delete;
  bool ok() const { return ok_; }
  T* get() { return &object_; }

 private:
  T object_{};
  bool ok_ = false;
};

using FileActions = SpawnObject<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init,
                                ::posix_spawn_file_actions_destroy>;
using SpawnAttributes =
    SpawnObject<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy>;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Waits for the child; true with its status unless it cannot be waited for.
bool Reap(pid_t pid, int& status) {
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return true;
    if (errno != EINTR) return false;
  }
}

void KillAndReap(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  Reap(pid, status);
}

int MillisecondsUntil(Clock::time_point end) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

}  // namespace

long long ThisProcessId() { return static_cast<long long>(::getpid()); }

FetchResult RunFetchProgram(const std::filesystem::path& program,
                            const std::vector<std::string>& args, unsigned long long maxBytes,
                            std::chrono::milliseconds deadline, std::string& body,
                            std::string& error) {
  body.clear();
  const Clock::time_point end = Clock::now() + deadline;

  // Both ends close on exec: the child gets the write end only as its standard output.
  int pipeFds[2] = {-1, -1};
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return FetchResult::kCannotStart;
  }
  int readFd = pipeFds[0];
  int writeFd = pipeFds[1];

  FileActions actions;
  SpawnAttributes attributes;
  sigset_t noSignals;
  sigset_t allSignals;
  sigemptyset(&noSignals);
  sigfillset(&allSignals);
  // The child starts with no file but its three standard ones, no blocked signals and every
  // signal at its default action, whatever this thread and the rest of the program set up.
  bool ready = actions.ok() && attributes.ok();
  ready = ready && ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null",
                                                      O_RDONLY, 0) == 0;
  ready = ready && ::posix_spawn_file_actions_adddup2(actions.get(), writeFd, STDOUT_FILENO) == 0;
  ready = ready && ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null",
                                                      O_WRONLY, 0) == 0;
  ready =
      ready && ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1) == 0;
  ready = ready && ::posix_spawnattr_setsigmask(attributes.get(), &noSignals) == 0;
  ready = ready && ::posix_spawnattr_setsigdefault(attributes.get(), &allSignals) == 0;
  ready = ready && ::posix_spawnattr_setflags(attributes.get(),
                                              POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  if (!ready) {
    CloseFd(readFd);
    CloseFd(writeFd);
    error = "cannot prepare to start " + program.string();
    return FetchResult::kCannotStart;
  }

  std::vector<std::string> argvText;
  argvText.reserve(args.size() + 1);
  argvText.push_back(program.string());
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argvText[0].c_str(), actions.get(), attributes.get(),
                                    argv.data(), environ);
  CloseFd(writeFd);  // the child holds its own copy: end of file when it is done
  if (spawned != 0) {
    CloseFd(readFd);
    error = "cannot start " + program.string() + ": " + std::strerror(spawned);
    return FetchResult::kCannotStart;
  }

  // The helper ties its life to this thread's (it is killed when the thread that started it
  // ends): the thread waits for it here in every case.
  const auto giveUp = [&](FetchResult result) {
    CloseFd(readFd);
    KillAndReap(pid);
    body.clear();
    return result;
  };
  char buffer[16384];
  for (;;) {
    const int wait = MillisecondsUntil(end);
    if (wait == 0) return giveUp(FetchResult::kTimedOut);
    pollfd fd{readFd, POLLIN, 0};
    const int ready = ::poll(&fd, 1, wait);
    if (ready < 0 && errno != EINTR) return giveUp(FetchResult::kFailed);
    if (ready <= 0) continue;
    const ssize_t n = ::read(readFd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return giveUp(FetchResult::kFailed);
    }
    if (n == 0) break;  // the child closed its output: it is ending
    if (body.size() + static_cast<std::size_t>(n) > maxBytes) {
      return giveUp(FetchResult::kTooLong);
    }
    body.append(buffer, static_cast<std::size_t>(n));
  }
  CloseFd(readFd);

  // Its output is closed; it still gets until the deadline to exit.
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {  // not ours to wait for any more
      body.clear();
      return FetchResult::kFailed;
    }
    if (MillisecondsUntil(end) == 0) {
      KillAndReap(pid);
      body.clear();
      return FetchResult::kTimedOut;
    }
    const timespec pause{0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return FetchResult::kDone;
  body.clear();
  return FetchResult::kFailed;
}

}  // namespace quillon
