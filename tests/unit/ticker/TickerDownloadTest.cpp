// The ticker thread's download and parse against a real HTTP server on loopback.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/modules/PrivateModule.h"
#include "tests/support/LoopbackHttpServer.h"
#include "ticker/FetchProcess.h"
#include "ticker/StatusBarTicker.h"

namespace quillon {
namespace {

using test::LoopbackHttpServer;

const char kPath[] = "/tickertext/ticker.txt";
const char kOneRecord[] = "1/1/2000 1:00 AM\r\n12/31/2099 11:00 PM\r\n30\r\nALL\r\nHello\r\n";

struct Outcome {
  int code = -1;
  std::optional<std::vector<TickerRecord>> records;  // set when handed over
  std::string lastError;
};

Outcome RunOnce(StatusBarTicker& ticker) {
  Outcome outcome;
  outcome.code = RunTickerThread(
      &ticker, [&](std::vector<TickerRecord>&& records) { outcome.records = std::move(records); });
  outcome.lastError = ticker.lastError;
  return outcome;
}

StatusBarTicker TickerFor(const std::string& url, bool allowPlainHttp = true) {
  StatusBarTicker ticker;
  ticker.Init(nullptr, url);
  ticker.allowPlainHttp = allowPlainHttp;
  ticker.transferTimeoutMs = 2000;
  ticker.connectTimeoutMs = 2000;
  return ticker;
}

TEST(TickerDownload, SuccessHandsOverTheRecordsAndAsksForAFreshCopy) {
  LoopbackHttpServer server;
  server.Serve(kPath, {200, kOneRecord, ""});
  StatusBarTicker ticker = TickerFor(server.Url(kPath));
  ticker.lastError = "stale";  // Init empties it; a success leaves it empty
  ticker.Init(nullptr, server.Url(kPath));

  const Outcome outcome = RunOnce(ticker);
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.lastError, "");
  ASSERT_TRUE(outcome.records.has_value());
  ASSERT_EQ(outcome.records->size(), 1u);
  EXPECT_EQ(outcome.records->front().text, "Hello");

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET /tickertext/ticker.txt HTTP/1.1\r\n", 0), 0u) << requests[0];
  EXPECT_NE(requests[0].find("Cache-Control: no-cache\r\n"), std::string::npos) << requests[0];
}

TEST(TickerDownload, FollowsARedirectAndStopsAtANul) {
  LoopbackHttpServer server;
  server.Serve("/old", {302, "", server.Url(kPath)});
  server.Serve(kPath, {200, std::string(kOneRecord) + std::string("\0", 1) + kOneRecord, ""});
  StatusBarTicker ticker = TickerFor(server.Url("/old"));
  const Outcome outcome = RunOnce(ticker);
  EXPECT_EQ(outcome.code, 0);
  ASSERT_TRUE(outcome.records.has_value());
  EXPECT_EQ(outcome.records->size(), 1u);
}

TEST(TickerDownload, FailuresEndTheThreadWithTheirText) {
  struct Case {
    const char* name;
    LoopbackHttpServer::Response response;
    bool allowPlainHttp;
    std::size_t maxBytes;
    const char* error;
    std::size_t requestsSeen;
  };
  const Case cases[] = {
      {"not found", {404, "no such file", ""}, true, 1 << 20, kTickerDownloadFailed, 1},
      {"server error", {500, "oops", ""}, true, 1 << 20, kTickerDownloadFailed, 1},
      {"empty file", {200, "", ""}, true, 1 << 20, kTickerFileEmpty, 1},
      {"not a ticker file", {200, "<html>hello</html>\n", ""}, true, 1 << 20, kTickerFileEmpty, 1},
      {"four lines only",
       {200, "1/1/2000 1:00 AM\n1/1/2099 1:00 AM\n3\nALL\n", ""},
       true,
       1 << 20,
       kTickerFileEmpty,
       1},
      {"starts with NUL",
       {200, std::string("\0", 1) + kOneRecord, ""},
       true,
       1 << 20,
       kTickerFileEmpty,
       1},
      {"larger than the limit",
       {200, std::string(4096, 'x'), ""},
       true,
       1000,
       kTickerDownloadFailed,
       1},
      {"redirect to a refused protocol",
       {302, "", "file:///etc/hostname"},
       true,
       1 << 20,
       kTickerDownloadFailed,
       1},
      // The built-in address is https: plain http is refused before anything is sent.
      {"plain http not allowed", {200, kOneRecord, ""}, false, 1 << 20, kTickerDownloadFailed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server;
    server.Serve(kPath, c.response);
    StatusBarTicker ticker = TickerFor(server.Url(kPath), c.allowPlainHttp);
    ticker.maxFileBytes = c.maxBytes;
    const Outcome outcome = RunOnce(ticker);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_FALSE(outcome.records.has_value());
    EXPECT_EQ(outcome.lastError, c.error);
    EXPECT_EQ(server.Requests().size(), c.requestsSeen);
  }
}

TEST(TickerDownload, UnreachableAndBadAddressesFail) {
  // A port that nobody listens on: take one from the kernel, then close it.
  int port = 0;
  { port = LoopbackHttpServer(LoopbackHttpServer::Mode::Silent).port(); }
  const std::string cases[] = {
      "http://127.0.0.1:" + std::to_string(port) + kPath,
      "file:///etc/hostname",
      "not a url",
      "",
  };
  for (const std::string& url : cases) {
    SCOPED_TRACE(url);
    StatusBarTicker ticker = TickerFor(url);
    const Outcome outcome = RunOnce(ticker);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.lastError, kTickerDownloadFailed);
  }
}

TEST(TickerDownload, AServerThatNeverAnswersTimesOut) {
  LoopbackHttpServer server(LoopbackHttpServer::Mode::Silent);
  StatusBarTicker ticker = TickerFor(server.Url(kPath));
  ticker.transferTimeoutMs = 1000;
  const Outcome outcome = RunOnce(ticker);
  EXPECT_EQ(outcome.code, 1);
  EXPECT_FALSE(outcome.records.has_value());
  EXPECT_EQ(outcome.lastError, kTickerDownloadFailed);
}

std::string OwnMaps() {
  std::ifstream in("/proc/self/maps");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// True when this process has a child, running or not yet reaped.
bool HasChildren() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) != -1 || errno != ECHILD;
}

