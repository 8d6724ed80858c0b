#include <gtest/gtest.h>

#include "ticker/TickerScroll.h"

namespace quillon {
namespace {

TEST(TickerScroll, FramesOfATextTooLongForTheStrip) {
  const std::string text = "ABCDEFGHIJ";  // 10 characters, 4 fit
  struct Case {
    int offset;
    const char* shown;
    int next;
  };
  const Case cases[] = {
      {0, "ABCDEFGHIJ", 1},
      {6, "GHIJ", 7},                 // the tail still fills the strip
      {7, "HIJ ... ABCDEFGHIJ", 8},   // its end in view: the continuation follows
      {9, "J ... ABCDEFGHIJ", 0},     // the last character leaves: back to the start
      {10, "ABCDEFGHIJ", 1},          // an offset beyond the text restarts at 0
      {-1, "ABCDEFGHIJ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const TickerFrame frame = ComposeTickerFrame(text, 4, c.offset);
    EXPECT_EQ(frame.shown, c.shown);
    EXPECT_EQ(frame.nextOffset, c.next);
  }
}

TEST(TickerScroll, ALimitCutsTheFrameAndNothingElse) {
  const std::string text = "ABCDEFGHIJ";
  for (const int fit : {2, 4, 9, 10, 12}) {
    for (const std::size_t limit : {0u, 1u, 3u, 4u, 6u, 20u}) {
      for (int offset = -1; offset <= 10; ++offset) {
        SCOPED_TRACE(::testing::Message()
                     << "fit " << fit << " limit " << limit << " offset " << offset);
        const TickerFrame whole = ComposeTickerFrame(text, fit, offset);
        const TickerFrame cut = ComposeTickerFrame(text, fit, offset, limit);
        EXPECT_EQ(cut.shown, whole.shown.substr(0, limit));
        EXPECT_EQ(cut.nextOffset, whole.nextOffset);
      }
    }
  }
}

TEST(TickerScroll, OneFullTurnVisitsEveryOffsetOnce) {
  const std::string text = "news of the day";
  int offset = 0;
  std::vector<int> seen;
  for (std::size_t i = 0; i < text.size(); ++i) {
    seen.push_back(offset);
    offset = ComposeTickerFrame(text, 5, offset).nextOffset;
  }
  EXPECT_EQ(offset, 0);
  for (int i = 0; i < static_cast<int>(text.size()); ++i) EXPECT_EQ(seen[i], i);
}

TEST(TickerScroll, TextThatFitsStandsStill) {
  for (int fit : {10, 11, 100}) {
    const TickerFrame frame = ComposeTickerFrame("ABCDEFGHIJ", fit, 3);
    EXPECT_EQ(frame.shown, "ABCDEFGHIJ");
    EXPECT_EQ(frame.nextOffset, 3);
  }
  EXPECT_EQ(ComposeTickerFrame("", 0, 0).shown, "");
}

}  // namespace
}  // namespace quillon
