// The tracked game canvas: its window, the horizontal offset at which the game draws, and
// the lock that serialises every capture, click and focus request aimed at it.
#pragma once

#include <cstdint>
#include <mutex>

#include "monitor/DibImage.h"
#include "platform/DesktopPort.h"

namespace quillon {

// One absolute pointer move to screen pixel (x, y), scaled to 0..65535 by 65535 / (size - 1).
void SendAbsoluteMove(DesktopPort& port, std::int32_t x, std::int32_t y);
// Left button press then release at the pointer's position.
void SendLeftClick(DesktopPort& port);
// The normalised coordinate that SendAbsoluteMove sends for pixel `pixel` of a screen
// `size` pixels wide (or high).
std::int32_t NormalisedCoordinate(std::int32_t pixel, std::int32_t size);

class GameWindow {
 public:
  // How many times a click tries to bring the window forward before giving up.
  static constexpr int kFocusTries = 10;

  explicit GameWindow(DesktopPort& port) : port_(port) {}
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Captures `rect` (canvas coordinates, shifted here by the offset), or the whole client
  // area when rect is null. False when no window is known or the capture fails.
  bool Capture(const PortRect* rect, DibImage& image);
  // Takes one capture of `rect` (canvas coordinates); until ReleaseFrame, every capture that
  // lies inside it is cut from that picture instead of going to the desktop, so that a group
  // of reads of one screen costs one round trip. False, with nothing held, when that capture
  // fails: the reads then go to the desktop one by one.
  bool HoldFrame(const PortRect& rect);
  void ReleaseFrame();
  // Holds a frame for the life of a scope.
  class ScopedFrame {
   public:
    ScopedFrame(GameWindow& window, const PortRect& rect) : window_(window) {
      window_.HoldFrame(rect);
    }
    ~ScopedFrame() { window_.ReleaseFrame(); }
    ScopedFrame(const ScopedFrame&) = delete;
    ScopedFrame& operator=(const ScopedFrame&) = delete;

   private:
    GameWindow& window_;
  };

  // Raises the window and makes it the foreground window; nothing when none is known.
  void BringToFront();
  // Captures the reference's rectangle and compares it whole.
  bool MatchReference(const ReferenceImage& reference);
  // True when a window is known and neither it nor any window on its parent chain is the
  // foreground window.
  bool IsNotForeground();
  // A left click at canvas point (x, y); the pointer is put back where it was. False, with
  // nothing sent, when no window is known, it cannot be brought forward, the guard (below)
  // is not where it must be, or the pointer or the point cannot be placed.
  bool ClickAt(std::int32_t x, std::int32_t y);
  // A reference checked right before every click (null: none); while it does not match,
  // clicks are dropped with no pointer motion and TakeGuardFailure says so. The reference must
  // outlive its use here.
  void SetClickGuard(const ReferenceImage* guard);
  // Whether a click was dropped for the guard since the last call.
  bool TakeGuardFailure();

  void SetWindow(WindowId window);
  void SetOffset(std::int32_t x, std::int32_t y);
  WindowId window();
  std::int32_t offsetX();
  std::int32_t offsetY();

 private:
  PortRect Shifted(const PortRect& rect) const;

  DesktopPort& port_;
  std::recursive_mutex lock_;
  WindowId window_ = 0;
  std::int32_t offsetX_ = 0;
  std::int32_t offsetY_ = 0;
  const ReferenceImage* guard_ = nullptr;
  bool guardFailed_ = false;
  bool frameHeld_ = false;
  PortRect frameRect_;  // desktop capture coordinates (offset applied)
  PixelRows frame_;
};

}  // namespace quillon
