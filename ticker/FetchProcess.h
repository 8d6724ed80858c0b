// Running the ticker's download program (quillon-fetch, built from Fetch.cpp) for one
// download: started without a shell, its standard output read through a pipe with a limit and
// a deadline of our own, and always waited for, so that no process is left behind whatever it
// does.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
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

// Runs `program` with `args` and collects its standard output into `body` (standard input and
// standard error are /dev/null). The child is killed when it writes more than `maxBytes` or is
// still running after `deadline`, and is reaped in every case before this returns.
FetchResult RunFetchProgram(const std::filesystem::path& program,
                            const std::vector<std::string>& args, unsigned long long maxBytes,
                            std::chrono::milliseconds deadline, std::string& body,
                            std::string& error);

}  // namespace quillon
