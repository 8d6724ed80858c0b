#include "core/HandRank.h"

#include <bit>

namespace quillon {
namespace {

constexpr unsigned kAce = 12;
constexpr std::uint16_t kWheel = (1u << kAce) | 0xF;           // A 2 3 4 5
constexpr std::uint16_t kRoyalRanks = 0x1Fu << 8;              // T J Q K A
constexpr std::uint16_t kKingAce = (1u << 11) | (1u << kAce);  // K A

// True when the ranks in `mask` lie within five consecutive ranks (the ace also low).
bool FitsStraight(std::uint16_t mask) {
  if ((mask & ~kWheel) == 0) return true;
  const int low = std::countr_zero(mask);
  const int high = 15 - std::countl_zero(mask);
  return high - low <= 4;
}

}  // namespace

HandCategory RankHand(std::span<const std::uint8_t, 5> cards) {
  int jokers = 0;
  std::uint16_t ranks = 0;
  unsigned suits = 0;
  // Counts per rank, three bits each, so the whole tally sits in one integer.
  std::uint64_t counts = 0;
  for (const std::uint8_t c : cards) {
    if (c == kJokerCardIndex) {
      ++jokers;
      continue;
    }
    if (c > kJokerCardIndex) return HandCategory::kNothing;
    const unsigned rank = c >> 2;
    ranks |= static_cast<std::uint16_t>(1u << rank);
    suits |= 1u << (c & 3);
    counts += 1ull << (3 * rank);
  }
  if (jokers > 1) return HandCategory::kNothing;
  int most = 0, pairs = 0;
  for (std::uint64_t rest = counts; rest != 0; rest >>= 3) {
    const int n = static_cast<int>(rest & 7);
    if (n > most) most = n;
    if (n == 2) ++pairs;
  }
  const int distinct = std::popcount(ranks);
  const bool flush = std::popcount(suits) == 1;
  const int naturals = 5 - jokers;
  const bool straight = distinct == naturals && FitsStraight(ranks);

  if (jokers == 0) {
    if (straight && flush) {
      return ranks == kRoyalRanks ? HandCategory::kNaturalRoyal : HandCategory::kStraightFlush;
    }
    if (most == 4) return HandCategory::kFourOfAKind;
    if (most == 3 && pairs == 1) return HandCategory::kFullHouse;
    if (flush) return HandCategory::kFlush;
    if (straight) return HandCategory::kStraight;
    if (most == 3) return HandCategory::kThreeOfAKind;
    if (pairs == 2) return HandCategory::kTwoPair;
    const unsigned kings = (counts >> (3 * 11)) & 7, aces = (counts >> (3 * kAce)) & 7;
    if (pairs == 1 && (kings == 2 || aces == 2)) return HandCategory::kKingsOrBetter;
    return HandCategory::kNothing;
  }

  // Four natural cards and the joker: the joker joins the largest group, fills the gap of
  // a straight or a flush, or pairs the highest card.
  if (most == 4) return HandCategory::kFiveOfAKind;
  if (straight && flush) {
    return (ranks & ~kRoyalRanks) == 0 ? HandCategory::kWildRoyal : HandCategory::kStraightFlush;
  }
  if (most == 3) return HandCategory::kFourOfAKind;
  if (pairs == 2) return HandCategory::kFullHouse;
  if (flush) return HandCategory::kFlush;
  if (straight) return HandCategory::kStraight;
  if (most == 2) return HandCategory::kThreeOfAKind;
  if ((ranks & kKingAce) != 0) return HandCategory::kKingsOrBetter;
  return HandCategory::kNothing;
}

const char* CategoryLogName(HandCategory category) {
  switch (category) {
    case HandCategory::kNothing:
      return "nothing";
    case HandCategory::kKingsOrBetter:
      return "kings or better";
    case HandCategory::kTwoPair:
      return "two pair";
    case HandCategory::kThreeOfAKind:
      return "three of a kind";
    case HandCategory::kStraight:
      return "straight";
    case HandCategory::kFlush:
      return "flush";
    case HandCategory::kFullHouse:
      return "full house";
    case HandCategory::kFourOfAKind:
      return "four of a kind";
    case HandCategory::kStraightFlush:
      return "straight flush";
    case HandCategory::kWildRoyal:
      return "wild royal flush";
    case HandCategory::kFiveOfAKind:
      return "five of a kind";
    case HandCategory::kNaturalRoyal:
      return "natural royal flush";
  }
  return "nothing";
}

}  // namespace quillon
