// Running the ticker's download program (quillon-fetch, built from Fetch.cpp with libcurl, or
// quillon-fetch.exe from FetchWinHttp.cpp) for one download: started without a shell, its
// standard output read through a pipe with a limit and a deadline of our own, and always waited
// for, so that no process is left behind whatever it does. FetchProcess.cpp does it with
// posix_spawn, FetchProcessWin32.cpp with CreateProcessW.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

inline constexpr char kFetchProgram[] = "quillon-fetch";

enum class FetchResult {
  kDone,         // exited 0; `body` holds all it wrote
  kFailed,       // exited with another status, or was killed by a signal
  kTooLong,      // wrote more than the limit: killed
  kTimedOut,     // still running at the deadline: killed
  kCannotStart,  // the program could not be started; `error` says why
};

// The command line of quillon-fetch for one download (without the program's own name).
std::vector<std::string> FetchArguments(const std::string& url, const std::string& protocols,
                                        long connectTimeoutMs, long transferTimeoutMs,
                                        unsigned long long maxBytes);

// This process's id, named to the helper as its parent.
long long ThisProcessId();

// Runs `program` with `args` and collects its standard output into `body` (standard input and
// standard error are the null device). The child is killed when it writes more than `maxBytes`
// or is still running after `deadline`, and is reaped in every case before this returns. On
// Windows it also runs in a job of its own that kills it when the program that started it ends
// (or drops the job), and the arguments are read as UTF-8, or byte for byte as Latin-1 where
// they are not UTF-8, as the WinHTTP download always took its address.
FetchResult RunFetchProgram(const std::filesystem::path& program,
                            const std::vector<std::string>& args, unsigned long long maxBytes,
                            std::chrono::milliseconds deadline, std::string& body,
                            std::string& error);

#ifdef _WIN32
// One run of the download program, followed without a thread of its own: Start() it, then
// Poll() it (a window's timer, say) until it gives its outcome, the same outcomes, limit and
// deadline as RunFetchProgram, which is Start() and Poll()s that wait. A run dropped before
// its outcome kills and reaps the child.
class FetchRun {
 public:
  FetchRun();
  ~FetchRun();
  FetchRun(const FetchRun&) = delete;
  FetchRun& operator=(const FetchRun&) = delete;

  // False when the program cannot be started (kCannotStart), with `error` saying why.
  bool Start(const std::filesystem::path& program, const std::vector<std::string>& args,
             unsigned long long maxBytes, std::chrono::milliseconds deadline, std::string& error);
  // Goes on with the run, waiting at most `wait` (at most a minute) for the child; its outcome
  // once there is one, the same at every later call.
  std::optional<FetchResult> Poll(std::chrono::milliseconds wait);
  // After kDone: all the child wrote (empty after any other outcome).
  std::string TakeBody();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// `arg` quoted for a Windows command line so that CommandLineToArgvW, and the C runtime's own
// reading of the command line, give it back unchanged, whatever quotes, backslashes or white
// space it holds.
std::wstring QuotedCommandLineArgument(std::wstring_view arg);
#endif

}  // namespace quillon
