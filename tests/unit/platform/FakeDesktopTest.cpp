#include "platform/fake/FakeDesktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quillon {
namespace {

using Event = FakeDesktop::InputEvent;

PixelRows Gradient(std::int32_t w, std::int32_t h) {
  PixelRows rows;
  rows.width = w;
  rows.height = h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      rows.bgr.push_back(static_cast<std::uint8_t>(x));
      rows.bgr.push_back(static_cast<std::uint8_t>(y));
      rows.bgr.push_back(7);
    }
  }
  return rows;
}

// Two browsers, the first with a canvas nested in a panel, and a dialog.
class FakeDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    browser = desk.CreateWindow(0, "MozillaWindowClass", "Lumo - Fun Play", 10, 20, 800, 600);
    panel = desk.CreateWindow(browser, "MozillaPanel", "", 0, 40, 800, 560);
    canvas = desk.CreateWindow(panel, "SunAwtCanvas", "", 5, 6, 520, 400);
    sibling = desk.CreateWindow(browser, "MozillaStatus", "status", 0, 580, 800, 20);
    other = desk.CreateWindow(0, "OtherApp", "Other", 0, 0, 100, 100);
    dialog = desk.CreateWindow(0, "SunAwtDialog", "Leave Game?", 300, 300, 260, 120);
  }
  FakeDesktop desk;
  WindowId browser = 0, panel = 0, canvas = 0, sibling = 0, other = 0, dialog = 0;
};

TEST_F(FakeDesktopTest, WindowTree) {
  EXPECT_EQ(desk.TopLevelWindows(), (std::vector<WindowId>{browser, other, dialog}));
  EXPECT_EQ(desk.Descendants(browser), (std::vector<WindowId>{panel, canvas, sibling}));
  EXPECT_TRUE(desk.Descendants(other).empty());
  EXPECT_EQ(desk.Parent(canvas), panel);
  EXPECT_EQ(desk.Parent(panel), browser);
  EXPECT_EQ(desk.Parent(browser), 0u);
  EXPECT_EQ(desk.FirstChild(browser), panel);
  EXPECT_EQ(desk.FirstChild(canvas), 0u);
  std::string cls;
  ASSERT_TRUE(desk.ClassName(canvas, cls));
  EXPECT_EQ(cls, "SunAwtCanvas");
  EXPECT_EQ(desk.Title(browser), "Lumo - Fun Play");
  EXPECT_EQ(desk.FindTopLevel("SunAwtDialog", "Leave Game?"), dialog);
  EXPECT_EQ(desk.FindTopLevel("SunAwtDialog", "Leave game?"), 0u);
  EXPECT_EQ(desk.FindTopLevel("MozillaPanel", ""), 0u);  // children are not top-level

  desk.SetClassUnreadable(canvas, true);
  EXPECT_FALSE(desk.ClassName(canvas, cls));

  EXPECT_EQ(desk.CreateWindow(0x7777, "X", "", 0, 0, 1, 1), 0u);
}

TEST_F(FakeDesktopTest, DestroyTakesDescendantsAndForeground) {
  desk.SetForeground(browser);
  desk.DestroyWindow(panel);
  EXPECT_FALSE(desk.Exists(panel));
  EXPECT_FALSE(desk.Exists(canvas));
  EXPECT_TRUE(desk.Exists(browser));
  EXPECT_EQ(desk.Descendants(browser), (std::vector<WindowId>{sibling}));
  EXPECT_EQ(desk.FirstChild(browser), sibling);
  EXPECT_EQ(desk.Parent(canvas), 0u);
  std::string cls;
  EXPECT_FALSE(desk.ClassName(canvas, cls));
  EXPECT_EQ(desk.Title(canvas), "");

  desk.DestroyWindow(browser);
  EXPECT_EQ(desk.TopLevelWindows(), (std::vector<WindowId>{other, dialog}));
  EXPECT_EQ(desk.ForegroundWindow(), 0u);
  desk.DestroyWindow(browser);  // twice is harmless
}

TEST_F(FakeDesktopTest, CaptureCropsTheSourceAndChecksItsSize) {
  desk.SetPixels(canvas, Gradient(520, 400));
  PixelRows out;
  ASSERT_TRUE(desk.Capture(canvas, PortRect{38, 39, 69, 70}, out));
  EXPECT_EQ(out.width, 31);
  EXPECT_EQ(out.height, 31);
  EXPECT_EQ(out.bgr[0], 38);
  EXPECT_EQ(out.bgr[1], 39);
  EXPECT_EQ(out.bgr[(30 * 31 + 30) * 3 + 1], 69);  // bottom-right pixel: y = 69
  EXPECT_EQ(desk.CaptureCount(), 1);

  const PortRect outside[] = {{-1, 0, 10, 10}, {0, 0, 521, 10}, {0, 395, 10, 401}, {5, 5, 5, 9}};
  for (const PortRect& r : outside) EXPECT_FALSE(desk.Capture(canvas, r, out));
  EXPECT_FALSE(desk.Capture(panel, PortRect{0, 0, 1, 1}, out));  // no pixel source

  desk.SetPixels(canvas, Gradient(520, 399));  // wrong size from the source
  EXPECT_FALSE(desk.Capture(canvas, PortRect{0, 0, 10, 10}, out));
}