// The download runs in its own process: libcurl and the TLS libraries, which would stay mapped
// for good once loaded, never come into this one, whatever the download's outcome; and no
// child is left behind.
TEST(TickerDownload, TheDownloadLibrariesNeverLoadIntoTheProgram) {
  LoopbackHttpServer server;
  server.Serve(kPath, {200, kOneRecord, ""});
  LoopbackHttpServer silent(LoopbackHttpServer::Mode::Silent);
  int refused = 0;
  { refused = LoopbackHttpServer(LoopbackHttpServer::Mode::Silent).port(); }
  const std::pair<std::string, int> cases[] = {
      {server.Url(kPath), 0},
      {"http://127.0.0.1:" + std::to_string(refused) + kPath, 1},
      {silent.Url(kPath), 1},
  };
  for (const auto& [url, code] : cases) {
    SCOPED_TRACE(url);
    StatusBarTicker ticker = TickerFor(url);
    ticker.transferTimeoutMs = 500;
    EXPECT_EQ(RunOnce(ticker).code, code);
    const std::string maps = OwnMaps();
    for (const char* library : {"libcurl", "libcrypto", "libssl", "libp11-kit"}) {
      EXPECT_EQ(maps.find(library), std::string::npos) << library;
    }
    EXPECT_FALSE(HasChildren());
  }
  EXPECT_EQ(server.Requests().size(), 1u);
}

// The program's own deadline, for a helper that outlives its time-outs: the helper is given a
// minute by its own clock against a server that never answers, the caller only a moment.
TEST(TickerDownload, TheCallerKillsAndReapsAHelperPastItsDeadline) {
  LoopbackHttpServer silent(LoopbackHttpServer::Mode::Silent);
  const std::filesystem::path program = RunningProgramFolder() / kFetchProgram;
  ASSERT_TRUE(std::filesystem::exists(program));
  std::string body = "stale";
  std::string error;
  const FetchResult result =
      RunFetchProgram(program, FetchArguments(silent.Url(kPath), "http", 60000, 60000, 1 << 20),
                      1 << 20, std::chrono::milliseconds(300), body, error);
  EXPECT_EQ(result, FetchResult::kTimedOut);
  EXPECT_EQ(body, "");
  EXPECT_FALSE(HasChildren());
}

