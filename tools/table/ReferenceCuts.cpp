#include "tools/table/ReferenceCuts.h"

#include <cstring>

#include "sim/CanvasRenderer.h"

namespace quillon::table {

PixelRows Crop(const PixelRows& from, const PortRect& rect) {
  PixelRows out;
  out.width = rect.width();
  out.height = rect.height();
  out.bgr.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
  for (int y = 0; y < out.height; ++y) {
    const int sy = rect.top + y;
    if (sy < 0 || sy >= from.height) continue;
    for (int x = 0; x < out.width; ++x) {
      const int sx = rect.left + x;
      if (sx < 0 || sx >= from.width) continue;
      std::memcpy(&out.bgr[(static_cast<std::size_t>(y) * out.width + x) * 3],
                  &from.bgr[(static_cast<std::size_t>(sy) * from.width + sx) * 3], 3);
    }
  }
  return out;
}

TableView DealtView(const std::array<Card, 5>& cards, const std::array<bool, 5>& held, int bet) {
  TableView view;
  view.phase = TablePhase::kDealt;
  view.tokens = 1000;
  view.bet = bet;
  view.cardsShown = true;
  view.cards = cards;
  view.held = held;
  view.showing = Evaluate(std::span<const Card, 5>(cards));
  return view;
}

namespace {

// Copies `part` into `strip` with its top-left corner at (x, y).
void Paste(PixelRows& strip, const PixelRows& part, int x, int y) {
  for (int j = 0; j < part.height; ++j) {
    std::memcpy(&strip.bgr[(static_cast<std::size_t>(y + j) * strip.width + x) * 3],
                &part.bgr[static_cast<std::size_t>(j) * part.width * 3],
                static_cast<std::size_t>(part.width) * 3);
  }
}

PixelRows Blank(int width, int height) {
  PixelRows rows;
  rows.width = width;
  rows.height = height;
  rows.bgr.assign(static_cast<std::size_t>(width) * height * 3, 0);
  return rows;
}

TableView BettingView(int bet, std::int64_t tokens) {
  TableView view;
  view.bet = bet;
  view.tokens = tokens;
  return view;
}

// The card under test sits at the first position; the others are fixed.
PixelRows RenderCardAtFirst(Card card, bool held) {
  const std::array<Card, 5> cards{card, Card{5, kClubs}, Card{11, kHearts}, Card{0, kSpades},
                                  Card{8, kDiamonds}};
  return RenderCanvas(DealtView(cards, {held, false, false, false, false}, 1));
}

}  // namespace

std::vector<ReferenceCut> CutReferences() {
  std::vector<ReferenceCut> cuts;
  const PixelRows start = RenderCanvas(BettingView(0, 1000));
  const PixelRows ready = RenderCanvas(BettingView(1, 1000));
  const PixelRows dealtHeld = RenderCardAtFirst(Card{12, kSpades}, true);
  const int x0 = kCardX[0];

  cuts.push_back({205, "logo", Crop(start, kLogoSquare)});
  cuts.push_back({206, "BET ONE", Crop(start, kBetOneRect)});
  cuts.push_back({296, "DEAL", Crop(ready, kDealRect)});
  cuts.push_back({297, "DRAW", Crop(dealtHeld, kDealRect)});
  cuts.push_back({303, "HELD", Crop(dealtHeld, HeldRect(x0))});

  // Token digits: a count of d shows d alone in the rightmost cell of the field.
  PixelRows tokens = Blank(100, 13);
  for (int d = 0; d <= 9; ++d) {
    const PixelRows canvas = RenderCanvas(BettingView(1, d));
    const PortRect cell{kTokenField.right - 10, kTokenField.top, kTokenField.right,
                        kTokenField.bottom};
    Paste(tokens, Crop(canvas, cell), 10 * d, 0);
  }
  cuts.push_back({207, "token digits", std::move(tokens)});

  PixelRows bets = Blank(30, 9);
  for (int b = 1; b <= 5; ++b) {
    Paste(bets, Crop(RenderCanvas(BettingView(b, 1000)), kBetField), 6 * (b - 1), 0);
  }
  cuts.push_back({304, "bet digits", std::move(bets)});

  PixelRows suits = Blank(75, 10);
  for (int s = 0; s <= kJokerSuitIndex; ++s) {
    const Card card = s == kJokerSuitIndex ? Card::Joker() : Card{12, static_cast<std::int8_t>(s)};
    Paste(suits, Crop(RenderCardAtFirst(card, false), SuitRect(x0)), 15 * s, 0);
  }
  cuts.push_back({267, "suit strip", std::move(suits)});

  // Ranks: black (spades) in the upper band, red (hearts) in the lower. The joker has one
  // colour of its own, so both bands hold the same joker mark.
  PixelRows ranks = Blank(140, 40);
  for (int r = 0; r <= kJokerRankIndex; ++r) {
    const bool joker = r == kJokerRankIndex;
    const Card black = joker ? Card::Joker() : Card{static_cast<std::int8_t>(r), kSpades};
    const Card red = joker ? Card::Joker() : Card{static_cast<std::int8_t>(r), kHearts};
    Paste(ranks, Crop(RenderCardAtFirst(black, false), RankRect(x0)), 10 * r, 0);
    Paste(ranks, Crop(RenderCardAtFirst(red, false), RankRect(x0)), 10 * r, 20);
  }
  cuts.push_back({290, "rank strip", std::move(ranks)});
  return cuts;
}

}  // namespace quillon::table
