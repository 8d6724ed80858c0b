// The ticker's WinHTTP download against a loopback server: the body as served, the largest
// file taken, plain http only when allowed, and a server that is not there.
#include "tests/win32/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <string>

#include "ticker/StatusBarTicker.h"

namespace quillon {
namespace {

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
  }
  // Plain http that is not allowed is refused before any connection.
  EXPECT_EQ(announced.requests(), 2);
  EXPECT_EQ(unannounced.requests(), 2);
}

}  // namespace
}  // namespace quillon
