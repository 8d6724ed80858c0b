// Feeds arbitrary bytes to the ticker file parser, then builds and scrolls the text of what it
// accepted, as the ticker does after a download.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ticker/StatusBarTicker.h"
#include "ticker/TickerScroll.h"

namespace {
std::time_t FixedNow() { return 1700000000; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  static StatusBarTicker ticker = [] {
    StatusBarTicker t;
    TickerTags() = {"ALL", "DOVIZIZIVEZI", "CARD", "LUMO"};
    t.Init(nullptr, "");
    t.clock = &FixedNow;
    return t;
  }();

  std::vector<TickerRecord> records;
  StatusBarTicker::ParseTickerFile(
      std::string_view(reinterpret_cast<const char*>(data), size), records);
  for (int ticks : {0, 1, 1000}) {
    std::string text;
    ticker.BuildTickerText(records, ticks, text);
    int offset = 0;
    for (int step = 0; step < 3; ++step) {
      offset = ComposeTickerFrame(text, static_cast<int>(text.size() / 2), offset).nextOffset;
    }
  }
  return 0;
}
