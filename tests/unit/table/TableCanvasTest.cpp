// The practice table's canvas read back the way the assistant reads the game: the committed
// reference bitmaps, exact comparisons, the token scan column by column.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

#include "monitor/DibImage.h"
#include "sim/CanvasRenderer.h"
#include "sim/TableArt.h"
#include "tools/table/ReferenceCuts.h"

namespace quillon::table {
namespace {

DibImage Sample(const PixelRows& canvas, const PortRect& rect) {
  DibImage image;
  EXPECT_TRUE(LoadFromPixels(image, Crop(canvas, rect)));
  return image;
}

DibImage Reference(int id) {
  DibImage image;
  EXPECT_TRUE(LoadFromResource(image, id)) << "resource " << id;
  return image;
}

PortRect Shifted(PortRect r, int dx) { return {r.left + dx, r.top, r.right + dx, r.bottom}; }

// Every cell of the rank strip that matches the sample, as (index, red band).
std::vector<std::pair<int, bool>> RankMatches(const DibImage& strip, const DibImage& sample) {
  std::vector<std::pair<int, bool>> found;
  for (int n = 0; n < 14; ++n) {
    if (MatchCell(CellRect{10 * n, 0, 10 * n + 10, 20}, strip, sample)) found.push_back({n, true});
    if (MatchCell(CellRect{10 * n, 20, 10 * n + 10, 40}, strip, sample)) found.push_back({n, false});
  }
  return found;
}

std::vector<int> SuitMatches(const DibImage& strip, const DibImage& sample) {
  std::vector<int> found;
  for (int n = 0; n < 5; ++n) {
    if (MatchCell(CellRect{15 * n, 0, 15 * n + 15, 10}, strip, sample)) found.push_back(n);
  }
  return found;
}

// The token count as the assistant reads it: at every column where a whole glyph fits, the
// first digit whose white pixels line up exactly counts once.
std::optional<std::int64_t> ReadTokens(const DibImage& field, const DibImage& digits) {
  std::int64_t value = 0;
  bool found = false;
  for (int x = 0; x <= field.width() - 10; ++x) {
    for (int d = 0; d <= 9; ++d) {
      if (MatchWhiteGlyph(field, x, digits, d)) {
        value = value * 10 + d;
        found = true;
        break;
      }
    }
  }
  if (!found) return std::nullopt;
  return value;
}

class TableCanvasTest : public ::testing::Test {
 protected:
  DibImage logo_ = Reference(205), betOne_ = Reference(206), deal_ = Reference(296),
           draw_ = Reference(297), held_ = Reference(303), tokenDigits_ = Reference(207),
           betDigits_ = Reference(304), suits_ = Reference(267), ranks_ = Reference(290);
};

TEST_F(TableCanvasTest, CommittedReferencesAreExactlyWhatTheTableDraws) {
  for (const ReferenceCut& cut : CutReferences()) {
    DibImage fresh;
    ASSERT_TRUE(LoadFromPixels(fresh, cut.pixels));
    EXPECT_TRUE(MatchWhole(Reference(cut.id), fresh))
        << cut.id << " (" << cut.what << ") is stale: run quillon-cut-references res/bitmaps";
  }
}

// Each card of the deck at each position, held and not: the rank and suit areas match their
// own cells and no other, the HELD area matches the marker exactly when the card is held.
TEST_F(TableCanvasTest, EveryCardReadsBackAtEveryPositionHeldOrNot) {
  for (int c = 0; c < kDeckSize; ++c) {
    const Card card = DeckCard(c);
    const int rank = card.IsJoker() ? kJokerRankIndex : card.rank;
    const int suit = card.IsJoker() ? kJokerSuitIndex : card.suit;
    // Fill the other positions with other cards, so each read sees its own card only.
    std::array<Card, 5> cards{};
    for (int i = 0; i < 5; ++i) cards[i] = DeckCard((c + 11 * (i + 1)) % kDeckSize);
    for (int pos = 0; pos < 5; ++pos) {
      std::array<Card, 5> hand = cards;
      hand[pos] = card;
      for (bool held : {false, true}) {
        std::array<bool, 5> holds{};
        holds[pos] = held;
        holds[(pos + 2) % 5] = !held;  // a neighbour in the other state
        const PixelRows canvas = RenderCanvas(DealtView(hand, holds, 3));
        const int x = kCardX[pos];
        SCOPED_TRACE(FormatCard(card) + " at " + std::to_string(pos) + (held ? " held" : ""));

        const auto rankHits = RankMatches(ranks_, Sample(canvas, RankRect(x)));
        if (card.IsJoker()) {
          // One joker mark, kept in both bands.
          EXPECT_EQ(rankHits, (std::vector<std::pair<int, bool>>{{13, true}, {13, false}}));
        } else {
          EXPECT_EQ(rankHits, (std::vector<std::pair<int, bool>>{{rank, card.IsRed()}}));
        }
        EXPECT_EQ(SuitMatches(suits_, Sample(canvas, SuitRect(x))), std::vector<int>{suit});
        EXPECT_EQ(MatchWhole(held_, Sample(canvas, HeldRect(x))), held);
      }
    }
  }
}

struct ScreenCase {
  const char* name;
  TableView view;
  bool betOne, deal, draw;
};

TEST_F(TableCanvasTest, ButtonsTellTheScreensApart) {
  TableView fresh;  // before the first bet: BET ONE without DEAL
  fresh.tokens = 1000;
  TableView ready = fresh;
  ready.bet = 2;
  TableView after = ready;  // a finished hand on the table, last bet kept
  after.cardsShown = true;
  after.lastHandShown = true;
  after.cards = {Card{12, kSpades}, Card{12, kHearts}, Card{3, kClubs}, Card{4, kClubs},
                 Card::Joker()};
  after.lastCategory = HandCategory::kThreeOfAKind;
  after.lastPayout = 4;
  after.handsPlayed = 1;
  const TableView dealt = DealtView(after.cards, {true, true, false, false, true}, 2);
  const ScreenCase cases[] = {
      {"fresh", fresh, true, false, false},
      {"ready", ready, true, true, false},
      {"after a hand", after, true, true, false},
      {"dealt", dealt, false, false, true},
  };
  for (const ScreenCase& sc : cases) {
    for (bool shift : {false, true}) {
      SCOPED_TRACE(std::string(sc.name) + (shift ? " shifted" : ""));
      const int dx = shift ? -kShiftLeftPixels : 0;
      const PixelRows canvas = RenderCanvas(sc.view, RenderOptions{shift});
      EXPECT_TRUE(MatchWhole(logo_, Sample(canvas, Shifted(kLogoSquare, dx))));
      EXPECT_EQ(MatchWhole(betOne_, Sample(canvas, Shifted(kBetOneRect, dx))), sc.betOne);
      EXPECT_EQ(MatchWhole(deal_, Sample(canvas, Shifted(kDealRect, dx))), sc.deal);
      EXPECT_EQ(MatchWhole(draw_, Sample(canvas, Shifted(kDealRect, dx))), sc.draw);
      if (shift) {
        // Unshifted reads of a shifted canvas find nothing, so the offset is unambiguous.
        EXPECT_FALSE(MatchWhole(logo_, Sample(canvas, kLogoSquare)));
      }
    }
  }
}

TEST_F(TableCanvasTest, ShiftedCanvasIsTheSamePictureSixPixelsLeft) {
  const TableView view = DealtView({Card{9, kDiamonds}, Card::Joker(), Card{0, kClubs},
                                    Card{12, kSpades}, Card{8, kHearts}},
                                   {false, true, false, true, false}, 4);
  const PixelRows plain = RenderCanvas(view);
  const PixelRows shifted = RenderCanvas(view, RenderOptions{true});
  const PortRect all{0, 0, kCanvasWidth, kCanvasHeight};
  const PixelRows moved = Crop(plain, Shifted(all, kShiftLeftPixels));
  for (int y = 0; y < kCanvasHeight; ++y) {
    for (int x = 0; x < kCanvasWidth - kShiftLeftPixels; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * kCanvasWidth + x) * 3;
      ASSERT_TRUE(std::equal(&shifted.bgr[i], &shifted.bgr[i] + 3, &moved.bgr[i]))
          << "pixel " << x << "," << y;
    }
  }
}

TEST_F(TableCanvasTest, BetDigitsMatchOnlyTheirOwnCell) {
  for (int bet = 0; bet <= 5; ++bet) {
    TableView view;
    view.bet = bet;
    for (const TableView& v : {view, DealtView({Card{0, 0}, Card{1, 1}, Card{2, 2}, Card{3, 3},
                                                 Card{4, 0}},
                                                {}, bet)}) {
      if (bet == 0 && v.phase == TablePhase::kDealt) continue;
      const DibImage sample = Sample(RenderCanvas(v), kBetField);
      for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(MatchCell(CellRect{6 * n, 0, 6 * n + 6, 9}, betDigits_, sample), n + 1 == bet)
            << "bet " << bet << " cell " << n;
      }
    }
  }
}