// The helper ends with the process that started it: killed when that goes, and at once when
// the process named as its parent is not (or no longer) its parent.
TEST(TickerDownload, TheHelperEndsWithItsParent) {
  LoopbackHttpServer silent(LoopbackHttpServer::Mode::Silent);
  const std::filesystem::path program = RunningProgramFolder() / kFetchProgram;
  const std::filesystem::path pidFile =
      std::filesystem::temp_directory_path() / ("quillon-fetch-pid-" + std::to_string(::getpid()));
  // A shell starts the helper (a minute by its own clock) and is killed at the deadline.
  const std::string script = "'" + program.string() +
                             "' --protocols=http --connect-timeout-ms=60000 --timeout-ms=60000"
                             " --parent=$$ -- " +
                             silent.Url(kPath) + " & echo $! >'" + pidFile.string() + "'; sleep 60";
  std::string body;
  std::string error;
  EXPECT_EQ(
      RunFetchProgram("/bin/sh", {"-c", script}, 100, std::chrono::milliseconds(500), body, error),
      FetchResult::kTimedOut);
  std::ifstream in(pidFile);
  pid_t helper = 0;
  ASSERT_TRUE(in >> helper) << "the shell never started the helper";
  std::filesystem::remove(pidFile);
  // Gone, or dead and waiting for whoever adopted it to reap it.
  const auto ended = [&] {
    std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && text.compare(close, 4, ") Z ") == 0;
  };
  bool helperEnded = ended();
  for (int i = 0; i < 500 && !helperEnded; ++i) {  // SIGKILL is not delivered at once
    const timespec pause{0, 20'000'000};
    ::nanosleep(&pause, nullptr);
    helperEnded = ended();
  }
  EXPECT_TRUE(helperEnded) << helper;

  // Named parent that is not the parent: ends before it asks for anything.
  LoopbackHttpServer server;
  server.Serve(kPath, {200, kOneRecord, ""});
  EXPECT_EQ(RunFetchProgram(program, {"--protocols=http", "--parent=1", "--", server.Url(kPath)},
                            1 << 20, std::chrono::milliseconds(5000), body, error),
            FetchResult::kFailed);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(HasChildren());
}

// Whatever the helper does, the caller gets one of its outcomes and no child stays behind.
// Stand-ins from the system play the misbehaving helper.
TEST(TickerDownload, EveryWayAHelperCanEndIsAnOutcome) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quillon-fetch-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream notAProgram(dir / "junk");
    notAProgram << "\x7f"
                << "ELF junk";
  }
  std::filesystem::permissions(dir / "junk", std::filesystem::perms::owner_all);
  {
    std::ofstream big(dir / "big", std::ios::binary);
    big << std::string(5000, 'x');
  }
  struct Case {
    const char* name;
    std::filesystem::path program;
    std::vector<std::string> args;
    unsigned long long maxBytes;
    FetchResult result;
    std::string body;
  };
  const Case cases[] = {
      {"writes and exits 0", "/bin/echo", {"-n", "hello"}, 100, FetchResult::kDone, "hello"},
      {"exactly the limit", "/bin/echo", {"-n", "hello"}, 5, FetchResult::kDone, "hello"},
      {"exits 1", "/bin/false", {}, 100, FetchResult::kFailed, ""},
      {"killed by a signal", "/bin/sh", {"-c", "kill -9 $$"}, 100, FetchResult::kFailed, ""},
      {"writes too much", "/bin/cat", {(dir / "big").string()}, 4096, FetchResult::kTooLong, ""},
      {"never ends", "/bin/sleep", {"60"}, 100, FetchResult::kTimedOut, ""},
      {"closes its output, then hangs",
       "/bin/sh",
       {"-c", "exec >&-; sleep 60"},
       100,
       FetchResult::kTimedOut,
       ""},
      {"missing", dir / "nothing-here", {}, 100, FetchResult::kCannotStart, ""},
      {"not a program", dir / "junk", {}, 100, FetchResult::kCannotStart, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body;
    std::string error;
    const FetchResult result =
        RunFetchProgram(c.program, c.args, c.maxBytes, std::chrono::milliseconds(500), body, error);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(body, c.body);
    if (result == FetchResult::kCannotStart) {
      EXPECT_NE(error.find(c.program.string()), std::string::npos) << error;
    }
    EXPECT_FALSE(HasChildren());
  }
  std::filesystem::remove_all(dir);
}

TEST(TickerDownload, NoTickerEndsWithExitCodeOne) {
  bool handedOver = false;
  EXPECT_EQ(RunTickerThread(nullptr, [&](std::vector<TickerRecord>&&) { handedOver = true; }), 1);
  EXPECT_FALSE(handedOver);
}

}  // namespace
}  // namespace quillon
