#include "monitor/GameWindow.h"

#include <cmath>
#include <limits>

namespace quillon {

std::int32_t NormalisedCoordinate(std::int32_t pixel, std::int32_t size) {
  // A screen of one pixel (or a broken size report) has no scale: everything maps to 0.
  if (size < 2) return 0;
  const double scaled = 65535.0 / static_cast<double>(size - 1) * static_cast<double>(pixel);
  const double truncated = std::trunc(scaled);
  if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (truncated <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(truncated);
}

void SendAbsoluteMove(DesktopPort& port, std::int32_t x, std::int32_t y) {
  std::int32_t width = 0;
  std::int32_t height = 0;
  port.ScreenSize(width, height);
  port.MoveAbsolute(NormalisedCoordinate(x, width), NormalisedCoordinate(y, height));
}

void SendLeftClick(DesktopPort& port) {
  port.LeftDown();
  port.LeftUp();
}

namespace {

bool Inside(const PortRect& inner, const PortRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom && inner.width() > 0 && inner.height() > 0;
}

}  // namespace

PortRect GameWindow::Shifted(const PortRect& rect) const {
  PortRect shifted = rect;
  shifted.left += offsetX_;
  shifted.right += offsetX_;
  shifted.top += offsetY_;
  shifted.bottom += offsetY_;
  return shifted;
}

bool GameWindow::Capture(const PortRect* rect, DibImage& image) {
  std::scoped_lock guard(lock_);
  if (window_ == 0) return false;
  if (rect == nullptr) return CaptureClientRect(port_, window_, nullptr, image);
  const PortRect shifted = Shifted(*rect);
  if (frameHeld_ && Inside(shifted, frameRect_)) {
    return LoadFromPixels(
        image, frame_,
        PortRect{shifted.left - frameRect_.left, shifted.top - frameRect_.top,
                 shifted.right - frameRect_.left, shifted.bottom - frameRect_.top});
  }
  return CaptureClientRect(port_, window_, &shifted, image);
}

bool GameWindow::HoldFrame(const PortRect& rect) {
  std::scoped_lock guard(lock_);
  ReleaseFrame();
  if (window_ == 0 || rect.width() <= 0 || rect.height() <= 0) return false;
  const PortRect shifted = Shifted(rect);
  if (!port_.Capture(window_, shifted, frame_) || frame_.width != shifted.width() ||
      frame_.height != shifted.height() ||
      frame_.bgr.size() !=
          static_cast<std::size_t>(frame_.width) * 3 * static_cast<std::size_t>(frame_.height)) {
    frame_ = PixelRows{};
    return false;
  }
  frameRect_ = shifted;
  frameHeld_ = true;
  return true;
}

void GameWindow::ReleaseFrame() {
  std::scoped_lock guard(lock_);
  frameHeld_ = false;
}

void GameWindow::BringToFront() {
  std::scoped_lock guard(lock_);
  if (window_ != 0) port_.BringToFront(window_);
}

bool GameWindow::MatchReference(const ReferenceImage& reference) {
  std::scoped_lock guard(lock_);
  if (window_ == 0 || reference.image.empty()) return false;
  const PortRect rect = AreaOf(reference);
  DibImage sample;
  if (!Capture(&rect, sample)) return false;
  return MatchWhole(reference.image, sample);
}

bool GameWindow::IsNotForeground() {
  std::scoped_lock guard(lock_);
  if (window_ == 0) return false;
  const WindowId foreground = port_.ForegroundWindow();
  // The chain is finite on any sane desktop; the bound keeps a looping parent report from
  // hanging the monitor.
  WindowId current = window_;
  for (int depth = 0; current != 0 && depth < 256; ++depth) {
    if (current == foreground) return false;
    current = port_.Parent(current);
  }
  return true;
}

bool GameWindow::ClickAt(std::int32_t x, std::int32_t y) {
  std::scoped_lock guard(lock_);
  if (window_ == 0) return false;
  for (int i = 0; i < kFocusTries && IsNotForeground(); ++i) {
    port_.Sleep(1);
    BringToFront();
  }
  if (IsNotForeground()) return false;
  if (guard_ != nullptr) {
    frameHeld_ = false;  // a fresh look, never an earlier picture
    if (!MatchReference(*guard_)) {
      guardFailed_ = true;
      return false;
    }
  }
  PortPoint saved;
  if (!port_.CursorPos(saved)) return false;
  PortPoint target{x + offsetX_, y + offsetY_};
  if (!port_.ClientToScreen(window_, target)) return false;
  SendAbsoluteMove(port_, target.x, target.y);
  SendLeftClick(port_);
  SendAbsoluteMove(port_, saved.x, saved.y);
  return true;
}

void GameWindow::SetClickGuard(const ReferenceImage* guard) {
  std::scoped_lock lock(lock_);
  guard_ = guard;
  guardFailed_ = false;
}

bool GameWindow::TakeGuardFailure() {
  std::scoped_lock lock(lock_);
  const bool failed = guardFailed_;
  guardFailed_ = false;
  return failed;
}

void GameWindow::SetWindow(WindowId window) {
  std::scoped_lock guard(lock_);
  frameHeld_ = false;
  window_ = window;
}

void GameWindow::SetOffset(std::int32_t x, std::int32_t y) {
  std::scoped_lock guard(lock_);
  frameHeld_ = false;
  offsetX_ = x;
  offsetY_ = y;
}

WindowId GameWindow::window() {
  std::scoped_lock guard(lock_);
  return window_;
}

std::int32_t GameWindow::offsetX() {
  std::scoped_lock guard(lock_);
  return offsetX_;
}

std::int32_t GameWindow::offsetY() {
  std::scoped_lock guard(lock_);
  return offsetY_;
}

}  // namespace quillon
