// The fixed, ordered hold rules for joker-wild draw poker.
#pragma once

#include <cstdint>

#include "core/Cards.h"

namespace quillon {

// Result of HoldStrategy::evaluate: the rule that decided. Codes 2..6 are unused and 0
// marks a snapshot that has not been evaluated.
enum HandCode : std::int32_t {
  kNotEvaluated = 0,
  kNothing = 1,
  kFourToFlush = 7,
  kPair = 8,
  kHighPair = 9,
  kFourToStraight = 10,
  kTwoPair = 11,
  kThreeOfAKind = 12,
  kStraight = 13,
  kFlush = 14,
  kFullHouse = 15,
  kFourOfAKind = 16,
  kStraightFlush = 17,
  kRoyalFlush = 18,
};

class HoldStrategy {
 public:
  // Marks holdWanted in all five slots of `hand` and returns the deciding rule's code.
  // Does not write hand.handCode; never allocates.
  static std::int32_t evaluate(GameSnapshot& hand);

  // A short English name of a code ("four to a flush"), for tools and logs.
  static const char* RuleName(std::int32_t code);
};

}  // namespace quillon
