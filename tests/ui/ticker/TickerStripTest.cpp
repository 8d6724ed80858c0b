// The strip's scrolling and rebuilding, driven step by step (no timers, no sleeping).
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "tests/ui/ticker/TickerTestSupport.h"
#include "ticker/TickerScroll.h"
#include "ticker/TickerStrip.h"

namespace quillon {
namespace {

using test::CountPixels;
using test::MakeRecord;

const char kPast[] = "1/1/2000 1:00 AM";
const char kFuture[] = "12/31/2099 11:00 PM";
const QRect kStripRect(142, 310, 83, 16);

class TickerStripTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::App(); }
  void SetUp() override {
    ticker.Init(nullptr, "");
    ticker.tags = {"ALL", "DOVIZIZIVEZI", "CARD", "LUMO"};
    ticker.clock = &test::TickerNow;
    test::g_tickerNow = test::LocalTime(2025, 6, 1, 12, 0);
    window.resize(227, 328);
  }

  TickerStrip* Make(std::vector<TickerRecord> records) {
    return new TickerStrip(&window, kStripRect, ticker, std::move(records));
  }

  static void DeliverDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  StatusBarTicker ticker;
  QWidget window;
};

TEST_F(TickerStripTest, LongTextScrollsOneCharacterPerStepAndWraps) {
  const std::string message = "Welcome to the practice table, good luck with the jokers!";
  TickerStrip* strip = Make({MakeRecord(kPast, kFuture, 100, "ALL", message.c_str())});
  EXPECT_EQ(strip->geometry(), kStripRect);
  EXPECT_TRUE(strip->isVisibleTo(&window));
  ASSERT_EQ(strip->text(), message);
  const int fit = strip->FittingChars();
  ASSERT_GT(fit, 3);
  ASSERT_LT(fit, static_cast<int>(message.size()));

  const QImage first = strip->grab().toImage();
  const test::StripPixels pixels = CountPixels(first);
  EXPECT_GT(pixels.text, 20);
  EXPECT_GT(pixels.background, first.width() * first.height() / 2);

  // Only what can be in view is drawn: the string is cut to the strip's limit.
  const std::size_t limit = static_cast<std::size_t>(strip->VisibleCharsLimit());
  ASSERT_GT(limit, static_cast<std::size_t>(fit));
  const auto cut = [&](const std::string& s) { return s.substr(0, limit); };
  strip->ScrollStep();
  EXPECT_EQ(strip->scrollOffset(), 1);
  EXPECT_EQ(strip->ShownText(), cut(message.substr(1)));
  EXPECT_NE(strip->grab().toImage(), first);

  // Walk to where the end of the text comes into view: the continuation follows it.
  const int length = static_cast<int>(message.size());
  while (strip->scrollOffset() < length - fit + 1) strip->ScrollStep();
  EXPECT_EQ(strip->ShownText(), cut(message.substr(length - fit + 1) + kTickerSeparator + message));

  // After the last character has left, the text starts again from its beginning.
  while (strip->scrollOffset() != 0) strip->ScrollStep();
  EXPECT_EQ(strip->ShownText(), cut(message));
  EXPECT_EQ(strip->grab().toImage(), first);
}

