#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <vector>

#include "core/HoldStrategy.h"
#include "monitor/GameMonitor.h"
#include "ui/qt/DisplayPainter.h"

namespace quillon {
namespace {

const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kRed = qRgb(255, 0, 0);
constexpr int kCardLefts[] = {37, 69, 101, 133, 165};

class DisplayPainterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    art_ = new PanelArt;
    LoadPanelArt(*art_);
  }
  static void TearDownTestSuite() {
    delete art_;
    art_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(art_->background.isNull()) << "the window's art must be compiled in";
  }

  QImage Paint(const PaintInputs& in) const {
    const int height = in.collapsed ? 94 : 328;
    QImage image(227, height, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));  // anything left unpainted shows up
    QPainter painter(&image);
    DisplayPainter(*art_).Paint(painter, QRect(0, 0, 227, height), in);
    return image;
  }

  // True when `picture` appears 1:1 in `image` with its top-left corner at (x, y).
  static bool Contains(const QImage& image, const QImage& picture, int x, int y) {
    const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
    return image.copy(x, y, expected.width(), expected.height()) == expected;
  }

  static int CountRed(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == kRed;
    }
    return n;
  }

  // A dealt hand (a pair of kings at 1 and 3) with the game's HELD marks already matching
  // the advice unless told otherwise.
  static PaintInputs DealtHand(bool matching) {
    PaintInputs in;
    in.state = HandDealt;
    GameSnapshot& hand = in.snapshot;
    SetCard(hand.slots[0], 0, 3, false);
    SetCard(hand.slots[1], 11, 2, matching);
    SetCard(hand.slots[2], 5, 0, false);
    SetCard(hand.slots[3], 11, 1, matching);
    SetCard(hand.slots[4], 7, 3, false);
    return in;
  }

  static PanelArt* art_;
};

PanelArt* DisplayPainterTest::art_ = nullptr;

TEST_F(DisplayPainterTest, ArtHasTheSizesTheLayoutNeeds) {
  EXPECT_EQ(art_->background.size(), QSize(227, 328));
  EXPECT_EQ(art_->draw.size(), QSize(74, 30));
  EXPECT_EQ(art_->deal.size(), QSize(74, 30));
  EXPECT_EQ(art_->betOne.size(), QSize(102, 30));
  EXPECT_EQ(art_->betMax.size(), QSize(102, 30));
  EXPECT_EQ(art_->no.size(), QSize(40, 32));
  EXPECT_EQ(art_->ranks.size(), QSize(140, 40));
  EXPECT_EQ(art_->suits.size(), QSize(75, 10));
  EXPECT_FALSE(art_->font.empty());
  PanelArt fresh;
  EXPECT_TRUE(LoadPanelArt(fresh));
}

TEST_F(DisplayPainterTest, FiveCardsSitAtTheirLeftEdges) {
  const QImage image = Paint(DealtHand(true));
  for (int left : kCardLefts) {
    SCOPED_TRACE(left);
    // Grey outline on both sides of a 24-pixel card, panel outside it, white inside.
    EXPECT_EQ(image.pixel(left, 80), kGrey);
    EXPECT_EQ(image.pixel(left + 23, 80), kGrey);
    EXPECT_NE(image.pixel(left - 1, 80), kGrey);
    EXPECT_NE(image.pixel(left + 24, 80), kGrey);
    EXPECT_EQ(image.pixel(left + 1, 62), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(left + 12, 60), kGrey);   // top edge
    EXPECT_EQ(image.pixel(left + 12, 104), kGrey);  // bottom edge
  }
}

TEST_F(DisplayPainterTest, CardGlyphsComeFromTheStripsByColour) {
  const QImage image = Paint(DealtHand(true));
  // Slot 1 is a black king (spades): the rank cell from the black band at (69 + 7, 64).
  EXPECT_TRUE(Contains(image, art_->ranks.copy(110, 0, 10, 20), 69 + 7, 64));
  // Slot 3 is a red king (hearts): the red band.
  EXPECT_TRUE(Contains(image, art_->ranks.copy(110, 20, 10, 20), 133 + 7, 64));
  EXPECT_TRUE(Contains(image, art_->suits.copy(15 * 1, 0, 15, 10), 133 + 5, 91));
  EXPECT_TRUE(Contains(image, art_->suits.copy(15 * 2, 0, 15, 10), 69 + 5, 91));
}