// Sanitizer builds run the same scan over every eleventh count: they look for memory errors,
// and the full sweep costs minutes there. The plain build reads every count.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kTokenStep = 11;
#else
constexpr int kTokenStep = 1;
#endif

TEST_F(TableCanvasTest, EveryTokenCountUpTo99999ReadsBack) {
  for (std::int64_t count = 0; count <= 99999; count += kTokenStep) {
    DibImage field;
    ASSERT_TRUE(LoadFromPixels(field, RenderTokenField(count)));
    const auto read = ReadTokens(field, tokenDigits_);
    ASSERT_TRUE(read.has_value()) << count;
    ASSERT_EQ(*read, count);
  }
}

TEST_F(TableCanvasTest, LargeTokenCountsReadBackOnTheCanvas) {
  std::mt19937 rng(2024);
  std::vector<std::int64_t> counts{0, 7, 10, 1000, 99999, 100000, 100000000, 999999999,
                                   123456789, 808080808, 111111111};
  for (int i = 0; i < 8; ++i) counts.push_back(100000000 + rng() % 900000000);
  for (std::int64_t count : counts) {
    TableView view;
    view.bet = 1;
    view.tokens = count;
    const PixelRows canvas = RenderCanvas(view);
    // The cheap field renderer draws exactly what the canvas shows.
    ASSERT_EQ(Crop(canvas, kTokenField).bgr, RenderTokenField(count).bgr) << count;
    const DibImage field = Sample(canvas, kTokenField);
    EXPECT_EQ(ReadTokens(field, tokenDigits_), std::optional<std::int64_t>(count));
  }
}

