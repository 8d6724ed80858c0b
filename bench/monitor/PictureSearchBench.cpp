// Cost of finding the game by its picture in a large window, on a real X server (its own
// Xvfb, 1920 x 1080, no window manager): a window covering the screen shows a page with the
// table's canvas near its bottom-right corner (the search's worst place). Measured, each over
// N rounds: the capture of the window's on-screen part through MIT-SHM and through plain
// GetImage, and the search of the logo in that capture. With --dump DIR the last MIT-SHM capture
// and the logo are written there as PPM files (capture.ppm, logo.ppm), so that another search
// can be timed on exactly the same pixels (bench/monitor/picture_search_vs_opencv.py).
// Usage: bench_picture_search [--rounds N] [--dump DIR]
#include <time.h>

#include <fstream>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "monitor/CanvasLayout.h"
#include "monitor/DibImage.h"
#include "monitor/PictureSearch.h"
#include "platform/x11/X11Desktop.h"
#include "sim/CanvasRenderer.h"
#include "tests/support/XSession.h"

namespace quillon {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr PortPoint kCanvasAt{1300, 690};

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A page of gentle gradients with the canvas drawn into it.
std::vector<std::uint8_t> PagePixels() {
  std::vector<std::uint8_t> page(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &page[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      p[0] = static_cast<std::uint8_t>(200 + (x / 64) % 40);
      p[1] = static_cast<std::uint8_t>(210 + (y / 32) % 30);
      p[2] = 235;
      p[3] = 0;
    }
  }
  const PixelRows canvas = table::RenderCanvas(table::TableView{});
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      std::uint8_t* p =
          &page[(static_cast<std::size_t>(kCanvasAt.y + y) * kWidth + kCanvasAt.x + x) * 4];
      std::memcpy(p, &canvas.bgr[(static_cast<std::size_t>(y) * canvas.width + x) * 3], 3);
    }
  }
  return page;
}

xcb_window_t ShowPage(xcb_connection_t* c) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, kWidth, kHeight, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(c, window);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, window, 0, nullptr);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  const std::vector<std::uint8_t> page = PagePixels();
  const int rowsPerRequest = 32;
  for (int top = 0; top < kHeight; top += rowsPerRequest) {
    const int rows = std::min(rowsPerRequest, kHeight - top);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, kWidth, static_cast<std::uint16_t>(rows),
                  0, static_cast<std::int16_t>(top), 0, screen->root_depth,
                  static_cast<std::uint32_t>(rows) * kWidth * 4,
                  &page[static_cast<std::size_t>(top) * kWidth * 4]);
  }
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return window;
}

// Rows of blue, green, red as a binary PPM (red, green, blue).
bool WritePpm(const PixelRows& rows, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << rows.width << " " << rows.height << "\n255\n";
  std::vector<std::uint8_t> rgb(rows.bgr.size());
  for (std::size_t i = 0; i + 2 < rows.bgr.size(); i += 3) {
    rgb[i] = rows.bgr[i + 2];
    rgb[i + 1] = rows.bgr[i + 1];
    rgb[i + 2] = rows.bgr[i];
  }
  out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  return static_cast<bool>(out);
}

int Run(int rounds, const std::string& dump) {
  test::XSession session;
  test::XSession::Options options;
  options.width = kWidth;
  options.height = kHeight;
  options.windowManager = false;
  std::string error;
  if (!session.Start(options, error)) {
    std::fprintf(stderr, "bench_picture_search: %s\n", error.c_str());
    return 1;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) return 1;
  const xcb_window_t window = ShowPage(c);

  DibImage logo;
  if (!LoadFromResource(logo, layout::kLogoId)) return 1;
  const PictureFinder finder(logo);
  std::printf("window %dx%d, canvas at %d,%d, logo anchored on its row %d\n", kWidth, kHeight,
              kCanvasAt.x, kCanvasAt.y, finder.anchorRow());

  for (const bool shm : {true, false}) {
    if (shm) {
      unsetenv("QUILLON_NO_SHM");
    } else {
      setenv("QUILLON_NO_SHM", "1", 1);
    }
    const auto port = X11Desktop::Create("", error);
    if (!port) return 1;
    PortRect part;
    PixelRows rows;
    port->CaptureOnScreen(window, part, rows);  // the segment is made on the first capture
    double captureWall = 0, captureCpu = 0, searchWall = 0, searchCpu = 0;
    int found = 0;
    for (int i = 0; i < rounds; ++i) {
      double w0 = WallMs(), c0 = CpuMs();
      if (!port->CaptureOnScreen(window, part, rows)) return 1;
      double w1 = WallMs(), c1 = CpuMs();
      PortPoint at;
      found += finder.Find(rows, at) && at.x == kCanvasAt.x + layout::kLogoAt.x &&
               at.y == kCanvasAt.y + layout::kLogoAt.y;
      double w2 = WallMs(), c2 = CpuMs();
      captureWall += w1 - w0;
      captureCpu += c1 - c0;
      searchWall += w2 - w1;
      searchCpu += c2 - c1;
    }
    std::printf("%-9s capture %.3f ms wall %.3f ms cpu; search %.3f ms wall %.3f ms cpu; "
                "found at the right place %d of %d\n",
                shm ? "MIT-SHM" : "GetImage", captureWall / rounds, captureCpu / rounds,
                searchWall / rounds, searchCpu / rounds, found, rounds);
    if (shm && !dump.empty()) {
      PixelRows logoRows;
      if (!ToPixelRows(logo, logoRows) || !WritePpm(rows, dump + "/capture.ppm") ||
          !WritePpm(logoRows, dump + "/logo.ppm")) {
        std::fprintf(stderr, "bench_picture_search: cannot write the capture to %s\n",
                     dump.c_str());
        return 1;
      }
      std::printf("wrote the capture (%dx%d) and the logo to %s\n", rows.width, rows.height,
                  dump.c_str());
    }
  }
  unsetenv("QUILLON_NO_SHM");
  xcb_disconnect(c);
  return 0;
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  int rounds = 200;
  std::string dump;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--dump") dump = argv[i + 1];
  }
  return quillon::Run(rounds, dump);
}
