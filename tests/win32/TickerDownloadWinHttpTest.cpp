// The ticker's download on Windows, through quillon-fetch.exe (WinHTTP) run by the ticker's
// thread, against loopback servers of the test's own: the body as served, the largest file
// taken, plain http only when allowed, a server that is not there or never answers; the
// command line the helper is given; every way the helper can end; the helper ending with the
// program that runs it; and the download without its helper.
#include "tests/win32/LoopbackHttp.h"

#include <gtest/gtest.h>

// After windows.h, which LoopbackHttp.h brings.
#include <shellapi.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/modules/PrivateModule.h"
#include "ticker/FetchProcess.h"
#include "tests/win32/WaitFor.h"
#include "tests/win32/WinProcess.h"
#include "ticker/StatusBarTicker.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::WaitFor;

using test::ChildrenOf;

// True once the process `pid` has ended, waiting up to `seconds`.
bool Ends(DWORD pid, int seconds) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return true;  // gone already
  const bool ended = WaitForSingleObject(process, static_cast<DWORD>(seconds) * 1000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

fs::path Helper() { return RunningProgramFolder() / "quillon-fetch.exe"; }

TEST(TickerDownloadWinHttp, LimitsAndProtocols) {
  const std::string body(1000, 'x');
  test::LoopbackHttp announced(body, true);
  test::LoopbackHttp unannounced(body, false);
  test::LoopbackHttp withNul(std::string("news\0more", 9), true);
  ASSERT_NE(announced.port(), 0);
  ASSERT_NE(unannounced.port(), 0);
  ASSERT_NE(withNul.port(), 0);
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(test::LoopbackHttp::RefusingPort()) + "/t.txt";
  struct Case {
    const char* name;
    std::string url;
    bool allowPlainHttp;
    std::size_t maxBytes;
    bool ok;
    std::string expected;
  };
  const Case cases[] = {
      {"as served", announced.Url("/t.txt"), true, 1000, true, body},
      {"as served, no length", unannounced.Url("/t.txt"), true, 1000, true, body},
      {"ends at a NUL byte", withNul.Url("/t.txt"), true, 1000, true, "news"},
      {"one byte too many, announced", announced.Url("/t.txt"), true, 999, false, ""},
      {"one byte too many, not announced", unannounced.Url("/t.txt"), true, 999, false, ""},
      {"plain http not allowed", announced.Url("/t.txt"), false, 1000, false, ""},
      {"refused", refused, true, 1000, false, ""},
      {"not an address", "ticker.txt", true, 1000, false, ""},
      {"another scheme", "ftp://127.0.0.1/t.txt", true, 1000, false, ""},
      {"no address", "", true, 1000, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusBarTicker ticker;
    ticker.Configure(c.url);
    ticker.allowPlainHttp = c.allowPlainHttp;
    ticker.maxFileBytes = c.maxBytes;
    std::string out = "untouched";
    EXPECT_EQ(ticker.LoadTickerFile(out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.expected);
      EXPECT_EQ(ticker.lastError, "");
    } else {
      EXPECT_EQ(out, "untouched");
      EXPECT_EQ(ticker.lastError, kTickerDownloadFailed);
    }
    EXPECT_TRUE(ChildrenOf(GetCurrentProcessId()).empty());
  }
  // Plain http that is not allowed is refused before any connection.
  EXPECT_EQ(announced.requests(), 2);
  EXPECT_EQ(unannounced.requests(), 2);
}

// A server that never answers: the helper's transfer time-out ends the download.
TEST(TickerDownloadWinHttp, AServerThatNeverAnswersTimesOut) {
  test::LoopbackHttp silent("", false, test::LoopbackHttp::Answer::kNever);
  ASSERT_NE(silent.port(), 0);
  StatusBarTicker ticker;
  ticker.Configure(silent.Url("/t.txt"));
  ticker.allowPlainHttp = true;
  ticker.connectTimeoutMs = 1000;
  ticker.transferTimeoutMs = 1000;
  std::string out = "untouched";
  EXPECT_FALSE(ticker.LoadTickerFile(out));
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(ticker.lastError, kTickerDownloadFailed);
  EXPECT_EQ(silent.requests(), 1);
  EXPECT_TRUE(WaitFor(10, [&] { return silent.closedByClient() == 1; }));
}

// Whatever the address holds, the helper gets it as it is: quoted for CommandLineToArgvW's
// rules, read back the same by the system's parser and by the helper's C runtime, and sent to
// the server as the request's target.
TEST(FetchProcessWin32, ArgumentsSurviveTheCommandLine) {
  const std::vector<std::string> args = {
      "plain",
      "",
      "two words",
      "tab\there",
      "a \"quoted\" word",
      "\"",
      "back\\slash",
      "trailing backslash\\",
      "trailing backslashes\\\\",
      "backslash before a quote\\\"",
      "\\\\\"\\\\\\\"",
      "http://127.0.0.1/t.txt?q=\"x y\"\\",
      "--not-an-option",
      "caf\xc3\xa9 \xe2\x82\xac",  // UTF-8
      "caf\xe9",                   // not UTF-8: taken byte for byte
  };
  // Through the system's parser, one at a time.
  for (const std::string& arg : args) {
    SCOPED_TRACE(arg);
    std::wstring wide;
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, arg.data(),
                                      static_cast<int>(arg.size()), nullptr, 0);
    if (n > 0 || arg.empty()) {
      wide.resize(static_cast<std::size_t>(n));
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, arg.data(), static_cast<int>(arg.size()),
                          wide.data(), n);
    } else {
      for (const char c : arg) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    const std::wstring line = L"program.exe " + QuotedCommandLineArgument(wide);
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::wstring(parsed[1]), wide);
    LocalFree(parsed);
  }
  // All at once through a real process's C runtime.
  std::vector<std::string> echo = {"echo"};
  echo.insert(echo.end(), args.begin(), args.end());
  std::string expected;
  for (const std::string& arg : args) {
    expected += arg == "caf\xe9" ? std::string("caf\xc3\xa9") : arg;  // written back as UTF-8
    expected += '\n';
  }
  std::string body, error;
  ASSERT_EQ(RunFetchProgram(FETCH_STAND_IN_EXE, echo, 1 << 20, std::chrono::seconds(60), body, error),
            FetchResult::kDone)
      << error;
  EXPECT_EQ(body, expected);

  // The address with quotes, backslashes and spaces in its query reaches the server whole.
  test::LoopbackHttp server("news", true);
  ASSERT_NE(server.port(), 0);
  StatusBarTicker ticker;
  ticker.Configure(server.Url("/t.txt?q=%22a%5C%22&r=\"\\\\\"&s=\\"));
  ticker.allowPlainHttp = true;
  std::string out;
  EXPECT_TRUE(ticker.LoadTickerFile(out));
  EXPECT_EQ(out, "news");
  // WinHTTP may escape what it sends: the target is compared with its escapes read.
  EXPECT_EQ(PercentDecoded(server.lastRequestLine()), "GET /t.txt?q=\"a\\\"&r=\"\\\\\"&s=\\ HTTP/1.1");
}

