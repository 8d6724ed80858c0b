// Finding the game by the logo's picture in a top-level window with no window of the applet's
// class (a browser page drawing the game into its own window), and following it there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "monitor/CanvasLayout.h"
#include "monitor/GameMonitor.h"
#include "monitor/PictureSearch.h"
#include "tests/unit/monitor/TableDesk.h"

namespace quillon {
namespace {

using testing::BettingView;
using testing::TableDesk;

// A browser-like window whose page shows the table's canvas at an origin the test moves (or
// not at all), on a page background of its own.
class Page {
 public:
  Page(FakeDesktop& desk, const char* title, std::int32_t x, std::int32_t y, std::int32_t width,
       std::int32_t height)
      : desk_(desk), width_(width), height_(height) {
    window = desk.CreateWindow(0, "Chromium-browser", title, x, y, width, height);
    desk.SetPixelSource(window, [this](PixelRows& out) { Draw(out); });
  }

  // Where the canvas is drawn in the page; nothing for a page without the game.
  void Place(std::optional<PortPoint> origin, bool shiftLeft = false) {
    {
      std::scoped_lock lock(mutex_);
      origin_ = origin;
      shiftLeft_ = shiftLeft;
    }
    desk_.MarkContentChanged(window);
  }

  void Resize(std::int32_t width, std::int32_t height) {
    {
      std::scoped_lock lock(mutex_);
      width_ = width;
      height_ = height;
    }
    desk_.ResizeWindow(window, width, height);
  }

  WindowId window = 0;

 private:
  void Draw(PixelRows& out) {
    std::scoped_lock lock(mutex_);
    out.width = width_;
    out.height = height_;
    out.bgr.assign(static_cast<std::size_t>(width_) * height_ * 3, 0xF0);
    if (!origin_) return;
    table::RenderOptions options;
    options.shiftLeft = shiftLeft_;
    const PixelRows canvas = table::RenderCanvas(BettingView(1000, 0), options);
    for (std::int32_t y = 0; y < canvas.height; ++y) {
      for (std::int32_t x = 0; x < canvas.width; ++x) {
        const std::int32_t px = origin_->x + x;
        const std::int32_t py = origin_->y + y;
        if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
        for (int k = 0; k < 3; ++k) {
          out.bgr[(static_cast<std::size_t>(py) * width_ + px) * 3 + k] =
              canvas.bgr[(static_cast<std::size_t>(y) * canvas.width + x) * 3 + k];
        }
      }
    }
  }

