// The practice table's game on a fake desktop: the canvas shows the game as it stands, and
// every left-button press on it is played as the table would (BET ONE, DEAL/DRAW, a card).
// Clicks are taken when the clicker sleeps, as the monitor does after each command.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/fake/FakeDesktop.h"
#include "sim/TableSession.h"

namespace quillon::testing {

class PlayableTable {
 public:
  explicit PlayableTable(table::TableOptions options = {}) : session_(ProgramOptions(options)) {
    desk.SetScreenSize(1280, 1024);
    browser = desk.CreateWindow(0, "Browser", "Other Games - Joker Poker", 40, 30, 700, 500);
    canvas = desk.CreateWindow(browser, "SunAwtCanvas", "", 20, 60, table::kCanvasWidth,
                               table::kCanvasHeight);
    desk.SetPixelSource(canvas, [this](PixelRows& out) { Draw(out); });
    desk.SetForeground(browser);
    desk.SetCursor({640, 900});
    desk.SetSleepHook([this](std::uint32_t) { TakeClicks(); });
  }

  // Called after every click the table has played, with the number of hands dealt so far.
  void OnClick(std::function<void(int dealt)> hook) { onClick_ = std::move(hook); }
  // While frozen the canvas ignores clicks (a game that hangs).
  void Freeze(bool frozen) { frozen_ = frozen; }

  const table::TableView& View() const { return session_.game().View(); }
  int Dealt() const { return dealt_; }

  FakeDesktop desk;
  WindowId browser = 0;
  WindowId canvas = 0;

 private:
  static table::TableProgramOptions ProgramOptions(table::TableOptions game) {
    table::TableProgramOptions options;
    options.game = std::move(game);
    return options;
  }

  void Draw(PixelRows& out) {
    std::scoped_lock lock(mutex_);
    if (drawn_ != version_) {
      frame_ = session_.CanvasPixels();
      drawn_ = version_;
    }
    out = frame_;
  }

  void TakeClicks() {
    const auto events = desk.Events();
    for (; seen_ < events.size(); ++seen_) {
      if (events[seen_].kind != FakeDesktop::InputEvent::Down || frozen_) continue;
      if (!desk.Exists(canvas)) continue;
      PortPoint origin{0, 0};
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
  PixelRows frame_;
  int version_ = 0;
  int drawn_ = -1;
  std::size_t seen_ = 0;
  int dealt_ = 0;
  bool frozen_ = false;
  std::function<void(int)> onClick_;
};

}  // namespace quillon::testing
