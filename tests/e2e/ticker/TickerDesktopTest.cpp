// The news ticker as a user sees it: quillon started with --ticker-url on a private Xvfb +
// fluxbox desktop, fed by a real HTTP server on loopback, read back from the window's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/x11/X11Desktop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/XSessionSuite.h"

namespace quillon {
namespace {

using test::Eventually;

// The bounding box of the pure red pixels of a capture.
struct RedBox {
  int count = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

RedBox FindRed(const PixelRows& rows) {
  RedBox box;
  for (int y = 0; y < rows.height; ++y) {
    for (int x = 0; x < rows.width; ++x) {
      const std::uint8_t* p = &rows.bgr[(static_cast<std::size_t>(y) * rows.width + x) * 3];
      if (p[0] == 0 && p[1] == 0 && p[2] == 255) {
        ++box.count;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
    }
  }
  return box;
}

const char kPath[] = "/tickertext/ticker.txt";

class TickerDesktopTest : public test::XSessionSuite {
 protected:
  // The assistant's top-level window, once it is on the desktop.
  WindowId FindQuillon() {
    WindowId found = 0;
    Eventually([&] {
      for (WindowId top : port_->TopLevelWindows()) {
        if (port_->Title(top) == "Quillon 2.1 - Lumo Version") found = top;
      }
      return found != 0;
    });
    return found;
  }
};

TEST_F(TickerDesktopTest, TheRedStripScrollsTheDownloadedNews) {
  test::LoopbackHttpServer server;
  server.Serve(kPath, {200,
                       "1/1/2000 1:00 AM\r\n12/31/2099 11:00 PM\r\n600\r\nALL\r\n"
                       "Welcome to the practice table - good luck with the jokers tonight!\r\n",
                       ""});
  test::ChildProcess quillon({QUILLON_PROGRAM, "--ticker-url", server.Url(kPath)});
  ASSERT_TRUE(quillon.started());
  const WindowId window = FindQuillon();
  ASSERT_NE(window, 0u);

  // The strip: 83 x 16 pure red, 2 pixels in from the client area's right and bottom edges.
  PortRect client;
  RedBox box;
  ASSERT_TRUE(Eventually([&] {
    PixelRows corner;
    if (!port_->ClientRect(window, client) ||
        !port_->Capture(window, {client.width() - 110, client.height() - 30, client.width(),
                                 client.height()}, corner)) {
      return false;
    }
    box = FindRed(corner);
    return box.left == 25 && box.top == 12 && box.right == 107 && box.bottom == 27;
  })) << "red box " << box.left << "," << box.top << " - " << box.right << "," << box.bottom
      << " in the corner of a client of " << client.width() << " x " << client.height();
  EXPECT_EQ(server.Requests().size(), 1u);

  // White text on it, and it moves.
  const PortRect strip{client.width() - 85, client.height() - 18, client.width() - 2,
                       client.height() - 2};
  PixelRows before;
  ASSERT_TRUE(port_->Capture(window, strip, before));
  int white = 0;
  for (std::size_t i = 0; i + 2 < before.bgr.size(); i += 3) {
    if (before.bgr[i] > 200 && before.bgr[i + 1] > 200 && before.bgr[i + 2] == 255) ++white;
  }
  EXPECT_GT(white, 10);
  EXPECT_TRUE(Eventually([&] {
    PixelRows now;
    return port_->Capture(window, strip, now) && now.bgr != before.bgr;
  }));
  EXPECT_TRUE(quillon.running());
}

}  // namespace
}  // namespace quillon
