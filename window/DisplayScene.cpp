#include "window/DisplayScene.h"

#include <algorithm>

#include "core/HoldStrategy.h"
#include "monitor/GameMonitor.h"
#include "window/WindowLayout.h"

namespace quillon {
namespace {

// Half-open rectangle (left, top, right, bottom).
SceneRect Edges(int left, int top, int right, int bottom) {
  return SceneRect{left, top, right - left, bottom - top};
}

// The coach's lines in the DISPLAY panel: their first row and their pitch.
constexpr int kCoachTop = 40;
constexpr int kCoachLineStep = 14;

class SceneBuilder {
 public:
  SceneBuilder(const PaintInputs& in, const PanelArtSizes& art, DisplayScene& scene)
      : in_(in), art_(art), scene_(scene) {}

  void Background() {
    const SceneSize* size = art_.Find(kBackgroundBitmap);
    if (size == nullptr) {
      Add(SceneFill{SceneRect{0, 0, scene_.width, scene_.height}, kMissingBackgroundColour});
      return;
    }
    const int sourceTop = in_.collapsed ? kCollapsedTop : 0;
    Add(ScenePicture{kBackgroundBitmap, 0, 0,
                     SceneRect{0, sourceTop, scene_.width, scene_.height}});
  }

  void DisplayPanel() {
    const int w = scene_.width;
    int picture = 0;
    switch (PictureForState(in_)) {
      case StatePicture::kDeal:
        picture = kDealBitmap;
        break;
      case StatePicture::kBetMax:
        picture = kBetMaxBitmap;
        break;
      case StatePicture::kBetOne:
        picture = kBetOneBitmap;
        break;
      case StatePicture::kNo:
        picture = kNoBitmap;
        break;
      case StatePicture::kNone:
        break;
    }
    if (in_.state == HandDealt) {
      // The strategy runs on a private copy; the monitor's snapshot is untouched.
      GameSnapshot hand = in_.snapshot;
      if (hand.handCode == 0) hand.handCode = HoldStrategy::evaluate(hand);
      Hand(hand);
      bool anyToggle = false;
      for (const CardSlot& slot : hand.slots) anyToggle = anyToggle || NeedsToggle(slot);
      if (!anyToggle) picture = kDrawBitmap;
    }
    // The coach's note of the hand before, in the place the cards take while one is dealt.
    for (std::size_t i = 0; i < in_.coachLines.size(); ++i) {
      const int top = kCoachTop + kCoachLineStep * static_cast<int>(i);
      Text(in_.coachLines[i], Edges(12, top, w - 12, top + kCoachLineStep), kTextLeft | kTextTop);
    }
    if (picture == 0) return;
    // A picture that failed to load is left out, arrow and all.
    const SceneSize* size = art_.Find(picture);
    if (size == nullptr) return;
    Add(ScenePicture{picture, (w - size->width) / 2, kPictureTop,
                     SceneRect{0, 0, size->width, size->height}});
    Arrow(w / 2, 120, 135);
  }

  void StatsTexts() {
    const SceneRect r = Edges(12, 192, scene_.width - 12, 223);
    Text(in_.hands, r, kTextLeft | kTextTop);
    Text(in_.tokens, r, kTextRight | kTextTop);
    Text(in_.best, r, kTextLeft | kTextBottom);
    Text(in_.mistakes, r, kTextRight | kTextBottom);
  }

  void StatusTexts() {
    const SceneRect r = Edges(5, 0, scene_.width - 5, scene_.height - 5);
    Text(in_.status, r, kTextLeft | kTextBottom);
    Text(in_.elapsed, r, kTextRight | kTextBottom);
  }

 private:
  void Hand(const GameSnapshot& hand) {
    int n = 0;
    for (const CardSlot& slot : hand.slots) n += slot.present ? 1 : 0;
    if (n == 0) return;
    // The row of n cards, 24 wide with 8-pixel gaps, centred; the present cards fill it in
    // order so that a hand with a missing card still shows every card it has.
    const int x0 = (scene_.width - 32 * n + 8) / 2;
    int position = 0;
    for (const CardSlot& slot : hand.slots) {
      if (!slot.present) continue;
      const int left = x0 + 32 * position;
      Card(slot.rankIndex, slot.suitIndex, left);
      if (NeedsToggle(slot)) Arrow(left + 12, 30, 50);
      ++position;
    }
  }

  void Card(std::int32_t rankIndex, std::int32_t suitIndex, int left) {
    Add(SceneCard{SceneRect{left, kCardTop, kCardWidth, kCardBottom - kCardTop}});
    const bool validRank = rankIndex >= 0 && rankIndex < kRankCount;
    const bool validSuit = suitIndex >= 0 && suitIndex < kSuitCount;
    if (art_.Find(kRanksBitmap) != nullptr && validRank) {
      const bool red = suitIndex == 0 || suitIndex == 1;
      Add(ScenePicture{kRanksBitmap, left + 7, 64,
                       SceneRect{10 * rankIndex, red ? 20 : 0, 10, 20}});
    }
    if (art_.Find(kSuitsBitmap) != nullptr && validSuit && suitIndex != kJokerSuit) {
      Add(ScenePicture{kSuitsBitmap, left + 5, 91, SceneRect{15 * suitIndex, 0, 15, 10}});
    }
  }

  void Arrow(int x, int y1, int y2) {
    if (ArrowsShown(in_)) Add(SceneArrow{x, y1, y2, kArrowColour});
  }

  void Text(const std::string& text, const SceneRect& rect, int align) {
    if (text.empty()) return;
    SceneRect band = rect;
    if (const int h = art_.textLineHeight; h > 0 && h < rect.height) {
      if (align & kTextBottom) band.y = rect.bottom() - h;
      band.height = h;
    }
    SceneRect ink = band;
    ink.width = std::min(band.width + art_.textCellWidth, scene_.width - band.x);
    Add(SceneText{text, band, ink, align, kTextColour});
  }

  void Add(SceneItem item) { scene_.items.push_back(std::move(item)); }

  const PaintInputs& in_;
  const PanelArtSizes& art_;
  DisplayScene& scene_;
};

}  // namespace

DisplayScene BuildDisplayScene(const PaintInputs& in, const PanelArtSizes& art, int width,
                               int height) {
  DisplayScene scene;
  scene.width = width;
  scene.height = height;
  SceneBuilder builder(in, art, scene);
  builder.Background();
  if (!in.collapsed) {
    builder.DisplayPanel();
    builder.StatsTexts();
  }
  builder.StatusTexts();
  return scene;
}

}  // namespace quillon
