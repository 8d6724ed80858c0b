// Capturing the largest rectangle recognition reads (a 90 x 19 button) from a window on a
// private Xvfb through the X11 backend, and comparing it whole with its reference.
//   build/default/bench/images/bench_capture [--benchmark_repetitions=N ...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "monitor/DibImage.h"
#include "platform/x11/X11Desktop.h"
#include "tests/support/XSession.h"
#include "tests/support/XTestClient.h"

namespace {

quillon::X11Desktop* g_port = nullptr;
xcb_window_t g_canvas = 0;
const quillon::PortRect kBetOne{23, 317, 113, 336};

void BM_CaptureButton(benchmark::State& state) {
  quillon::DibImage image;
  for (auto _ : state) {
    if (!quillon::CaptureClientRect(*g_port, g_canvas, &kBetOne, image)) {
      state.SkipWithError("capture failed");
      break;
    }
    benchmark::DoNotOptimize(image.pixels);
  }
}

void BM_MatchWholeButton(benchmark::State& state) {
  // A sample equal to its reference: the comparison runs over every byte.
  quillon::DibImage reference;
  quillon::DibImage sample;
  if (!quillon::LoadFromPixels(reference, quillon::test::PatternRows(kBetOne)) ||
      !quillon::CaptureClientRect(*g_port, g_canvas, &kBetOne, sample) ||
      !quillon::MatchWhole(reference, sample)) {
    state.SkipWithError("the captured button does not match its reference");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(quillon::MatchWhole(reference, sample));
}

BENCHMARK(BM_CaptureButton)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchWholeButton)->Repetitions(5)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  quillon::test::XSession session;
  std::string error;
  if (!session.Start(error)) {
    std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<quillon::X11Desktop> port = quillon::X11Desktop::Create("", error);
  if (!port) {
    std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
    return 1;
  }
  quillon::test::XTestClient client;
  const xcb_window_t top = client.Create(client.Root(), "Browser", 20, 20, 520, 400);
  g_canvas = client.Create(top, "SunAwtCanvas", 0, 0, 480, 360);
  client.Map(g_canvas);
  if (!client.MapTopLevel(top)) {
    std::fprintf(stderr, "bench_capture: the test window did not appear\n");
    return 1;
  }
  g_port = port.get();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