TEST_F(DisplayPainterTest, JokerTakesTheBlackBandAndHasNoSuitGlyph) {
  PaintInputs in = DealtHand(true);
  SetCard(in.snapshot.slots[2], kJokerRank, kJokerSuit, false);
  const QImage image = Paint(in);
  EXPECT_TRUE(Contains(image, art_->ranks.copy(130, 0, 10, 20), 101 + 7, 64));
  // Below the rank the card stays white where a suit would go.
  for (int y = 91; y < 101; ++y) {
    for (int x = 101 + 5; x < 101 + 20; ++x) ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
  }
}

TEST_F(DisplayPainterTest, ArrowsOnlyOverCardsThatNeedAToggleAndOnlyWithHints) {
  struct Case {
    std::int32_t alwaysHint;
    bool hintRequested;
    bool arrows;
  };
  for (const Case c : {Case{1, false, true}, Case{0, true, true}, Case{0, false, false}}) {
    SCOPED_TRACE(::testing::Message() << "alwaysHint " << c.alwaysHint << " hint "
                                      << c.hintRequested);
    PaintInputs in = DealtHand(false);  // kings at 1 and 3 are to be held but are not
    in.alwaysHint = c.alwaysHint;
    in.hintRequested = c.hintRequested;
    const QImage image = Paint(in);
    for (int i = 0; i < 5; ++i) {
      const int x = kCardLefts[i] + 12;
      const bool wanted = c.arrows && (i == 1 || i == 3);
      EXPECT_EQ(CountRed(image, QRect(x - 4, 30, 9, 21)) > 0, wanted) << "card " << i;
      if (wanted) {
        EXPECT_EQ(image.pixel(x - 2, 35), kRed);  // shaft
        EXPECT_EQ(image.pixel(x, 50), kRed);      // tip on the card's top
        EXPECT_NE(image.pixel(x, 40), kRed);      // outline only
      }
    }
    // A toggle is still needed: no DRAW picture and no arrow pointing at one.
    EXPECT_FALSE(Contains(image, art_->draw, 76, 140));
    EXPECT_EQ(CountRed(image, QRect(105, 115, 17, 25)), 0);
  }
}

TEST_F(DisplayPainterTest, DrawPictureWhenNothingNeedsAToggle) {
  const QImage image = Paint(DealtHand(true));
  EXPECT_TRUE(Contains(image, art_->draw, 76, 140));
  EXPECT_EQ(CountRed(image, QRect(0, 25, 227, 30)), 0);  // no card arrows
  EXPECT_EQ(image.pixel(113, 135), kRed);                // arrow tip above the picture
  EXPECT_EQ(image.pixel(111, 120), kRed);

  PaintInputs quiet = DealtHand(true);
  quiet.alwaysHint = 0;
  const QImage noHint = Paint(quiet);
  EXPECT_TRUE(Contains(noHint, art_->draw, 76, 140));  // the picture is always shown
  EXPECT_EQ(CountRed(noHint, QRect(105, 115, 17, 25)), 0);
}

TEST_F(DisplayPainterTest, EmptyHandShowsDrawAndNoCards) {
  PaintInputs in;
  in.state = HandDealt;
  const QImage image = Paint(in);
  EXPECT_TRUE(Contains(image, art_->draw, 76, 140));
  for (int left : kCardLefts) EXPECT_NE(image.pixel(left, 80), kGrey);
}

TEST_F(DisplayPainterTest, HandWithAMissingCardStillShowsEveryCardItHas) {
  PaintInputs in = DealtHand(true);
  in.snapshot.slots[0] = CardSlot{};
  const QImage image = Paint(in);
  // Four cards centred: x0 = (227 - 128 + 8) / 2 = 53.
  for (int left : {53, 85, 117, 149}) EXPECT_EQ(image.pixel(left, 80), kGrey) << left;
  EXPECT_TRUE(Contains(image, art_->ranks.copy(110, 20, 10, 20), 117 + 7, 64));  // red king
}

