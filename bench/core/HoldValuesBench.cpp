// The expected-value engine: the one-off precomputation, the advice for one hand, and the
// exact return of a strategy over every deal.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/HoldValues.h"
#include "core/StrategyReturn.h"

namespace quillon {
namespace {

// Ranking all C(53, 5) hands into the shared category table, as the first use in a process does.
void BM_RankEveryHand(benchmark::State& state) {
  for (auto _ : state) {
    std::uint8_t h[kHandSize] = {0, 1, 2, 3, 4};
    std::int64_t sum = 0;
    do {
      sum += static_cast<int>(RankHand(std::span<const std::uint8_t, kHandSize>(h)));
    } while (NextColexSet(h, kHandSize));
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_RankEveryHand)->Unit(benchmark::kMillisecond);

// The payout sums of one pay table and bet, the category table already built.
void BM_PayTableSums(benchmark::State& state) {
  AllHandCategories();
  std::size_t bytes = 0;
  for (auto _ : state) {
    HoldValueTable table(FullPayTable(), kMaxBet);
    bytes = table.memoryBytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["MB"] = static_cast<double>(bytes) / (1024 * 1024);
}
BENCHMARK(BM_PayTableSums)->Unit(benchmark::kMillisecond);

// All 32 values and the best hold, for every deal in turn (the table is several MB, so
// this is the cache-cold case rather than one hand over and over).
void BM_AdviseEveryDeal(benchmark::State& state) {
  const HoldValueTable table(FullPayTable(), kMaxBet);
  HoldAdvice advice;
  for (auto _ : state) {
    std::uint8_t d[kHandSize] = {0, 1, 2, 3, 4};
    std::int64_t sum = 0;
    do {
      table.advise(std::span<const std::uint8_t, kHandSize>(d), advice);
      sum += advice.best;
    } while (NextColexSet(d, kHandSize));
    benchmark::DoNotOptimize(sum);
  }
  state.counters["us_per_hand"] = benchmark::Counter(
      static_cast<double>(kAllDeals) / 1e6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdviseEveryDeal)->Unit(benchmark::kMillisecond);

void BM_StrategyReturn(benchmark::State& state) {
  const HoldValueTable table(FullPayTable(), kMaxBet);
  const auto kind = state.range(0) == 0 ? StrategyKind::kRules : StrategyKind::kBest;
  for (auto _ : state) {
    const StrategyReturn r = ComputeStrategyReturn(table, kind);
    benchmark::DoNotOptimize(r.categoryWeight);
  }
}
BENCHMARK(BM_StrategyReturn)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace quillon
