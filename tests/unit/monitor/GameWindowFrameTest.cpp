// A held frame: reads inside it are cut from one capture, everything else still goes to the
// desktop, and the pixels are those a direct capture would give.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "monitor/DibImage.h"
#include "monitor/GameWindow.h"
#include "platform/fake/FakeDesktop.h"

namespace quillon {
namespace {

// Every pixel tells where it is: blue = x, green = y, red = x ^ y.
PixelRows Numbered(std::int32_t width, std::int32_t height) {
  PixelRows rows;
  rows.width = width;
  rows.height = height;
  rows.bgr.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &rows.bgr[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x ^ y);
    }
  }
  return rows;
}

bool SamePixels(const DibImage& a, const DibImage& b) {
  return a.width() == b.width() && a.height() == b.height() && MatchWhole(a, b);
}

class GameWindowFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const WindowId top = desk.CreateWindow(0, "Browser", "Game", 0, 0, 220, 160);
    canvas = desk.CreateWindow(top, "SunAwtCanvas", "", 4, 4, 200, 150);
    desk.SetPixels(canvas, Numbered(200, 150));
    window.SetWindow(canvas);
  }

  FakeDesktop desk;
  WindowId canvas = 0;
  GameWindow window{desk};
};

TEST_F(GameWindowFrameTest, ReadsInsideTheFrameAreCutFromOneCapture) {
  const PortRect inside[] = {
      {20, 30, 120, 60},   // the whole frame
      {20, 30, 21, 31},    // its top-left pixel
      {119, 59, 120, 60},  // its bottom-right pixel
      {33, 41, 90, 55},
  };
  for (const std::int32_t offset : {0, -6}) {
    SCOPED_TRACE(offset);
    window.SetOffset(offset, 0);
    for (const PortRect& rect : inside) {
      DibImage direct;
      ASSERT_TRUE(window.Capture(&rect, direct));
      const int before = desk.CaptureCount();
      DibImage cut;
      {
        GameWindow::ScopedFrame frame(window, PortRect{20, 30, 120, 60});
        ASSERT_TRUE(window.Capture(&rect, cut));
        ASSERT_TRUE(window.Capture(&rect, cut));
      }
      EXPECT_EQ(desk.CaptureCount() - before, 1);
      EXPECT_TRUE(SamePixels(direct, cut))
          << rect.left << "," << rect.top << " " << rect.width() << "x" << rect.height();
    }
  }
}

TEST_F(GameWindowFrameTest, ReadsOutsideTheFrameOrAfterItGoToTheDesktop) {
  window.SetOffset(-6, 0);
  ASSERT_TRUE(window.HoldFrame(PortRect{20, 30, 120, 60}));
  const int held = desk.CaptureCount();
  DibImage image;
  const PortRect across{110, 50, 130, 70};  // runs over the frame's corner
  ASSERT_TRUE(window.Capture(&across, image));
  DibImage whole;
  ASSERT_TRUE(window.Capture(nullptr, whole));
  EXPECT_EQ(whole.width(), 200);
  EXPECT_EQ(desk.CaptureCount() - held, 2);

  // Once the picture is gone, only a frame still held would give pixels: a released one, one
  // dropped by a new offset and one dropped with its window give none.
  const PortRect inside{30, 40, 50, 50};
  const std::function<void()> drops[] = {
      [&] { window.ReleaseFrame(); },
      [&] { window.SetOffset(-6, 0); },
      [&] { window.SetWindow(canvas); },
  };
  for (std::size_t i = 0; i < std::size(drops); ++i) {
    SCOPED_TRACE(i);
    desk.SetPixels(canvas, Numbered(200, 150));
    ASSERT_TRUE(window.HoldFrame(PortRect{20, 30, 120, 60}));
    desk.SetPixels(canvas, PixelRows{});
    EXPECT_TRUE(window.Capture(&inside, image));  // still held
    drops[i]();
    EXPECT_FALSE(window.Capture(&inside, image));
  }
  window.ReleaseFrame();
}

TEST_F(GameWindowFrameTest, AFrameThatCannotBeCapturedHoldsNothing) {
  // Leaves the canvas at the left once the offset is applied.
  window.SetOffset(-6, 0);
  EXPECT_FALSE(window.HoldFrame(PortRect{2, 0, 50, 20}));
  DibImage image;
  const PortRect inside{10, 5, 20, 15};
  const int before = desk.CaptureCount();
  ASSERT_TRUE(window.Capture(&inside, image));
  EXPECT_EQ(desk.CaptureCount() - before, 1);
}

}  // namespace
}  // namespace quillon
