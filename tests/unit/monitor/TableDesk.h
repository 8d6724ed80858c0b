// A fake desktop with a browser window whose child canvas shows the practice table's
// renderer, for recognition and tracking tests. What the canvas shows is set by the test and
// drawn afresh for every capture.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fake/FakeDesktop.h"
#include "sim/CanvasRenderer.h"
#include "sim/Card.h"
#include "sim/TableGame.h"

namespace quillon::testing {

inline table::Card C(const char* text) { return *table::ParseCard(text); }

inline table::TableView BettingView(std::int64_t tokens, int bet) {
  table::TableView view;
  view.phase = table::TablePhase::kBetting;
  view.tokens = tokens;
  view.bet = bet;
  return view;
}

inline table::TableView DealtView(std::array<table::Card, 5> cards, std::array<bool, 5> held,
                                  std::int64_t tokens, int bet) {
  table::TableView view;
  view.phase = table::TablePhase::kDealt;
  view.tokens = tokens;
  view.bet = bet;
  view.cardsShown = true;
  view.cards = cards;
  view.held = held;
  return view;
}

// Paints a rectangle of the canvas in one colour (to spoil a mark or a button).
inline void Paint(PixelRows& rows, PortRect rect, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
    for (std::int32_t x = rect.left; x < rect.right; ++x) {
      std::uint8_t* p = rows.bgr.data() + (static_cast<std::size_t>(y) * rows.width + x) * 3;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
}

class TableDesk {
 public:
  using Tweak = std::function<void(PixelRows&)>;

  TableDesk() {
    desk.SetScreenSize(1280, 1024);
    other = desk.CreateWindow(0, "Editor", "notes", 900, 600, 200, 200);
    browser = desk.CreateWindow(0, "Browser", "Lumo Games - Joker Poker", 100, 50, 700, 500);
    canvas = AddCanvas(browser, 20, 60);
    desk.SetForeground(browser);
    desk.SetCursor({640, 900});
  }

  // A canvas window that shows this desk's table.
  WindowId AddCanvas(WindowId parent, std::int32_t x, std::int32_t y,
                     const std::string& className = "SunAwtCanvas") {
    const WindowId window = desk.CreateWindow(parent, className, "", x, y, table::kCanvasWidth,
                                              table::kCanvasHeight);
    desk.SetPixelSource(window, [this](PixelRows& out) { Draw(out); });
    return window;
  }

  void Show(const table::TableView& view) {
    std::scoped_lock lock(mutex_);
    view_ = view;
    frameValid_ = false;
  }
  void SetShiftLeft(bool shift) {
    std::scoped_lock lock(mutex_);
    options_.shiftLeft = shift;
    frameValid_ = false;
  }
  // Applied to every frame after drawing.
  void SetTweak(Tweak tweak) {
    std::scoped_lock lock(mutex_);
    tweak_ = std::move(tweak);
    frameValid_ = false;
  }
  // The game moving on while the monitor reads it: the next `captures` captures still show
  // what is shown now, every later one `next`.
  void ShowAfterCaptures(int captures, const table::TableView& next) {
    std::scoped_lock lock(mutex_);
    capturesBeforeNext_ = captures;
    next_ = next;
  }
  // A canvas that shows nothing the monitor knows (the page before the applet has drawn).
  void SetBlank(bool blank) {
    std::scoped_lock lock(mutex_);
    blank_ = blank;
    frameValid_ = false;
  }

  void OpenLeaveDialog() {
    dialog = desk.CreateWindow(0, "SunAwtDialog", "Leave Game?", 300, 300, table::kDialogWidth,
                               table::kDialogHeight);
    desk.CreateWindow(dialog, "SunAwtPanel", "", 0, 0, table::kDialogWidth, table::kDialogHeight);
  }
  void CloseLeaveDialog() {
    desk.DestroyWindow(dialog);
    dialog = 0;
  }

  // Canvas point of each click recorded so far (move, press, release, move back).
  std::vector<PortPoint> ClickedCanvasPoints(WindowId window) {
    std::vector<PortPoint> points;
    PortPoint origin{0, 0};
    desk.ClientToScreen(window, origin);
    const auto events = desk.Events();
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
      if (events[i].kind == FakeDesktop::InputEvent::Move &&
          events[i + 1].kind == FakeDesktop::InputEvent::Down) {
        points.push_back({events[i].pixel.x - origin.x, events[i].pixel.y - origin.y});
      }
    }
    return points;
  }

  FakeDesktop desk;
  WindowId other = 0;
  WindowId browser = 0;
  WindowId canvas = 0;
  WindowId dialog = 0;

 private:
  // Renders once per change of what is shown; every capture copies that frame.
  void Draw(PixelRows& out) {
    std::scoped_lock lock(mutex_);
    if (capturesBeforeNext_ == 0) {
      view_ = next_;
      frameValid_ = false;
    }
    if (capturesBeforeNext_ >= 0) --capturesBeforeNext_;
    if (!frameValid_) {
      if (blank_) {
        frame_.width = table::kCanvasWidth;
        frame_.height = table::kCanvasHeight;
        frame_.bgr.assign(static_cast<std::size_t>(frame_.width) * frame_.height * 3, 0x40);
      } else {
        frame_ = table::RenderCanvas(view_, options_);
        if (tweak_) tweak_(frame_);
      }
      frameValid_ = true;
    }
    out = frame_;
  }

  std::mutex mutex_;
  table::TableView view_ = BettingView(1000, 0);
  table::TableView next_;
  int capturesBeforeNext_ = -1;
  table::RenderOptions options_;
  Tweak tweak_;
  bool blank_ = false;
  PixelRows frame_;
  bool frameValid_ = false;
};

}  // namespace quillon::testing
