// The Qt front's DISPLAY panel and the shared software painter give the same pixels for the
// same scene, everywhere but under the text runs (whose lettering is each front's own).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <string>

#include "monitor/GameMonitor.h"
#include "ui/qt/DisplayPainter.h"
#include "window/SceneLettering.h"
#include "window/ScenePainter.h"

namespace quillon {
namespace {

constexpr QRgb kSentinel = 0xff010203u;

bool InsideText(const DisplayScene& scene, int x, int y) {
  for (const SceneItem& item : scene.items) {
    if (const auto* text = std::get_if<SceneText>(&item)) {
      const SceneRect& r = text->ink;
      if (x >= r.x && x < r.right() && y >= r.y && y < r.bottom()) return true;
    }
  }
  return false;
}

PaintInputs WithTexts(PaintInputs in) {
  in.hands = "Hands: 12", in.tokens = "Tokens: 995", in.best = "Best: 40";
  in.status = "Monitoring game", in.elapsed = "00:01:07";
  return in;
}

PaintInputs Dealt(bool held, std::int32_t alwaysHint) {
  PaintInputs in;
  in.state = HandDealt;
  in.alwaysHint = alwaysHint;
  SetCard(in.snapshot.slots[0], 0, 3, false);
  SetCard(in.snapshot.slots[1], 11, 2, held);
  SetCard(in.snapshot.slots[2], kJokerRank, kJokerSuit, false);
  SetCard(in.snapshot.slots[3], 11, 1, held);
  SetCard(in.snapshot.slots[4], 7, 0, false);
  return WithTexts(in);
}

PaintInputs Screen(std::int32_t state, std::int32_t betValue, std::int32_t bet) {
  PaintInputs in;
  in.state = state, in.betValue = betValue, in.bet = bet;
  return WithTexts(in);
}

TEST(FrontsAgree, QtPanelAndSoftwarePainterMatchOutsideTheTexts) {
  PanelArt art;
  ASSERT_TRUE(LoadPanelArt(art));
  PanelBitmaps bitmaps;
  ASSERT_TRUE(bitmaps.Load());
  ASSERT_EQ(PanelArtSizesOf(art).sizes, bitmaps.Sizes().sizes);

  const struct {
    const char* name;
    std::function<PaintInputs()> inputs;
    bool arrows;  // the case is only worth its name if it shows arrows
  } cases[] = {
      {"dealt hand with arrows over the cards", [] { return Dealt(false, 1); }, true},
      {"dealt hand, a card missing",
       [] {
         PaintInputs in = Dealt(false, 1);
         in.snapshot.slots[0] = CardSlot{};
         return in;
       },
       true},
      {"dealt hand without hints", [] { return Dealt(false, 0); }, false},
      {"DRAW", [] { return Dealt(true, 1); }, true},
      {"DEAL", [] { return Screen(ReadyToDeal, -1, 5); }, true},
      {"BET ONE", [] { return Screen(AwaitingBet, 3, 1); }, true},
      {"BET MAX", [] { return Screen(AwaitingBet, -1, 1); }, true},
      {"NO", [] { return Screen(LeaveGameDialog, -1, 5); }, true},
      {"no game", [] { return Screen(NoGame, -1, -1); }, false},
      {"collapsed",
       [] {
         PaintInputs in = Dealt(false, 1);
         in.collapsed = true;
         return in;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PaintInputs in = c.inputs();
    const int height = in.collapsed ? 94 : 328;

    QImage qt(227, height, QImage::Format_RGB32);
    qt.fill(kSentinel);
    {
      QPainter painter(&qt);
      DisplayPainter(art).Paint(painter, QRect(0, 0, 227, height), in);
    }
    const DisplayScene scene = BuildDisplayScene(in, bitmaps.Sizes(), 227, height);
    ScenePixels software(227, height, kSentinel);
    PaintScene(scene, bitmaps, software);

    int compared = 0, differing = 0, red = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 227; ++x) {
        if (InsideText(scene, x, y)) continue;
        ++compared;
        red += software.At(x, y) == 0xffff0000u;
        if (qt.pixel(x, y) != software.At(x, y)) {
          if (++differing <= 5) {
            ADD_FAILURE() << "at (" << x << ", " << y << "): Qt " << std::hex << qt.pixel(x, y)
                          << ", software " << software.At(x, y);
          }
        }
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(compared, 227 * height / 2);  // the texts never hide most of the face
    EXPECT_EQ(red > 0, c.arrows);
  }
}

// The lettering a front that paints its face into pixels uses (the Win32 front) gives the
// Qt front's text runs: every pixel of the face, texts and all, agrees.
TEST(FrontsAgree, SoftwareLetteringMatchesTheQtLettering) {
  PanelArt art;
  ASSERT_TRUE(LoadPanelArt(art));
  PanelBitmaps bitmaps;
  ASSERT_TRUE(bitmaps.Load());
  SceneLettering lettering;
  ASSERT_TRUE(lettering.LoadCompiledIn());

  PaintInputs withOddTexts = Dealt(false, 1);
  withOddTexts.status = "Ready \xc3\xa9\x7f~";  // past ASCII: one '?' each
  withOddTexts.elapsed = "123:59:59";
  withOddTexts.mistakes = "Mistakes: 3 (-1.25)";
  withOddTexts.coachLines = {"Held 2 of a kind,", "best: hold the joker"};
  const struct {
    const char* name;
    PaintInputs inputs;
  } cases[] = {
      {"dealt hand", Dealt(false, 1)},
      {"texts past ASCII, coach lines", withOddTexts},
      {"BET MAX", Screen(AwaitingBet, -1, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage qt(227, 328, QImage::Format_RGB32);
    qt.fill(kSentinel);
    {
      QPainter painter(&qt);
      DisplayPainter(art).Paint(painter, QRect(0, 0, 227, 328), c.inputs);
    }
    const DisplayScene scene = BuildDisplayScene(c.inputs, bitmaps.Sizes(), 227, 328);
    ScenePixels software(227, 328, kSentinel);
    PaintScene(scene, bitmaps, software);
    lettering.DrawAll(scene, software);

    int differing = 0, inked = 0;
    for (int y = 0; y < 328; ++y) {
      for (int x = 0; x < 227; ++x) {
        inked += InsideText(scene, x, y) && software.At(x, y) == 0xff000000u;
        if (qt.pixel(x, y) != software.At(x, y) && ++differing <= 5) {
          ADD_FAILURE() << "at (" << x << ", " << y << "): Qt " << std::hex << qt.pixel(x, y)
                        << ", software " << software.At(x, y);
        }
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, 100);  // the texts were drawn at all
  }
}

}  // namespace
}  // namespace quillon
