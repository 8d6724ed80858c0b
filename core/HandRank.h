// The paying categories of a final hand and the ranking of five cards into them, shared by
// the practice table's rules and the expected-value engine.
#pragma once

#include <cstdint>
#include <span>

namespace quillon {

// Paying categories, from the lowest to the best. The joker completes the best hand it can.
enum class HandCategory : std::int8_t {
  kNothing,
  kKingsOrBetter,
  kTwoPair,
  kThreeOfAKind,
  kStraight,
  kFlush,
  kFullHouse,
  kFourOfAKind,
  kStraightFlush,
  kWildRoyal,
  kFiveOfAKind,
  kNaturalRoyal,
};
inline constexpr int kCategoryCount = 12;

// A card as one number: rank * 4 + suit for the 52 natural cards (rank 0..12 = 2..A, suit
// 0..3 as in CardSlot), 52 for the joker. Ascending order is the practice table's fresh
// deck order.
inline constexpr int kDeckCards = 53;
inline constexpr int kJokerCardIndex = 52;
constexpr int CardIndex(int rankIndex, int suitIndex) {
  return rankIndex >= 13 ? kJokerCardIndex : rankIndex * 4 + suitIndex;
}

// Best category of five distinct cards given as card indexes (at most one joker, which
// takes whatever value ranks highest: five of a kind, a wild royal below the natural one,
// the wheel A-2-3-4-5 as a straight). Indexes out of range count as nothing.
HandCategory RankHand(std::span<const std::uint8_t, 5> cards);

// The hand log's name of a category ("natural royal flush", "nothing" for a losing hand).
const char* CategoryLogName(HandCategory category);

}  // namespace quillon
