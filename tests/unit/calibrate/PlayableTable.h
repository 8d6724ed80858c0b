// The practice table's game on a fake desktop: the canvas shows the game as it stands, and
// every left-button press on it is played as the table would (BET ONE, DEAL/DRAW, a card).
// Clicks are taken when the clicker sleeps, as the monitor does after each command.
#pragma once

#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include "platform/fake/FakeDesktop.h"
#include "sim/TableSession.h"

namespace quillon::testing {

class PlayableTable {
 public:
  // The game as an applet: a child window of the applet's class in a browser window.
  explicit PlayableTable(table::TableOptions options = {}) : PlayableTable(options, false, {}) {}
  // The game drawn into the browser window's own client area at `origin`, as a page's canvas,
  // with no window of the applet's class.
  static PlayableTable InPage(PortPoint origin, table::TableOptions options = {}) {
    return PlayableTable(options, true, origin);
  }
  PlayableTable(PlayableTable&&) = delete;

  // The canvas's rectangle on the screen.
  PortRect CanvasOnScreen() {
    PortPoint at = canvasAt_;
    desk.ClientToScreen(canvas, at);
    return {at.x, at.y, at.x + table::kCanvasWidth, at.y + table::kCanvasHeight};
  }

  // Called after every click the table has played, with the number of hands dealt so far.
  void OnClick(std::function<void(int dealt)> hook) { onClick_ = std::move(hook); }
  // While frozen the canvas ignores clicks (a game that hangs).
  void Freeze(bool frozen) { frozen_ = frozen; }
  // Moves the game inside the page (a page that scrolled).
  void MoveInPage(PortPoint origin) {
    {
      std::scoped_lock lock(mutex_);
      canvasAt_ = origin;
      ++version_;
    }
    desk.MarkContentChanged(canvas);
  }

  const table::TableView& View() const { return session_.game().View(); }
  int Dealt() const { return dealt_; }

  FakeDesktop desk;
  WindowId browser = 0;
  WindowId canvas = 0;  // the window that shows the game: the applet's, or the browser

 private:
  PlayableTable(table::TableOptions options, bool inPage, PortPoint origin)
      : session_(ProgramOptions(options)), inPage_(inPage), canvasAt_(origin) {
    desk.SetScreenSize(1280, 1024);
    browser = desk.CreateWindow(0, "Browser", "Other Games - Joker Poker", 40, 30, 700, 500);
    canvas = inPage ? browser
                    : desk.CreateWindow(browser, "SunAwtCanvas", "", 20, 60, table::kCanvasWidth,
                                        table::kCanvasHeight);
    desk.SetPixelSource(canvas, [this](PixelRows& out) { Draw(out); });
    desk.SetForeground(browser);
    desk.SetCursor({640, 900});
    desk.SetSleepHook([this](std::uint32_t) { TakeClicks(); });
  }

  static table::TableProgramOptions ProgramOptions(table::TableOptions game) {
    table::TableProgramOptions options;
    options.game = std::move(game);
    return options;
  }

  void Draw(PixelRows& out) {
    std::scoped_lock lock(mutex_);
    if (drawn_ != version_) {
      frame_ = session_.CanvasPixels();
      if (inPage_) {
        // A page of one colour with the canvas at its place.
        PixelRows page{700, 500, std::vector<std::uint8_t>(700 * 500 * 3, 0)};
        for (std::size_t i = 0; i < page.bgr.size(); i += 3) {
          page.bgr[i] = 200;
          page.bgr[i + 1] = 190;
          page.bgr[i + 2] = 180;
        }
        for (int y = 0; y < frame_.height; ++y) {
          std::memcpy(&page.bgr[(static_cast<std::size_t>(y + canvasAt_.y) * 700 + canvasAt_.x) * 3],
                      &frame_.bgr[static_cast<std::size_t>(y) * frame_.width * 3],
                      static_cast<std::size_t>(frame_.width) * 3);
        }
        frame_ = std::move(page);
      }
      drawn_ = version_;
    }
    out = frame_;
  }

  void TakeClicks() {
    const auto events = desk.Events();
    for (; seen_ < events.size(); ++seen_) {
      if (events[seen_].kind != FakeDesktop::InputEvent::Down || frozen_) continue;
      if (!desk.Exists(canvas)) continue;
      PortPoint origin = canvasAt_;
      desk.ClientToScreen(canvas, origin);
      const PortPoint at{events[seen_].pixel.x - origin.x, events[seen_].pixel.y - origin.y};
      {
        std::scoped_lock lock(mutex_);
        const auto phase = [this] { return session_.game().View().phase; };
        const bool dealing = phase() == table::TablePhase::kBetting;
        session_.CanvasPress(at.x, at.y);
        const bool changed = session_.CanvasRelease(at.x, at.y).redrawCanvas;
        if (dealing && phase() == table::TablePhase::kDealt) ++dealt_;
        if (changed) ++version_;
      }
      if (onClick_) onClick_(dealt_);
    }
  }

  std::mutex mutex_;
  table::TableSession session_;  // the table program's own click rules
  bool inPage_ = false;
  PortPoint canvasAt_;  // the canvas's origin in the window that shows it
  PixelRows frame_;
  int version_ = 0;
  int drawn_ = -1;
  std::size_t seen_ = 0;
  int dealt_ = 0;
  bool frozen_ = false;
  std::function<void(int)> onClick_;
};

}  // namespace quillon::testing
