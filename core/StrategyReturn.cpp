#include "core/StrategyReturn.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "core/HoldStrategy.h"

namespace quillon {
namespace {

__extension__ using Int128 = __int128;  // GCC and Clang: exact sums of weight times payout

// A common multiple of the draw counts C(48, 0..5), so that every deal can weigh its
// final hands in whole numbers: a hold with D draws gives each of them kScale / D.
constexpr std::int64_t kScale = 8561520;
static_assert(kScale % 1712304 == 0 && kScale % 194580 == 0 && kScale % 17296 == 0 &&
              kScale % 1128 == 0 && kScale % 48 == 0);

HoldMask RulesHold(const std::uint8_t* cards) {
  GameSnapshot hand;
  for (int i = 0; i < kHandSize; ++i) {
    const bool joker = cards[i] == kJokerCardIndex;
    SetCard(hand.slots[i], joker ? kJokerRank : cards[i] / 4, joker ? kJokerSuit : cards[i] % 4,
            false);
  }
  HoldStrategy::evaluate(hand);
  HoldMask hold = 0;
  for (int i = 0; i < kHandSize; ++i) {
    if (hand.slots[i].holdWanted != 0) hold |= static_cast<HoldMask>(1u << i);
  }
  return hold;
}

}  // namespace

double StrategyReturn::Probability(HandCategory c) const {
  return static_cast<double>(categoryWeight[static_cast<int>(c)]) /
         static_cast<double>(denominator);
}

double StrategyReturn::Percent() const {
  long double paid = 0;
  for (int c = 0; c < kCategoryCount; ++c) {
    paid += static_cast<long double>(categoryWeight[c]) * payout[c];
  }
  return static_cast<double>(100.0L * paid / (static_cast<long double>(denominator) * bet));
}

std::string StrategyReturn::PercentText(int decimals) const {
  Int128 paid = 0;
  for (int c = 0; c < kCategoryCount; ++c) {
    paid += static_cast<Int128>(categoryWeight[c]) * payout[c];
  }
  Int128 scale = 100;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const Int128 den = static_cast<Int128>(denominator) * bet;
  const Int128 q = (paid * scale * 2 + den) / (den * 2);  // rounded half up
  Int128 unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  std::string whole = std::to_string(static_cast<long long>(q / unit));
  std::string frac = std::to_string(static_cast<long long>(q % unit));
  if (decimals == 0) return whole;
  return whole + "." + std::string(decimals - frac.size(), '0') + frac;
}

double StrategyReturn::Variance() const {
  // E[X^2] - E[X]^2 of the payout in tokens, summed exactly, then per unit bet.
  Int128 first = 0, second = 0;
  for (int c = 0; c < kCategoryCount; ++c) {
    first += static_cast<Int128>(categoryWeight[c]) * payout[c];
    second += static_cast<Int128>(categoryWeight[c]) * payout[c] * payout[c];
  }
  const long double d = static_cast<long double>(denominator);
  const long double mean = static_cast<long double>(first) / d;
  const long double variance = static_cast<long double>(second) / d - mean * mean;
  return static_cast<double>(variance / (static_cast<long double>(bet) * bet));
}

double StrategyReturn::StandardDeviation() const {
  return std::sqrt(std::max(0.0, Variance()));
}

double StrategyReturn::HitRate() const {
  std::int64_t hits = 0;
  for (int c = 0; c < kCategoryCount; ++c) {
    if (payout[c] > 0) hits += categoryWeight[c];
  }
  return static_cast<double>(hits) / static_cast<double>(denominator);
}

RuinEstimate EstimateRiskOfRuin(const StrategyReturn& result, std::int64_t bankroll,
                                std::int64_t hands, std::int64_t trials, std::uint64_t seed) {
  RuinEstimate estimate;
  if (trials <= 0 || result.denominator <= 0) return estimate;
  // Cumulative weights, for drawing a category with one uniform number below the total.
  std::array<std::int64_t, kCategoryCount> upTo{};
  std::int64_t sum = 0;
  for (int c = 0; c < kCategoryCount; ++c) upTo[c] = sum += result.categoryWeight[c];
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::int64_t> pick(0, sum - 1);
  std::int64_t ruined = 0;
  for (std::int64_t t = 0; t < trials; ++t) {
    std::int64_t tokens = bankroll;
    for (std::int64_t h = 0; h < hands; ++h) {
      if (tokens < result.bet) {
        ++ruined;
        break;
      }
      const std::int64_t u = pick(random);
      const int c = static_cast<int>(std::upper_bound(upTo.begin(), upTo.end(), u) - upTo.begin());
      tokens += result.payout[c] - result.bet;
    }
  }
  estimate.trials = trials;
  estimate.probability = static_cast<double>(ruined) / static_cast<double>(trials);
  estimate.standardError =
      std::sqrt(estimate.probability * (1 - estimate.probability) / static_cast<double>(trials));
  return estimate;
}

StrategyReturn ComputeStrategyReturn(const HoldValueTable& values, StrategyKind strategy,
                                     const std::function<void(double)>& progress) {
  const CategoryCountTable counts;
  // Final categories summed over the draws of each deal's hold, by how many cards it holds:
  // the deals of one hold size share a number of draws.
  using Tally = std::array<std::array<std::int64_t, kCategoryCount>, kHandSize + 1>;
  std::atomic<int> nextTop{kDeckCards - 1};
  std::atomic<std::int64_t> done{0};

  // The deals are shared out by their highest card, largest groups first.
  const auto work = [&](Tally& tally, bool reports) {
    HoldAdvice advice;
    std::uint32_t index[kHoldCount];
    for (int top = nextTop--; top >= kHandSize - 1; top = nextTop--) {
      std::uint8_t d[kHandSize] = {0, 1, 2, 3, static_cast<std::uint8_t>(top)};
      std::int64_t dealt = 0;
      do {
        HoldMask hold;
        if (strategy == StrategyKind::kBest) {
          values.advise(std::span<const std::uint8_t, kHandSize>(d), advice);
          hold = advice.best;
        } else {
          hold = RulesHold(d);
        }
        // Slots and sorted positions are the same here: the deal is in ascending order.
        // The hands a hold ends in contain it and none of the discards: alternate over the
        // sets between the hold and the whole deal.
        HoldValueTable::SubsetIndexes(d, index);
        auto& row = tally[std::popcount(static_cast<unsigned>(hold))];
        const unsigned discards = ~hold & 31u;
        for (unsigned extra = discards;; extra = (extra - 1) & discards) {
          const unsigned set = hold | extra;
          counts.add(std::popcount(set), index[set], (std::popcount(extra) & 1) ? -1 : 1, row);
          if (extra == 0) break;
        }
        ++dealt;
      } while (NextColexSet(d, kHandSize - 1, top));
      const std::int64_t total = done += dealt;
      if (reports && progress) progress(static_cast<double>(total) / kAllDeals);
    }
  };
  const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u) - 1;
  std::vector<Tally> tallies(helpers + 1, Tally{});
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < helpers; ++i)
    threads.emplace_back(work, std::ref(tallies[i + 1]), false);
  work(tallies[0], true);
  for (std::thread& t : threads) t.join();

  StrategyReturn result;
  result.bet = values.bet();
  for (int c = 0; c < kCategoryCount; ++c) {
    result.payout[c] = values.payout(static_cast<HandCategory>(c));
  }
  result.denominator = kScale * kAllDeals;
  for (const Tally& tally : tallies) {
    for (int held = 0; held <= kHandSize; ++held) {
      const std::int64_t each = kScale / HoldAdvice::Draws(static_cast<HoldMask>((1u << held) - 1));
      for (int c = 0; c < kCategoryCount; ++c) result.categoryWeight[c] += tally[held][c] * each;
    }
  }
  if (progress) progress(1.0);
  return result;
}

}  // namespace quillon
