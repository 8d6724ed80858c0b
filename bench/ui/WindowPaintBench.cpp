// One full repaint of the assistant window's face, as it happens on every monitor
// notification: a dealt hand with hints, evaluated afresh, all texts, painted into an image
// of the window's size. Run with QT_QPA_PLATFORM=offscreen; compare the median.
//   bench_window_paint --benchmark_repetitions=20 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "tests/support/RecordingMonitor.h"
#include "ui/qt/TovikDlg.h"

namespace {

using namespace quillon;

void BM_FullRepaint(benchmark::State& state) {
  testing::RecordingMonitor monitor;
  monitor.stateWord = HandDealt;
  monitor.tokenCount = 1250;
  monitor.hands = 1234;
  SetCard(monitor.snapshot.slots[0], 11, 2, false);
  SetCard(monitor.snapshot.slots[1], 11, 1, false);
  SetCard(monitor.snapshot.slots[2], 8, 0, true);
  SetCard(monitor.snapshot.slots[3], kJokerRank, kJokerSuit, false);
  SetCard(monitor.snapshot.slots[4], 0, 3, false);
  CTovikDlg window(monitor);
  window.controller().OnStart();
  QImage image(227, 328, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    window.PaintFace(painter);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
