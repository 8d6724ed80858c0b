// The news address tests give the assistant when they are not about the ticker: the discard
// port on loopback, which refuses at once, so that no test reaches for the maker's server.
#pragma once

namespace quillon::test {

inline constexpr char kClosedTickerUrl[] = "http://127.0.0.1:9/ticker.txt";

}  // namespace quillon::test
