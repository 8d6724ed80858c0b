// The ticker thread's download and parse against a real HTTP server on loopback.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>

#include <optional>

#include "platform/modules/PrivateModule.h"
#include "tests/support/LoopbackHttpServer.h"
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

// The download module, and libcurl with it, is loaded for a download and unloaded after it,
// except after a time-out, when a thread of the library may still be looking a name up.
TEST(TickerDownload, TheDownloadLibrariesAreLoadedOnlyWhileADownloadRuns) {
  const std::string module = (RunningProgramFolder() / "libquillon-download.so").string();
  const auto loaded = [](const std::string& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
  };
  EXPECT_FALSE(loaded(module));
  EXPECT_FALSE(loaded("libcurl.so.4"));

  LoopbackHttpServer server;
  server.Serve(kPath, {200, kOneRecord, ""});
  int refused = 0;
  { refused = LoopbackHttpServer(LoopbackHttpServer::Mode::Silent).port(); }
  const std::pair<std::string, int> finished[] = {
      {server.Url(kPath), 0},
      {"http://127.0.0.1:" + std::to_string(refused) + kPath, 1},
  };
  for (const auto& [url, code] : finished) {
    SCOPED_TRACE(url);
    StatusBarTicker ticker = TickerFor(url);
    EXPECT_EQ(RunOnce(ticker).code, code);
    EXPECT_FALSE(loaded(module));
    EXPECT_FALSE(loaded("libcurl.so.4"));
  }

  LoopbackHttpServer silent(LoopbackHttpServer::Mode::Silent);
  StatusBarTicker ticker = TickerFor(silent.Url(kPath));
  ticker.transferTimeoutMs = 500;
  EXPECT_EQ(RunOnce(ticker).code, 1);
  EXPECT_TRUE(loaded(module));
  EXPECT_TRUE(loaded("libcurl.so.4"));
}

TEST(TickerDownload, NoTickerEndsWithExitCodeOne) {
  bool handedOver = false;
  EXPECT_EQ(RunTickerThread(nullptr, [&](std::vector<TickerRecord>&&) { handedOver = true; }), 1);
  EXPECT_FALSE(handedOver);
}

}  // namespace
}  // namespace quillon