TEST_F(FakeDesktopTest, WindowDestroyedWhileItsSourceDrawsFailsTheCapture) {
  desk.SetPixelSource(canvas, [this](PixelRows& rows) {
    rows = Gradient(520, 400);
    desk.DestroyWindow(browser);
  });
  PixelRows out;
  EXPECT_FALSE(desk.Capture(canvas, PortRect{0, 0, 10, 10}, out));
  EXPECT_FALSE(desk.Exists(canvas));
}

TEST_F(FakeDesktopTest, ClientToScreenAddsEveryAncestorsPosition) {
  PortPoint p{23, 317};
  ASSERT_TRUE(desk.ClientToScreen(canvas, p));
  EXPECT_EQ(p.x, 23 + 5 + 0 + 10);
  EXPECT_EQ(p.y, 317 + 6 + 40 + 20);
  desk.MoveWindow(browser, 0, 0);
  p = {1, 1};
  ASSERT_TRUE(desk.ClientToScreen(canvas, p));
  EXPECT_EQ(p.x, 6);
  EXPECT_EQ(p.y, 47);
  desk.DestroyWindow(canvas);
  EXPECT_FALSE(desk.ClientToScreen(canvas, p));
}

TEST_F(FakeDesktopTest, BringToFrontActivatesTheTopLevelUnlessRefused) {
  desk.SetForeground(other);
  desk.BringToFront(canvas);
  EXPECT_EQ(desk.ForegroundWindow(), browser);
  desk.SetForeground(other);
  desk.SetRefuseForeground(true);
  desk.BringToFront(canvas);
  EXPECT_EQ(desk.ForegroundWindow(), other);
  EXPECT_EQ(desk.BringToFrontCount(), 2);
  desk.SetRefuseForeground(false);
  desk.BringToFront(0x9999);  // unknown window: nothing changes
  EXPECT_EQ(desk.ForegroundWindow(), other);
}

TEST_F(FakeDesktopTest, InputIsRecordedInOrderWithTheVirtualTime) {
  desk.SetScreenSize(1280, 1024);
  desk.SetCursor({640, 512});
  desk.SetTickCount(1000);
  desk.MoveAbsolute(65535, 0);
  desk.LeftDown();
  desk.Sleep(3);
  desk.LeftUp();
  desk.MoveAbsolute(static_cast<std::int32_t>(65535.0 / 1279 * 640),
                    static_cast<std::int32_t>(65535.0 / 1023 * 512));
  const std::vector<Event> expected = {
      {Event::Move, 65535, 0, {1279, 0}, 1000},
      {Event::Down, 0, 0, {1279, 0}, 1000},
      {Event::Up, 0, 0, {1279, 0}, 1003},
      {Event::Move, 32793, 32799, {640, 512}, 1003},
  };
  EXPECT_EQ(desk.Events(), expected);
  PortPoint cursor;
  ASSERT_TRUE(desk.CursorPos(cursor));
  EXPECT_EQ(cursor.x, 640);
  EXPECT_EQ(cursor.y, 512);
  desk.SetCursorFails(true);
  EXPECT_FALSE(desk.CursorPos(cursor));
  desk.ClearEvents();
  EXPECT_TRUE(desk.Events().empty());
}

TEST_F(FakeDesktopTest, ClockWrapsAt32BitsAndSleepCallsTheHook) {
  desk.SetTickCount(0xFFFFFFF0u);
  std::uint32_t slept = 0;
  desk.SetSleepHook([&](std::uint32_t ms) { slept += ms; });
  desk.Sleep(0x20);
  EXPECT_EQ(desk.TickCount(), 0x10u);
  desk.Advance(5);
  EXPECT_EQ(desk.TickCount(), 0x15u);
  EXPECT_EQ(slept, 0x20u);
}

TEST_F(FakeDesktopTest, OneThreadDrivesWhileAnotherInspects) {
  const WindowId small = desk.CreateWindow(other, "Small", "", 0, 0, 20, 20);
  desk.SetPixels(small, Gradient(20, 20));
  std::atomic<bool> done{false};
  std::thread driver([&] {
    for (int i = 0; i < 200; ++i) {
      PixelRows out;
      EXPECT_TRUE(desk.Capture(small, PortRect{0, 0, 20, 20}, out));
      desk.MoveAbsolute(i, i);
      desk.Sleep(1);
    }
    done = true;
  });
  std::size_t lastSeen = 0;
  while (!done) {
    const std::size_t seen = desk.Events().size();
    EXPECT_GE(seen, lastSeen);
    lastSeen = seen;
    desk.TopLevelWindows();
    std::this_thread::yield();
  }
  driver.join();
  EXPECT_EQ(desk.Events().size(), 200u);
  EXPECT_EQ(desk.TickCount(), 200u);
  EXPECT_EQ(desk.CaptureCount(), 200);
}

}  // namespace
}  // namespace quillon
