// The statistics window's figures over a history of 100,000 hands: reading the hands and
// computing every figure, table and curve; the computing alone; and the exact probabilities
// the final-hands table compares with (the engine's work, done once per game on a thread of
// the window's own, then remembered).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/support/LargeHistory.h"
#include "history/HistoryStatistics.h"

namespace quillon::history {
namespace {

constexpr int kHands = 100000;

const std::filesystem::path& File() {
  static const std::filesystem::path file = [] {
    const auto f = bench::LargeHistoryFile("large.sqlite");
    std::string error;
    if (!bench::WriteLargeHistory(f, kHands, error)) return std::filesystem::path();
    return f;
  }();
  return file;
}

// Open, read the 100,000 rows, compute: what the window does when it opens.
void BM_LoadStatistics100k(benchmark::State& state) {
  if (File().empty()) {
    state.SkipWithError("the history could not be written");
    return;
  }
  for (auto _ : state) {
    StatisticsFigures f;
    std::string error;
    if (!LoadStatistics(File(), {}, f, error)) state.SkipWithError(error.c_str());
    const auto lines = SummaryLines(f, nullptr);
    const auto table = FrequencyText(FrequencyTable(f.summary, nullptr));
    benchmark::DoNotOptimize(lines.data());
    benchmark::DoNotOptimize(table.rows.data());
  }
  state.SetItemsProcessed(state.iterations() * kHands);
}
BENCHMARK(BM_LoadStatistics100k)->Unit(benchmark::kMillisecond);

// The figures of rows already read.
void BM_ComputeFigures100k(benchmark::State& state) {
  StatisticsFigures read;
  std::string error;
  if (File().empty() || !LoadStatistics(File(), {}, read, error)) {
    state.SkipWithError("the history could not be read");
    return;
  }
  for (auto _ : state) {
    StatisticsFigures f = ComputeFigures(read.hands, read.sessions);
    benchmark::DoNotOptimize(f.tokens.data());
  }
  state.SetItemsProcessed(state.iterations() * kHands);
}
BENCHMARK(BM_ComputeFigures100k)->Unit(benchmark::kMillisecond);

// The exact final-hand probabilities of one game, computed afresh each time.
void BM_ExactProbabilities(benchmark::State& state) {
  const HoldValueTable values(FullPayTable(), kMaxBet);
  for (auto _ : state) {
    const StrategyReturn r = ComputeStrategyReturn(values, StrategyKind::kBest);
    benchmark::DoNotOptimize(r.denominator);
  }
}
BENCHMARK(BM_ExactProbabilities)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quillon::history