TEST_F(DisplayPainterTest, BetPictureFollowsTheBetTarget) {
  struct Case {
    std::int32_t state;
    std::int32_t betValue;
    std::int32_t randomBet;
    std::int32_t gameBet;
    const char* picture;
  };
  const Case cases[] = {
      {AwaitingBet, -1, 1, 5, "betMax"},  // never DEAL on the bet screen
      {AwaitingBet, 2, 1, 2, "betOne"},   {AwaitingBet, 0, 3, 3, "betOne"},
      {ReadyToDeal, -1, 1, 5, "deal"},    {ReadyToDeal, -1, 1, 3, "betMax"},
      {ReadyToDeal, -1, 1, -1, "betMax"}, {ReadyToDeal, 3, 1, 3, "deal"},
      {ReadyToDeal, 3, 1, 4, "betOne"},   {ReadyToDeal, 0, 4, 4, "deal"},
      {ReadyToDeal, 0, 4, 1, "betOne"},   {ReadyToDeal, 0, 1, 1, "deal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "state " << c.state << " betValue " << c.betValue
                                      << " random " << c.randomBet << " game " << c.gameBet);
    PaintInputs in;
    in.state = c.state;
    in.betValue = c.betValue;
    in.randomBet = c.randomBet;
    in.bet = c.gameBet;
    const QImage image = Paint(in);
    const std::string want = c.picture;
    EXPECT_EQ(Contains(image, art_->deal, 76, 140), want == "deal");
    EXPECT_EQ(Contains(image, art_->betOne, 62, 140), want == "betOne");
    EXPECT_EQ(Contains(image, art_->betMax, 62, 140), want == "betMax");
    EXPECT_EQ(image.pixel(113, 135), kRed);
  }
}

TEST_F(DisplayPainterTest, LeaveDialogShowsTheNoPicture) {
  PaintInputs in;
  in.state = LeaveGameDialog;
  const QImage image = Paint(in);
  EXPECT_TRUE(Contains(image, art_->no, 93, 140));
  EXPECT_EQ(image.pixel(113, 135), kRed);
}

TEST_F(DisplayPainterTest, StatesWithoutAdviceLeaveTheDisplayPanelBare) {
  for (std::int32_t state : {0, 1, 2, 7, -3}) {
    PaintInputs in = DealtHand(false);  // a stale hand must not show
    in.state = state;
    const QImage image = Paint(in);
    EXPECT_EQ(image.copy(0, 0, 227, 184), art_->background.copy(0, 0, 227, 184)
                                              .convertToFormat(QImage::Format_RGB32))
        << "state " << state;
  }
}

TEST_F(DisplayPainterTest, CollapsedShowsOnlyTheLowerRowsAndTheStatusTexts) {
  PaintInputs in = DealtHand(false);
  in.collapsed = true;
  in.hands = "Hands: 4";
  in.status = "Playing";
  in.elapsed = "00:00:07";
  const QImage image = Paint(in);
  const QImage lower =
      art_->background.copy(0, 234, 227, 94).convertToFormat(QImage::Format_RGB32);
  // Above the status strip it is exactly the background's lower rows: no cards, no stats.
  EXPECT_EQ(image.copy(0, 0, 227, 75), lower.copy(0, 0, 227, 75));
  // The status texts end at y 89 (5 pixels above the bottom), in black.
  bool inkAtLeft = false, inkAtRight = false;
  for (int y = 75; y < 90; ++y) {
    for (int x = 5; x < 60; ++x) inkAtLeft = inkAtLeft || qGray(image.pixel(x, y)) < 60;
    for (int x = 170; x < 222; ++x) inkAtRight = inkAtRight || qGray(image.pixel(x, y)) < 60;
  }
  EXPECT_TRUE(inkAtLeft);
  EXPECT_TRUE(inkAtRight);
  for (int x = 0; x < 227; ++x) EXPECT_EQ(image.pixel(x, 93), lower.pixel(x, 93));
}