  FakeDesktop& desk_;
  std::int32_t width_, height_;
  std::mutex mutex_;
  std::optional<PortPoint> origin_;
  bool shiftLeft_ = false;
};

// A desktop with no game window of the applet's class: just the page and a small window.
struct PictureDesk {
  PictureDesk() {
    desk.SetScreenSize(1280, 1024);
    desk.CreateWindow(0, "Editor", "notes", 900, 600, 200, 200);
    desk.SetCursor({640, 900});
  }
  FakeDesktop desk;
};

// Canvas points of the clicks recorded, for a canvas at `origin` in `window`.
std::vector<PortPoint> ClickedCanvasPoints(FakeDesktop& desk, WindowId window, PortPoint origin) {
  PortPoint corner{0, 0};
  desk.ClientToScreen(window, corner);
  std::vector<PortPoint> points;
  const auto events = desk.Events();
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    if (events[i].kind == FakeDesktop::InputEvent::Move &&
        events[i + 1].kind == FakeDesktop::InputEvent::Down) {
      points.push_back({events[i].pixel.x - corner.x - origin.x,
                        events[i].pixel.y - corner.y - origin.y});
    }
  }
  return points;
}

TEST(PictureFinder, AnchorsOnTheLogosMostVariedRowAndFindsItsFirstPlace) {
  DibImage logo;
  ASSERT_TRUE(LoadFromResource(logo, layout::kLogoId));
  const PictureFinder finder(logo);
  ASSERT_FALSE(finder.empty());
  PixelRows logoRows;
  ASSERT_TRUE(ToPixelRows(logo, logoRows));
  // No row of the logo has more colours than the anchor.
  const auto colours = [&](std::int32_t y) {
    std::vector<std::uint32_t> seen;
    for (std::int32_t x = 0; x < logoRows.width; ++x) {
      const std::uint8_t* p = &logoRows.bgr[(static_cast<std::size_t>(y) * logoRows.width + x) * 3];
      const std::uint32_t c = p[0] | (p[1] << 8) | (p[2] << 16);
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
    return seen.size();
  };
  for (std::int32_t y = 0; y < logoRows.height; ++y) EXPECT_LE(colours(y), colours(finder.anchorRow()));

  const auto paste = [&](PixelRows& into, PortPoint at) {
    for (std::int32_t y = 0; y < logoRows.height; ++y) {
      std::memcpy(&into.bgr[(static_cast<std::size_t>(at.y + y) * into.width + at.x) * 3],
                  &logoRows.bgr[static_cast<std::size_t>(y) * logoRows.width * 3],
                  static_cast<std::size_t>(logoRows.width) * 3);
    }
  };
  PixelRows page;
  page.width = 300;
  page.height = 200;
  page.bgr.assign(300 * 200 * 3, 0x33);
  PortPoint at;
  EXPECT_FALSE(finder.Find(page, at));
  // Only the anchor row, byte-shifted so that it straddles pixels, then whole: the whole one.
  std::memcpy(&page.bgr[(10 * 300 + 5) * 3 + 1],
              &logoRows.bgr[static_cast<std::size_t>(finder.anchorRow()) * logoRows.width * 3],
              static_cast<std::size_t>(logoRows.width) * 3);
  paste(page, {269, 169});  // the bottom-right corner
  paste(page, {100, 120});
  ASSERT_TRUE(finder.Find(page, at));
  EXPECT_EQ(at, (PortPoint{100, 120}));
  // Malformed rows find nothing.
  page.bgr.pop_back();
  EXPECT_FALSE(finder.Find(page, at));
}

TEST(MonitorPicture, FindsTheGameInAPageAtAnyOriginAndClicksThere) {
  const struct Case {
    const char* name;
    PortPoint origin;
    bool shiftLeft;
  } cases[] = {
      {"top-left corner", {0, 0}, false},
      {"below page content", {37, 91}, false},
      {"bottom-right corner", {900 - 540, 700 - 350}, false},
      {"shifted canvas", {120, 80}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureDesk d;
    Page page(d.desk, "Joker Poker - Chromium", 100, 50, 900, 700);
    page.Place(c.origin, c.shiftLeft);
    d.desk.SetForeground(page.window);
    CGameMonitor monitor(d.desk);
    monitor.Poll();
    ASSERT_EQ(monitor.state(), AwaitingBet);
    // The shifted canvas is just another origin.
    const PortPoint origin{c.origin.x + (c.shiftLeft ? layout::kShiftedCanvasOffset : 0),
                           c.origin.y};
    const GameLocation where = monitor.location();
    EXPECT_EQ(where.how, GameLocation::kByPicture);
    EXPECT_EQ(where.window, page.window);
    EXPECT_EQ(where.title, "Joker Poker - Chromium");
    EXPECT_EQ(where.className, "Chromium-browser");
    EXPECT_EQ(where.origin, origin);
    EXPECT_EQ(monitor.tokens(), 1000);
    monitor.QueueCommand(ClickBetOne, 0);
    monitor.QueueCommand(ClickCard, 3);
    monitor.ExecuteCommands();
    const auto points = ClickedCanvasPoints(d.desk, page.window, origin);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(table::HitTestCanvas(points[0].x, points[0].y), table::CanvasTarget::kBetOne);
    EXPECT_EQ(table::HitTestCanvas(points[1].x, points[1].y), table::CanvasTarget::kCard3);
  }
}

TEST(MonitorPicture, TheSearchByClassStaysFirst) {
  TableDesk d;
  Page page(d.desk, "Joker Poker - Chromium", 0, 0, 900, 700);
  page.Place(PortPoint{10, 10});
  CGameMonitor monitor(d.desk);
  monitor.Poll();
  EXPECT_EQ(monitor.gameWindow().window(), d.canvas);
  EXPECT_EQ(monitor.location().how, GameLocation::kByClass);
  EXPECT_EQ(monitor.location().title, "Lumo Games - Joker Poker");
}

TEST(MonitorPicture, ClickDroppedWithoutAnyPointerMotionWhenTheLogoMovedSinceThePoll) {
  PictureDesk d;
  Page page(d.desk, "Joker Poker - Chromium", 100, 50, 900, 700);
  page.Place(PortPoint{40, 60});
  d.desk.SetForeground(page.window);
  CGameMonitor monitor(d.desk);
  monitor.Poll();
  ASSERT_EQ(monitor.state(), AwaitingBet);
  // The page scrolls between the poll and the click.
  page.Place(PortPoint{40, 10});
  d.desk.ClearEvents();
  monitor.QueueCommand(ClickBetOne, 0);
  monitor.QueueCommand(ClickBetMax, 0);
  monitor.ExecuteCommands();
  EXPECT_TRUE(d.desk.Events().empty());
  EXPECT_EQ(monitor.state(), NoGame);
  EXPECT_EQ(monitor.location().how, GameLocation::kNone);
  EXPECT_EQ(monitor.gameWindow().window(), 0u);
  // Found again at its new place on the next poll, without waiting out the search interval.
  monitor.Poll();
  EXPECT_EQ(monitor.state(), AwaitingBet);
  EXPECT_EQ(monitor.location().origin, (PortPoint{40, 10}));
  monitor.QueueCommand(ClickBetMax, 0);
  monitor.ExecuteCommands();
  const auto points = ClickedCanvasPoints(d.desk, page.window, {40, 10});
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(table::HitTestCanvas(points[0].x, points[0].y), table::CanvasTarget::kBetMax);
}

TEST(MonitorPicture, LostWhenTheLogoLeavesItsPlaceAndFoundAgainWithinASecond) {
  PictureDesk d;
  Page page(d.desk, "Joker Poker - Chromium", 100, 50, 900, 700);
  page.Place(PortPoint{40, 60});
  CGameMonitor monitor(d.desk);
  monitor.Poll();
  ASSERT_EQ(monitor.state(), AwaitingBet);
  // Scrolled out of the window for a while, then back at another place.
  page.Place(std::nullopt);
  monitor.Poll();
  EXPECT_EQ(monitor.state(), NoGame);
  for (int i = 0; i < 5; ++i) {
    d.desk.Advance(100);
    monitor.Poll();
  }
  EXPECT_EQ(monitor.state(), NoGame);
  page.Place(PortPoint{200, 300});
  const std::uint32_t back = d.desk.TickCount();
  while (monitor.state() != AwaitingBet && d.desk.TickCount() - back <= 1000) {
    d.desk.Advance(100);
    monitor.Poll();
  }
  EXPECT_EQ(monitor.state(), AwaitingBet);
  EXPECT_EQ(monitor.location().origin, (PortPoint{200, 300}));
}

TEST(MonitorPicture, AWindowIsSearchedAtMostOnceASecondAndNotAgainWhileUnchanged) {
  PictureDesk d;
  Page page(d.desk, "A page", 100, 50, 900, 700);
  const WindowId small = d.desk.CreateWindow(0, "Chromium-browser", "small", 0, 0, 539, 900);
  d.desk.SetPixels(small, PixelRows{539, 900, std::vector<std::uint8_t>(539 * 900 * 3, 0x10)});
  CGameMonitor monitor(d.desk);
  const auto capturesDuring = [&](int polls) {
    const int before = d.desk.CaptureCount();
    for (int i = 0; i < polls; ++i) {
      monitor.Poll();
      d.desk.Advance(100);
    }
    return d.desk.CaptureCount() - before;
  };
  EXPECT_EQ(capturesDuring(1), 1);   // the page; the small window never
  EXPECT_EQ(capturesDuring(9), 0);   // not again within the second
  EXPECT_EQ(capturesDuring(30), 0);  // nor while it does not change
  d.desk.MarkContentChanged(page.window);
  EXPECT_EQ(capturesDuring(10), 1);
  d.desk.MoveWindow(page.window, 110, 50);
  EXPECT_EQ(capturesDuring(10), 1);
  EXPECT_EQ(monitor.state(), Stopped);  // never found: nothing notified
}

// Without the game a poll asks for the list of windows once, for both searches, and a
// window's size and place only when the window is due to be looked at again.
TEST(MonitorPicture, APollWithoutTheGameListsTheWindowsOnceAndAsksAWindowsSizeOnceASecond) {
  PictureDesk d;  // with a window too small for the canvas
  Page page(d.desk, "A page", 100, 50, 900, 700);
  CGameMonitor monitor(d.desk);
  const int listsBefore = d.desk.TopLevelListCount();
  const int rectsBefore = d.desk.ClientRectCount();
  for (int i = 0; i < 30; ++i) {  // three seconds
    monitor.Poll();
    d.desk.Advance(100);
  }
  EXPECT_EQ(d.desk.TopLevelListCount() - listsBefore, 30);
  // Two windows, once a second each; and once more by the one capture of the page.
  EXPECT_EQ(d.desk.ClientRectCount() - rectsBefore, 2 * 3 + 1);
  EXPECT_EQ(d.desk.CaptureCount(), 1);  // the page, once: it has not changed since
  EXPECT_EQ(monitor.state(), Stopped);
}

TEST(MonitorPicture, AWindowTooSmallForTheCanvasThatGrowsIsSearchedWithinASecond) {
  PictureDesk d;
  Page page(d.desk, "Joker Poker - Chromium", 100, 50, 500, 300);
  page.Place(PortPoint{20, 30});  // drawn, but mostly outside the small window
  CGameMonitor monitor(d.desk);
  for (int i = 0; i < 7; ++i) {
    monitor.Poll();
    d.desk.Advance(100);
  }
  ASSERT_EQ(monitor.state(), Stopped);
  EXPECT_EQ(d.desk.CaptureCount(), 0);
  page.Resize(900, 700);
  const std::uint32_t grown = d.desk.TickCount();
  while (monitor.state() != AwaitingBet && d.desk.TickCount() - grown <= 1000) {
    monitor.Poll();
    d.desk.Advance(100);
  }
  EXPECT_EQ(monitor.state(), AwaitingBet);
  EXPECT_EQ(monitor.location().origin, (PortPoint{20, 30}));
}

TEST(MonitorPicture, AWindowPartlyOffScreenIsSearchedInItsVisiblePart) {
  const struct Case {
    const char* name;
    PortPoint origin;  // in the page at (-200, 600), 900 x 700 on a 1280 x 1024 screen
    bool found;
  } cases[] = {
      {"canvas on screen", {250, 20}, true},
      {"logo off the left edge", {150, 20}, false},
      {"logo off the bottom edge", {250, 390}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureDesk d;
    Page page(d.desk, "Joker Poker - Chromium", -200, 600, 900, 700);
    page.Place(c.origin);
    CGameMonitor monitor(d.desk);
    monitor.Poll();
    EXPECT_EQ(monitor.state(), c.found ? AwaitingBet : Stopped);
    if (c.found) {
      EXPECT_EQ(monitor.location().origin, c.origin);
    }
  }
}

TEST(MonitorPicture, OfTwoWindowsShowingTheGameTheFirstFoundIsKeptUntilLost) {
  PictureDesk d;
  Page first(d.desk, "first", 0, 0, 900, 700);
  Page second(d.desk, "second", 300, 300, 900, 700);
  first.Place(PortPoint{10, 10});
  second.Place(PortPoint{100, 100});
  CGameMonitor monitor(d.desk);
  for (int i = 0; i < 15; ++i) {
    monitor.Poll();
    d.desk.Advance(100);
    ASSERT_EQ(monitor.location().window, first.window) << "poll " << i;
  }
  first.Place(std::nullopt);
  monitor.Poll();
  EXPECT_EQ(monitor.state(), NoGame);
  monitor.Poll();
  EXPECT_EQ(monitor.location().window, second.window);
  EXPECT_EQ(monitor.location().origin, (PortPoint{100, 100}));
  // The first showing the game again changes nothing.
  first.Place(PortPoint{10, 10});
  for (int i = 0; i < 15; ++i) {
    d.desk.Advance(100);
    monitor.Poll();
    ASSERT_EQ(monitor.location().window, second.window) << "poll " << i;
  }
}

}  // namespace
}  // namespace quillon