TEST_F(TableCanvasTest, OnlyTheDigitsAreWhiteInTheTokenField) {
  const PixelRows strip = Crop(RenderTokenField(9876543210), PortRect{0, 0, 110, 13});
  int white = 0;
  for (std::size_t i = 0; i < strip.bgr.size(); i += 3) {
    if (strip.bgr[i] == 255 && strip.bgr[i + 1] == 255 && strip.bgr[i + 2] == 255) ++white;
  }
  int glyphWhite = 0;
  for (int d = 0; d <= 9; ++d) {
    for (int y = 0; y < 13; ++y) {
      for (int x = 0; x < 10; ++x) {
        const std::uint8_t* p = tokenDigits_.BufferRow(12 - y) + 3 * (10 * d + x);
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++glyphWhite;
      }
    }
  }
  EXPECT_GT(glyphWhite, 0);
  EXPECT_EQ(white, glyphWhite);  // the ten digits 0..9 once each, nothing else
}

TEST_F(TableCanvasTest, ClicksLandOnTheTargetsTheAssistantAimsAt) {
  struct Aim {
    PortRect rect;
    CanvasTarget target;
  };
  std::vector<Aim> aims{{kBetOneRect, CanvasTarget::kBetOne},
                        {kBetMaxRect, CanvasTarget::kBetMax},
                        {kDealRect, CanvasTarget::kDeal}};
  for (int i = 0; i < 5; ++i) {
    aims.push_back({CardClickRect(kCardX[i]),
                    static_cast<CanvasTarget>(static_cast<int>(CanvasTarget::kCard0) + i)});
  }
  for (bool shift : {false, true}) {
    const int dx = shift ? -kShiftLeftPixels : 0;
    for (const Aim& aim : aims) {
      // The corners of the area the assistant draws its random points from.
      for (int x : {aim.rect.left + 1, aim.rect.right - 2}) {
        for (int y : {aim.rect.top + 1, aim.rect.bottom - 2}) {
          EXPECT_EQ(HitTestCanvas(x + dx, y, RenderOptions{shift}), aim.target) << x << "," << y;
        }
      }
    }
    EXPECT_EQ(HitTestCanvas(300 + dx, 100, RenderOptions{shift}), CanvasTarget::kNone);
    EXPECT_EQ(HitTestCanvas(kBetOneRect.left - 1 + dx, 320, RenderOptions{shift}),
              CanvasTarget::kNone);
  }
  EXPECT_EQ(HitTestDialog(96, 54), DialogTarget::kLeave);
  EXPECT_EQ(HitTestDialog(122, 72), DialogTarget::kLeave);
  EXPECT_EQ(HitTestDialog(135, 54), DialogTarget::kStay);
  EXPECT_EQ(HitTestDialog(161, 72), DialogTarget::kStay);
  EXPECT_EQ(HitTestDialog(129, 60), DialogTarget::kNone);
}

