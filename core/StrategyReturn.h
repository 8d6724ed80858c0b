// The exact long-run return of a hold strategy: every one of the C(53, 5) deals weighted
// equally, every draw of every deal counted exactly once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/HoldValues.h"

namespace quillon {

enum class StrategyKind { kRules, kBest };

struct StrategyReturn {
  // The probability of each final category is categoryWeight[c] / denominator, exactly.
  std::array<std::int64_t, kCategoryCount> categoryWeight{};
  std::int64_t denominator = 0;
  int bet = kMaxBet;
  std::array<std::int64_t, kCategoryCount> payout{};  // tokens at `bet`

  double Probability(HandCategory c) const;
  // Expected payout per token bet, as a percentage rounded to `decimals` places, computed
  // from the exact fraction ("100.646540").
  std::string PercentText(int decimals = 6) const;
  double Percent() const;
};

// `progress` (may be empty) is called now and then with the share of deals done, 0..1.
StrategyReturn ComputeStrategyReturn(const HoldValueTable& values, StrategyKind strategy,
                                     const std::function<void(double)>& progress = {});

}  // namespace quillon
