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

  // The spread of one hand's result, per unit bet (payout / bet): its variance and standard
  // deviation, from the same exact weights.
  double Variance() const;
  double StandardDeviation() const;
  // The share of deals that end in a hand that pays anything.
  double HitRate() const;
};

// An estimate, by simulation, of the chance of running out of tokens: starting with
// `bankroll` tokens and betting `bet` tokens a hand (the result's bet), the share of `trials`
// runs of at most `hands` hands that meet a hand they cannot bet. Each hand's final category
// is drawn from the exact distribution with a 64-bit Mersenne twister seeded with `seed`, so
// the figure is the same for the same arguments.
struct RuinEstimate {
  double probability = 0;     // ruined runs / trials
  double standardError = 0;   // of that share: sqrt(p (1 - p) / trials)
  std::int64_t trials = 0;
};
RuinEstimate EstimateRiskOfRuin(const StrategyReturn& result, std::int64_t bankroll,
                                std::int64_t hands, std::int64_t trials,
                                std::uint64_t seed = 5489);

// `progress` (may be empty) is called now and then with the share of deals done, 0..1.
StrategyReturn ComputeStrategyReturn(const HoldValueTable& values, StrategyKind strategy,
                                     const std::function<void(double)>& progress = {});

}  // namespace quillon
