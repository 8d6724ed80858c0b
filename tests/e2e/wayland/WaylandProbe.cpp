// The Wayland desktop port from a test's side: opens it as the programs do and
//   shot FILE    writes the whole monitor, as the port captures it, to FILE (binary PPM)
//   click X Y    clicks the left button at pixel (X, Y) of the monitor
//   frames N     prints the count of frames received every half second for N seconds
//   latency X Y N  clicks at (X, Y) N times and prints how long each took to show in a frame
// Prints the error and exits 1 when the port cannot be opened, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/NormalisedCoords.h"
#include "platform/wayland/WaylandDesktop.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: quillon-wayland-probe shot FILE | click X Y | frames N\n");
  return 2;
}

// The monitor's normalised coordinate of pixel `x` on an axis `extent` long, as the monitor
// sends it.
std::int32_t Normalised(std::int32_t x, std::int32_t extent) {
  return extent < 2 ? 0 : static_cast<std::int32_t>(65535.0 / (extent - 1) * x);
}

}  // namespace

int main(int argc, char** argv) {
  using quillon::WaylandDesktop;
  if (argc < 2) return Usage();
  const std::string verb = argv[1];
  if (!((verb == "shot" && argc == 3) || (verb == "click" && argc == 4) ||
        (verb == "frames" && argc == 3) || (verb == "latency" && argc == 5))) {
    return Usage();
  }
  std::string error;
  std::unique_ptr<WaylandDesktop> port = WaylandDesktop::Open(quillon::WaylandRoute::kMutter, error);
  if (!port) {
    std::fprintf(stderr, "quillon-wayland-probe: %s\n", error.c_str());
    return 1;
  }
  if (verb == "shot") {
    quillon::PortRect part;
    quillon::PixelRows rows;
    if (!port->CaptureOnScreen(WaylandDesktop::kScreenWindow, part, rows)) {
      std::fprintf(stderr, "quillon-wayland-probe: no capture\n");
      return 1;
    }
    std::FILE* f = std::fopen(argv[2], "wb");
    if (f == nullptr) return 1;
    std::fprintf(f, "P6\n%d %d\n255\n", rows.width, rows.height);
    for (std::size_t i = 0; i + 2 < rows.bgr.size(); i += 3) {
      const unsigned char rgb[3] = {rows.bgr[i + 2], rows.bgr[i + 1], rows.bgr[i]};
      std::fwrite(rgb, 1, 3, f);
    }
    const bool ok = std::fclose(f) == 0;
    std::printf("%dx%d frames %llu\n", rows.width, rows.height,
                static_cast<unsigned long long>(port->FramesReceived()));
    return ok ? 0 : 1;
  }
  if (verb == "frames") {
    for (int i = 0; i < 2 * std::atoi(argv[2]) && !port->ConnectionLost(); ++i) {
      port->Sleep(500);
      std::printf("%.1f s: %llu frames\n", (i + 1) / 2.0,
                  static_cast<unsigned long long>(port->FramesReceived()));
      std::fflush(stdout);
    }
    return port->ConnectionLost() ? 1 : 0;
  }
  std::int32_t width = 0;
  std::int32_t height = 0;
  port->ScreenSize(width, height);
  const int clicks = verb == "latency" ? std::atoi(argv[4]) : 1;
  for (int i = 0; i < clicks; ++i) {
    const std::uint64_t before = port->FramesReceived();
    const std::uint32_t start = port->TickCount();
    port->MoveAbsolute(Normalised(std::atoi(argv[2]), width),
                       Normalised(std::atoi(argv[3]), height));
    port->LeftDown();
    port->LeftUp();
    if (verb != "latency") break;
    while (port->FramesReceived() == before && port->TickCount() - start < 2000) port->Sleep(1);
    std::printf("%u ms\n", port->TickCount() - start);
    port->Sleep(300);
  }
  return port->ConnectionLost() ? 1 : 0;
}
