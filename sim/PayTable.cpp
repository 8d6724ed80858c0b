#include "sim/PayTable.h"

#include <algorithm>

namespace quillon::table {

const PayRow* FindPayRow(HandCategory category) {
  for (const PayRow& row : kPayTable) {
    if (row.category == category) return &row;
  }
  return nullptr;
}

std::int64_t Payout(HandCategory category, int bet) {
  const PayRow* row = FindPayRow(category);
  if (row == nullptr || bet <= 0) return 0;
  if (bet == 5 && row->atMax != 0) return row->atMax;
  return static_cast<std::int64_t>(row->perCoin) * bet;
}

const char* CategoryLogName(HandCategory category) {
  const PayRow* row = FindPayRow(category);
  return row != nullptr ? row->logName : "nothing";
}

namespace {

// Category of five natural cards; the same card may appear twice (the joker standing in
// for a card already in the hand), which is how five of a kind arises.
HandCategory EvaluateNatural(const std::array<Card, 5>& cards, bool withJoker) {
  int counts[kRanks + 1] = {};  // a second joker (never dealt) counts as nothing
  bool flush = true;
  for (const Card& c : cards) {
    ++counts[c.rank];
    if (c.suit != cards[0].suit) flush = false;
  }
  int most = 0;
  int pairs = 0;
  int distinct = 0;
  for (int r = 0; r < kRanks; ++r) {
    most = std::max(most, counts[r]);
    if (counts[r] == 2) ++pairs;
    if (counts[r] > 0) ++distinct;
  }
  bool straight = false;
  bool royal = false;
  if (distinct == 5) {
    int low = 0;
    while (counts[low] == 0) ++low;
    int high = kRanks - 1;
    while (counts[high] == 0) --high;
    if (high - low == 4) {
      straight = true;
      royal = low == 8;  // ten to ace
    } else if (counts[12] && counts[0] && counts[1] && counts[2] && counts[3]) {
      straight = true;  // the wheel, A-2-3-4-5
    }
  }
  if (most == 5) return HandCategory::kFiveOfAKind;
  if (straight && flush) {
    if (royal) return withJoker ? HandCategory::kWildRoyal : HandCategory::kNaturalRoyal;
    return HandCategory::kStraightFlush;
  }
  if (most == 4) return HandCategory::kFourOfAKind;
  if (most == 3 && pairs == 1) return HandCategory::kFullHouse;
  if (flush) return HandCategory::kFlush;
  if (straight) return HandCategory::kStraight;
  if (most == 3) return HandCategory::kThreeOfAKind;
  if (pairs == 2) return HandCategory::kTwoPair;
  if (pairs == 1 && (counts[11] == 2 || counts[12] == 2)) return HandCategory::kKingsOrBetter;
  return HandCategory::kNothing;
}

}  // namespace

HandCategory Evaluate(std::span<const Card, 5> hand) {
  std::array<Card, 5> cards{};
  int jokerAt = -1;
  for (int i = 0; i < 5; ++i) {
    cards[i] = hand[i];
    if (hand[i].IsJoker()) jokerAt = i;
  }
  if (jokerAt < 0) return EvaluateNatural(cards, false);
  // The joker becomes whichever of the 52 cards makes the best hand.
  HandCategory best = HandCategory::kNothing;
  for (int i = 0; i < kRanks * kSuits; ++i) {
    cards[jokerAt] = DeckCard(i);
    best = std::max(best, EvaluateNatural(cards, true));
  }
  return best;
}

}  // namespace quillon::table
