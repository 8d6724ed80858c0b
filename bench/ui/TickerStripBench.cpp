// One 150 ms step of the ticker strip and the repaint it asks for, for a short message and
// for a message of a megabyte: the two must cost about the same. Run with
//   bench_ticker_strip --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <ctime>
#include <string>

#include "ticker/StatusBarTicker.h"
#include "ticker/TickerStrip.h"

namespace {

using namespace quillon;

std::time_t Noon() { return 1748779200; }  // 1 June 2025, inside the record's window

void BM_TickerStepAndPaint(benchmark::State& state) {
  StatusBarTicker ticker;
  ticker.Init(nullptr, "");
  ticker.tags = {"ALL"};
  ticker.clock = &Noon;
  TickerRecord record;
  ParseTickerDateTime("1/1/2000 1:00 AM", record.start);
  ParseTickerDateTime("12/31/2099 11:00 PM", record.end);
  record.displayLimit = 1000;
  record.tag = "ALL";
  const std::string words = "Jokers wild tonight at the practice table, ";
  while (record.text.size() < static_cast<std::size_t>(state.range(0))) record.text += words;
  record.text.resize(static_cast<std::size_t>(state.range(0)));

  QWidget window;
  window.resize(227, 328);
  TickerStrip strip(&window, QRect(142, 310, 83, 16), ticker, {record});
  QImage image(strip.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    strip.ScrollStep();
    strip.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["chars"] = static_cast<double>(strip.text().size());
}
BENCHMARK(BM_TickerStepAndPaint)->Arg(60)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
