// Opening the statistics window over a history of 100,000 hands, offscreen: the window built,
// the file read, every figure computed and shown, both plots drawn, the whole window painted
// once. The exact probabilities come on a thread of their own and do not hold the window up:
// the first run (cold) measures the opening while that thread works, the later ones find
// them remembered. Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include "bench/support/LargeHistory.h"
#include "ui/qt/StatsWindow.h"

namespace {

using namespace quillon;

constexpr int kHands = 100000;

const std::filesystem::path& File() {
  static const std::filesystem::path file = [] {
    const auto f = bench::LargeHistoryFile("window.sqlite");
    std::string error;
    if (!bench::WriteLargeHistory(f, kHands, error)) return std::filesystem::path();
    return f;
  }();
  return file;
}

void OpenWindow(benchmark::State& state) {
  if (File().empty()) {
    state.SkipWithError("the history could not be written");
    return;
  }
  for (auto _ : state) {
    auto* window = new CStatsWindow(File());
    window->show();
    const QPixmap shot = window->grab();
    benchmark::DoNotOptimize(shot.cacheKey());
    if (!window->showsFigures()) state.SkipWithError("the window shows no figures");
    state.PauseTiming();
    delete window;  // waits for the probabilities' thread when it is still at work
    state.ResumeTiming();
  }
}

void BM_OpenStatsWindowCold(benchmark::State& state) {
  OpenWindow(state);
}
BENCHMARK(BM_OpenStatsWindowCold)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenStatsWindow(benchmark::State& state) {
  OpenWindow(state);
}
BENCHMARK(BM_OpenStatsWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
