#pragma once

#include <cstdint>

namespace quillon {

// Bet size for a hand: 5 for bet max (negative BetValue), the fixed bet 1..5, or the
// window's random bet when BetValue is 0. Autoplay bets towards it; the display advises it.
inline std::int32_t BetTarget(std::int32_t betValue, std::int32_t randomBet) {
  if (betValue < 0) return 5;
  if (betValue > 0) return betValue;
  return randomBet;
}

}  // namespace quillon
