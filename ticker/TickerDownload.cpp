// The ticker's download: by the helper program quillon-fetch (libcurl on Linux, WinHTTP on
// Windows), run for each download. The file is kept in memory: nothing is written to disk.
#include <chrono>
#include <string>
#include <vector>

#include "platform/modules/PrivateModule.h"
#include "ticker/FetchProcess.h"
#include "ticker/StatusBarTicker.h"

namespace quillon {

std::vector<std::string> FetchArguments(const std::string& url, const std::string& protocols,
                                        long connectTimeoutMs, long transferTimeoutMs,
                                        unsigned long long maxBytes) {
  return {
      "--protocols=" + protocols,
      "--connect-timeout-ms=" + std::to_string(connectTimeoutMs),
      "--timeout-ms=" + std::to_string(transferTimeoutMs),
      "--max-bytes=" + std::to_string(maxBytes),
      "--parent=" + std::to_string(ThisProcessId()),
      "--",  // whatever the address looks like, it is not an option
      url,
  };
}

bool StatusBarTicker::PlanDownload(DownloadPlan& plan) {
  if (url.empty()) {  // nothing to ask for
    lastError = kTickerDownloadFailed;
    return false;
  }
  // The download library, and the TLS libraries it brings, live in the helper's process and
  // end with it.
  plan.program = LocatePrivateProgram(kFetchProgram);
  const char* protocols = allowPlainHttp ? "http,https" : "https";
  plan.args = FetchArguments(url, protocols, connectTimeoutMs, transferTimeoutMs, maxFileBytes);
  plan.maxBytes = maxFileBytes;
  // The helper keeps its own time-outs; this one is for a helper that does not.
  plan.deadline = std::chrono::milliseconds(static_cast<long long>(connectTimeoutMs) +
                                            transferTimeoutMs + 2000);
  return true;
}

bool StatusBarTicker::TakeDownload(bool done, std::string body, std::string& out) {
  if (!done) {
    lastError = kTickerDownloadFailed;
    return false;
  }
  // The text ends at the first NUL byte, as a C string read from the file would.
  const std::size_t nul = body.find('\0');
  if (nul != std::string::npos) body.resize(nul);
  out = std::move(body);
  return true;
}

bool StatusBarTicker::LoadTickerFile(std::string& out) {
  DownloadPlan plan;
  if (!PlanDownload(plan)) return false;
  // Without the helper (missing, cannot start) the download fails as a refused one would;
  // the first such failure is reported on standard error.
  std::string body;
  FetchResult result = FetchResult::kCannotStart;
  if (!plan.program.empty()) {
    std::string error;
    result = RunFetchProgram(plan.program, plan.args, plan.maxBytes, plan.deadline, body, error);
    if (result == FetchResult::kCannotStart) ReportPrivateProgramFailure(kFetchProgram, error);
  }
  return TakeDownload(result == FetchResult::kDone, std::move(body), out);
}

}  // namespace quillon
