// The practice table's game on a fake desktop: the canvas shows the game as it stands, and
// every left-button press on it is played as the table would (BET ONE, DEAL/DRAW, a card).
// Clicks are taken when the clicker sleeps, as the monitor does after each command.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/fake/FakeDesktop.h"
#include "sim/CanvasRenderer.h"
#include "sim/TableGame.h"

namespace quillon::testing {

class PlayableTable {
 public:
  explicit PlayableTable(table::TableOptions options = {}) : game_(std::move(options)) {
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

  const table::TableView& View() const { return game_.View(); }
  int Dealt() const { return dealt_; }

  FakeDesktop desk;
  WindowId browser = 0;
  WindowId canvas = 0;

 private:
  void Draw(PixelRows& out) {
    std::scoped_lock lock(mutex_);
    if (drawn_ != version_) {
      frame_ = table::RenderCanvas(game_.View());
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
      using table::CanvasTarget;
      const CanvasTarget target = table::HitTestCanvas(at.x, at.y);
      {
        std::scoped_lock lock(mutex_);
        const bool dealing = game_.View().phase == table::TablePhase::kBetting;
        bool changed = false;
        switch (target) {
          case CanvasTarget::kBetOne:
            changed = game_.BetOne();
            break;
          case CanvasTarget::kBetMax:
            changed = game_.BetMax();
            break;
          case CanvasTarget::kDeal:
            changed = dealing ? game_.Deal() : game_.Draw();
            if (changed && dealing) ++dealt_;
            break;
          case CanvasTarget::kNone:
            break;
          default:
            changed =
                game_.ToggleHold(static_cast<int>(target) - static_cast<int>(CanvasTarget::kCard0));
        }
        if (changed) ++version_;
      }
      if (onClick_) onClick_(dealt_);
    }
  }

  std::mutex mutex_;
  table::TableGame game_;
  PixelRows frame_;
  int version_ = 0;
  int drawn_ = -1;
  std::size_t seen_ = 0;
  int dealt_ = 0;
  bool frozen_ = false;
  std::function<void(int)> onClick_;
};

}  // namespace quillon::testing