// The alternative art is another skin of the same game: all nine references cut from it
// differ from the compiled-in ones, yet it keeps what recognition relies on (every mark in
// its own cell, distinct; pure white token digits that the column scan reads back).
TEST(AlternativeArtTest, EveryReferenceDiffersAndTheTableStillReadsBack) {
  std::string error;
  ASSERT_TRUE(UseArtFolder(QUILLON_SOURCE_DIR "/sim/art-alt", error)) << error;
  std::map<int, DibImage> alt;
  for (const ReferenceCut& cut : CutReferences()) {
    ASSERT_TRUE(LoadFromPixels(alt[cut.id], cut.pixels));
    EXPECT_FALSE(MatchWhole(Reference(cut.id), alt[cut.id])) << cut.id << " (" << cut.what << ")";
  }
  for (int c = 0; c < kDeckSize; ++c) {
    const Card card = DeckCard(c);
    std::array<Card, 5> hand{};
    for (int i = 0; i < 5; ++i) hand[i] = DeckCard((c + 11 * (i + 1)) % kDeckSize);
    const int pos = c % 5;
    hand[pos] = card;
    std::array<bool, 5> held{};
    held[pos] = c % 2 == 0;
    const PixelRows canvas = RenderCanvas(DealtView(hand, held, 1));
    const int x = kCardX[pos];
    SCOPED_TRACE(FormatCard(card));
    const auto ranks = RankMatches(alt[290], Sample(canvas, RankRect(x)));
    if (card.IsJoker()) {
      EXPECT_EQ(ranks, (std::vector<std::pair<int, bool>>{{13, true}, {13, false}}));
    } else {
      EXPECT_EQ(ranks, (std::vector<std::pair<int, bool>>{{card.rank, card.IsRed()}}));
    }
    EXPECT_EQ(SuitMatches(alt[267], Sample(canvas, SuitRect(x))),
              std::vector<int>{card.IsJoker() ? kJokerSuitIndex : card.suit});
    EXPECT_EQ(MatchWhole(alt[303], Sample(canvas, HeldRect(x))), held[pos]);
  }
  for (std::int64_t count = 0; count <= 99999; count += 7) {
    DibImage field;
    ASSERT_TRUE(LoadFromPixels(field, RenderTokenField(count)));
    ASSERT_EQ(ReadTokens(field, alt[207]), std::optional<std::int64_t>(count));
  }
  UseBuiltInArt();
}

}  // namespace
}  // namespace quillon::table