TEST_F(DisplayPainterTest, StatsTextsAreDrawnInTheStatsPanel) {
  PaintInputs blank;
  PaintInputs in;
  in.hands = "Hands: 12";
  in.tokens = "Tokens: 250";
  in.best = "Best: 250";
  const QImage with = Paint(in);
  const QImage without = Paint(blank);
  auto differs = [&](const QRect& r) { return with.copy(r) != without.copy(r); };
  EXPECT_TRUE(differs(QRect(12, 192, 60, 13)));   // hands, top left
  EXPECT_TRUE(differs(QRect(150, 192, 65, 13)));  // tokens, top right
  EXPECT_TRUE(differs(QRect(12, 210, 60, 13)));   // best, bottom left
  EXPECT_FALSE(differs(QRect(150, 210, 65, 13)));
  EXPECT_FALSE(differs(QRect(0, 0, 227, 184)));  // nothing leaks into the display panel
}

TEST_F(DisplayPainterTest, MissingArtIsSkippedAndTheRestIsStillDrawn) {
  PanelArt bare;  // nothing loaded at all
  QImage image(227, 328, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintInputs in = DealtHand(true);
  in.status = "Ready";
  DisplayPainter(bare).Paint(painter, QRect(0, 0, 227, 328), in);
  painter.end();
  EXPECT_EQ(image.pixel(37, 80), kGrey);  // the cards themselves
  EXPECT_EQ(image.pixel(113, 135), image.pixel(113, 5));  // no picture, so no arrow
}

// The window skips a repaint when the inputs paint alike; that is only right when the two
// really give the same pixels. Each case changes one thing from a base and says whether it
// shows; either way, "alike" must never be claimed for two different pictures.
TEST_F(DisplayPainterTest, InputsPaintAlikeExactlyWhenThePixelsAgree) {
  struct Case {
    const char* name;
    std::function<PaintInputs()> base;
    std::function<void(PaintInputs&)> change;
    bool shows;
  };
  const auto dealt = [] {
    PaintInputs in = DealtHand(false);
    in.hands = "Hands: 3", in.tokens = "Tokens: 995", in.status = "Monitoring game";
    return in;
  };
  const auto ready = [] {
    PaintInputs in;
    in.state = ReadyToDeal, in.betValue = 0, in.randomBet = 3, in.bet = 3;
    return in;
  };
  const Case cases[] = {
      {"nothing", dealt, [](PaintInputs&) {}, false},
      {"new random bet on the dealt screen", dealt, [](PaintInputs& in) { in.randomBet = 5; },
       false},
      {"new bet reading on the dealt screen", dealt, [](PaintInputs& in) { in.bet = 4; }, false},
      {"a held card", dealt, [](PaintInputs& in) { in.snapshot.slots[1].notHeld = 0; }, true},
      {"another card", dealt, [](PaintInputs& in) { SetCard(in.snapshot.slots[4], 2, 1, false); },
       true},
      {"hints off", dealt, [](PaintInputs& in) { in.alwaysHint = 0; }, true},
      {"hint asked while hints are on", dealt, [](PaintInputs& in) { in.hintRequested = true; },
       false},
      {"tokens text", dealt, [](PaintInputs& in) { in.tokens = "Tokens: 990"; }, true},
      {"elapsed text", dealt, [](PaintInputs& in) { in.elapsed = "0:00:01"; }, true},
      {"state", dealt, [](PaintInputs& in) { in.state = AwaitingBet; }, true},
      {"random bet decides DEAL", ready, [](PaintInputs& in) { in.randomBet = 2; }, true},
      {"bet reaches the target", ready, [](PaintInputs& in) { in.bet = 2; }, true},
      {"bet max chosen", ready, [](PaintInputs& in) { in.betValue = -1; }, true},
      {"cards behind a collapsed face",
       [&] {
         PaintInputs in = dealt();
         in.collapsed = true;
         in.hands = in.tokens = in.best = "";
         return in;
       },
       [](PaintInputs& in) { SetCard(in.snapshot.slots[4], 2, 1, false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PaintInputs a = c.base();
    PaintInputs b = a;
    c.change(b);
    const bool samePixels = Paint(a) == Paint(b);
    EXPECT_EQ(samePixels, !c.shows);
    EXPECT_EQ(PaintsAlike(a, b), !c.shows);
    EXPECT_EQ(PaintsAlike(b, a), !c.shows);
  }
}

}  // namespace
}  // namespace quillon