// Whatever the helper does, the caller gets one of its outcomes and no process stays behind.
// The stand-in plays the misbehaving helper.
TEST(FetchProcessWin32, EveryWayAHelperCanEndIsAnOutcome) {
  const fs::path dir = fs::temp_directory_path() /
                       ("quillon-fetch-test-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(dir);
  std::ofstream(dir / "junk.exe") << "MZ but nothing of a program";
  struct Case {
    const char* name;
    fs::path program;
    std::vector<std::string> args;
    unsigned long long maxBytes;
    FetchResult result;
    std::string body;
  };
  const fs::path standIn = FETCH_STAND_IN_EXE;
  const Case cases[] = {
      {"writes and exits 0", standIn, {"write", "5", "0"}, 100, FetchResult::kDone, "xxxxx"},
      {"exactly the limit", standIn, {"write", "5", "0"}, 5, FetchResult::kDone, "xxxxx"},
      {"more than one read", standIn, {"write", "100000", "0"}, 100000, FetchResult::kDone,
       std::string(100000, 'x')},
      {"exits 1", standIn, {"write", "5", "1"}, 100, FetchResult::kFailed, ""},
      {"writes too much", standIn, {"write", "5000", "0"}, 4096, FetchResult::kTooLong, ""},
      {"never ends", standIn, {"hang"}, 100, FetchResult::kTimedOut, ""},
      {"closes its output, then hangs", standIn, {"close-and-hang"}, 100, FetchResult::kTimedOut,
       ""},
      {"missing", dir / "nothing-here.exe", {}, 100, FetchResult::kCannotStart, ""},
      {"not a program", dir / "junk.exe", {}, 100, FetchResult::kCannotStart, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = "stale";
    std::string error;
    const FetchResult result = RunFetchProgram(c.program, c.args, c.maxBytes,
                                               std::chrono::milliseconds(1500), body, error);
    EXPECT_EQ(result, c.result) << error;
    EXPECT_EQ(body, c.body);
    if (result == FetchResult::kCannotStart) {
      EXPECT_NE(error.find(c.program.string()), std::string::npos) << error;
    }
    EXPECT_TRUE(ChildrenOf(GetCurrentProcessId()).empty());

    // The same run followed as the window follows it, looked at without waiting: the same
    // outcome and body.
    SCOPED_TRACE("polled");
    FetchRun run;
    std::string startError;
    std::optional<FetchResult> polled;
    if (!run.Start(c.program, c.args, c.maxBytes, std::chrono::milliseconds(1500), startError)) {
      polled = FetchResult::kCannotStart;
      EXPECT_NE(startError.find(c.program.string()), std::string::npos) << startError;
    }
    for (int i = 0; i < 1000 && !polled; ++i) {
      polled = run.Poll(std::chrono::milliseconds(0));
      if (!polled) Sleep(10);
    }
    ASSERT_TRUE(polled.has_value());
    EXPECT_EQ(*polled, c.result);
    EXPECT_EQ(run.Poll(std::chrono::milliseconds(0)), polled) << "an outcome stays";
    EXPECT_EQ(run.TakeBody(), c.body);
    EXPECT_TRUE(ChildrenOf(GetCurrentProcessId()).empty());
  }

  // A run dropped before its outcome takes its helper with it.
  {
    FetchRun run;
    std::string error;
    ASSERT_TRUE(run.Start(standIn, {"hang"}, 100, std::chrono::minutes(1), error)) << error;
    EXPECT_EQ(run.Poll(std::chrono::milliseconds(0)), std::nullopt);
    EXPECT_EQ(ChildrenOf(GetCurrentProcessId()).size(), 1u);
  }
  EXPECT_TRUE(ChildrenOf(GetCurrentProcessId()).empty());
  fs::remove_all(dir);
}

// The ticker's own deadline, for a helper that outlives its time-outs: the helper is given a
// minute by its own clock against a server that never answers, the caller only a moment.
TEST(FetchProcessWin32, TheCallerKillsAHelperPastItsDeadline) {
  test::LoopbackHttp silent("", false, test::LoopbackHttp::Answer::kNever);
  ASSERT_NE(silent.port(), 0);
  ASSERT_TRUE(fs::exists(Helper()));
  std::string body = "stale";
  std::string error;
  EXPECT_EQ(RunFetchProgram(Helper(), FetchArguments(silent.Url("/t.txt"), "http", 60000, 60000, 1 << 20),
                            1 << 20, std::chrono::milliseconds(1500), body, error),
            FetchResult::kTimedOut);
  EXPECT_EQ(body, "");
  EXPECT_TRUE(ChildrenOf(GetCurrentProcessId()).empty());
  // The helper had asked; its connection went with it.
  EXPECT_TRUE(WaitFor(10, [&] { return silent.closedByClient() == silent.requests(); }));
}

// The helper ends with the program that runs it, however that one ends: the stand-in runs it
// as the ticker does and is killed while the download waits.
TEST(FetchProcessWin32, TheHelperEndsWithItsParent) {
  test::LoopbackHttp silent("", false, test::LoopbackHttp::Answer::kNever);
  ASSERT_NE(silent.port(), 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION parent{};
  std::wstring line = QuotedCommandLineArgument(fs::path(FETCH_STAND_IN_EXE).wstring()) +
                      L" fetch " + QuotedCommandLineArgument(Helper().wstring()) + L" " +
                      QuotedCommandLineArgument(fs::path(silent.Url("/t.txt")).wstring());
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &startup, &parent));
  CloseHandle(parent.hThread);
  ASSERT_TRUE(WaitFor(60, [&] { return silent.requests() == 1; })) << "the helper never asked";
  const std::vector<DWORD> helpers = ChildrenOf(parent.dwProcessId, L"quillon-fetch.exe");
  ASSERT_EQ(helpers.size(), 1u);
  TerminateProcess(parent.hProcess, 9);
  WaitForSingleObject(parent.hProcess, INFINITE);
  CloseHandle(parent.hProcess);
  EXPECT_TRUE(Ends(helpers[0], 30)) << "the helper outlived the program that ran it";
  EXPECT_TRUE(WaitFor(10, [&] { return silent.closedByClient() == 1; }));

  // A process named as its parent that is not its parent: it ends before it asks for anything.
  test::LoopbackHttp server("news", true);
  ASSERT_NE(server.port(), 0);
  PROCESS_INFORMATION other{};
  line = QuotedCommandLineArgument(fs::path(FETCH_STAND_IN_EXE).wstring()) + L" hang";
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &startup, &other));
  CloseHandle(other.hThread);
  std::string body, error;
  EXPECT_EQ(RunFetchProgram(Helper(),
                            {"--protocols=http", "--parent=" + std::to_string(other.dwProcessId),
                             "--", server.Url("/t.txt")},
                            1 << 20, std::chrono::seconds(60), body, error),
            FetchResult::kFailed);
  EXPECT_EQ(server.requests(), 0);
  TerminateProcess(other.hProcess, 9);
  WaitForSingleObject(other.hProcess, INFINITE);
  CloseHandle(other.hProcess);
  // Named as it should be, the same helper downloads.
  EXPECT_EQ(RunFetchProgram(Helper(),
                            {"--protocols=http", "--parent=" + std::to_string(GetCurrentProcessId()),
                             "--", server.Url("/t.txt")},
                            1 << 20, std::chrono::seconds(60), body, error),
            FetchResult::kDone);
  EXPECT_EQ(body, "news");
}

// A program without quillon-fetch.exe beside it (nor in the private folder) fails its
// download as a refused one would, at once.
TEST(FetchProcessWin32, AMissingHelperIsAFailedDownload) {
  test::LoopbackHttp server("1/1/2000 1:00 AM\r\n12/31/2099 11:00 PM\r\n600\r\nALL\r\nnews\r\n",
                            true);
  ASSERT_NE(server.port(), 0);
  ASSERT_FALSE(fs::exists(fs::path(FETCH_STAND_IN_EXE).parent_path() / "quillon-fetch.exe"));
  std::string body, error;
  ASSERT_EQ(RunFetchProgram(FETCH_STAND_IN_EXE, {"load", server.Url("/ticker.txt")}, 1 << 20,
                            std::chrono::seconds(60), body, error),
            FetchResult::kDone)
      << error;
  EXPECT_EQ(body, std::string("failed:") + kTickerDownloadFailed);
  EXPECT_EQ(server.requests(), 0);
}

}  // namespace
}  // namespace quillon