// The strip draws only what can be in view; the picture must be the one the whole rest of
// the text would give, for narrow and wide characters and across the wrap.
TEST_F(TickerStripTest, DrawingOnlyWhatCanBeInViewLeavesThePictureUnchanged) {
  struct Case {
    const char* name;
    std::string message;
  };
  std::string mixed;
  for (int i = 0; i < 400; ++i) mixed += "Wide WWW and narrow il1.| ";
  const Case cases[] = {
      {"narrow", std::string(5000, 'i')},
      {"wide", std::string(5000, 'W')},
      {"mixed", mixed},
      {"Latin-1", std::string(3000, '\xe9') + std::string(3000, '\xa0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TickerStrip* strip = Make({MakeRecord(kPast, kFuture, 100, "ALL", c.message.c_str())});
    const int length = static_cast<int>(strip->text().size());
    int cutFrames = 0;
    for (const int offset : {0, 1, 7, length / 2, length - 40, length - 3, length - 1}) {
      while (strip->scrollOffset() != offset) strip->ScrollStep();
      SCOPED_TRACE(offset);
      // The same string, not cut, painted the way the strip paints.
      const std::string whole =
          ComposeTickerFrame(strip->text(), strip->FittingChars(), offset).shown;
      if (whole.size() > strip->ShownText().size()) ++cutFrames;
      QImage expected(strip->size(), QImage::Format_RGB32);
      {
        QPainter painter(&expected);
        painter.setFont(strip->font());
        painter.fillRect(expected.rect(), QColor(255, 0, 0));
        painter.setPen(QColor(255, 255, 255));
        painter.drawText(expected.rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromLatin1(whole.data(), static_cast<qsizetype>(whole.size())));
      }
      EXPECT_EQ(strip->grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
    }
    EXPECT_GT(cutFrames, 3);
    delete strip;
  }
}

TEST_F(TickerStripTest, ShortTextStandsStillLeftAlignedAndCentred) {
  TickerStrip* strip = Make({MakeRecord(kPast, kFuture, 100, "CARD", "Hi")});
  ASSERT_EQ(strip->FittingChars(), 2);
  const QImage before = strip->grab().toImage();
  for (int i = 0; i < 5; ++i) strip->ScrollStep();
  EXPECT_EQ(strip->scrollOffset(), 0);
  EXPECT_EQ(before, strip->grab().toImage());

  const test::StripPixels p = CountPixels(before);
  ASSERT_GT(p.text, 0);
  EXPECT_LE(p.left, 3);
  EXPECT_LT(p.right, before.width() / 2);
  EXPECT_NEAR((p.top + p.bottom) / 2.0, (before.height() - 1) / 2.0, 2.0);
}

TEST_F(TickerStripTest, ClosesAtTheRebuildThatLeavesNoText) {
  struct Case {
    const char* name;
    int limit;
    const char* end;
    std::time_t advance;     // seconds the clock moves before each rebuild
    int rebuildsBeforeClose;  // rebuilds that still leave text
  };
  const Case cases[] = {
      {"display limit 2", 2, kFuture, 1, 2},
      {"display limit 1", 1, kFuture, 1, 1},
      {"end time passes", 100, "6/1/2025 12:00 PM", 60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::time_t start = test::g_tickerNow;
    QPointer<TickerStrip> strip = Make({MakeRecord(kPast, c.end, c.limit, "LUMO", "News")});
    ASSERT_TRUE(strip->isVisibleTo(&window));
    for (int i = 0; i < c.rebuildsBeforeClose; ++i) {
      test::g_tickerNow += c.advance;
      strip->RebuildTick();
      EXPECT_EQ(strip->text(), "News");
      EXPECT_FALSE(strip->closed());
    }
    test::g_tickerNow += c.advance;
    strip->RebuildTick();
    EXPECT_TRUE(strip->closed());
    EXPECT_FALSE(strip->isVisibleTo(&window));
    DeliverDeletes();
    EXPECT_TRUE(strip.isNull());
    test::g_tickerNow = start;
  }
}

TEST_F(TickerStripTest, AStripThatStartsEmptyIsNeverShown) {
  // Starts one minute from now: the first text is empty, a later rebuild has text.
  QPointer<TickerStrip> strip = Make({MakeRecord("6/1/2025 12:01 PM", kFuture, 100, "ALL", "x")});
  EXPECT_EQ(strip->text(), "");
  EXPECT_FALSE(strip->isVisibleTo(&window));
  test::g_tickerNow += 120;
  strip->RebuildTick();
  EXPECT_EQ(strip->text(), "x");
  EXPECT_FALSE(strip->isVisibleTo(&window));

  // Empty at creation and at the first rebuild: the strip goes away.
  QPointer<TickerStrip> empty = Make({MakeRecord(kPast, kFuture, 0, "ALL", "never")});
  EXPECT_FALSE(empty->isVisibleTo(&window));
  empty->RebuildTick();
  DeliverDeletes();
  EXPECT_TRUE(empty.isNull());
}

TEST_F(TickerStripTest, ARebuildShorterThanTheOffsetRestartsAtZero) {
  const std::string longer = "A long first message that certainly does not fit into the strip";
  TickerStrip* strip = Make({MakeRecord(kPast, kFuture, 1, "ALL", longer.c_str()),
                             MakeRecord(kPast, kFuture, 100, "ALL", "Short one, still long")});
  ASSERT_LT(strip->FittingChars(), static_cast<int>(strip->text().size()));
  for (int i = 0; i < 40; ++i) strip->ScrollStep();
  ASSERT_EQ(strip->scrollOffset(), 40);
  strip->RebuildTick();  // tick 0: both
  EXPECT_EQ(strip->scrollOffset(), 40);
  strip->RebuildTick();  // tick 1: the first has reached its limit
  EXPECT_EQ(strip->text(), "Short one, still long");
  EXPECT_EQ(strip->scrollOffset(), 0);
  EXPECT_EQ(strip->ShownText().rfind("Short one", 0), 0u);
}

TEST_F(TickerStripTest, TimersDriveTheSteps) {
  TickerStrip* strip = Make({MakeRecord(kPast, kFuture, 100, "ALL",
                                        "A message long enough to scroll through the strip")});
  window.show();
  EXPECT_TRUE(test::PumpUntil([&] { return strip->scrollOffset() >= 2; }));
  EXPECT_TRUE(test::PumpUntil([&] { return strip->ticksHandled() >= 1; }));
}

}  // namespace
}  // namespace quillon
