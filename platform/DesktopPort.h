// The desktop port: the one seam between Quillon and the window system. One operation per
// thing the monitor needs of the desktop, no more. Implementations: platform/x11 (real)
// and platform/fake (in-memory, for tests). Nothing here throws; failures are return values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// A window id; 0 is "no window".
using WindowId = std::uint32_t;

struct PortRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;  // exclusive
  std::int32_t bottom = 0; // exclusive
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  bool operator==(const PortRect&) const = default;
};

struct PortPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PortPoint&) const = default;
};

// Pixels captured from a window: rows top to bottom, three bytes per pixel in the order
// blue, green, red, no row padding.
struct PixelRows {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> bgr;  // width * height * 3 bytes
};

class DesktopPort {
 public:
  virtual ~DesktopPort() = default;

  // --- windows ---
  // Applications' top-level windows in enumeration order.
  virtual std::vector<WindowId> TopLevelWindows() = 0;
  // Every descendant of `window`, depth first (children before grandchildren of the next child).
  virtual std::vector<WindowId> Descendants(WindowId window) = 0;
  // The class part of WM_CLASS; false when it cannot be read.
  virtual bool ClassName(WindowId window, std::string& out) = 0;
  // UTF-8 title; empty when none or unreadable.
  virtual std::string Title(WindowId window) = 0;
  // Parent window below the top level; 0 for a top-level window or on failure.
  virtual WindowId Parent(WindowId window) = 0;
  // First child window, 0 when none.
  virtual WindowId FirstChild(WindowId window) = 0;
  virtual bool Exists(WindowId window) = 0;
  // First top-level window with exactly this class and title, 0 when none.
  virtual WindowId FindTopLevel(const std::string& className, const std::string& title) = 0;

  // --- focus ---
  virtual WindowId ForegroundWindow() = 0;
  // Raise the window (or its top-level frame) and make it the foreground window.
  virtual void BringToFront(WindowId window) = 0;

  // --- pixels ---
  // Client rectangle: (0, 0, width, height).
  virtual bool ClientRect(WindowId window, PortRect& out) = 0;
  // Copies `rect` (client coordinates) of the window's client area.
  virtual bool Capture(WindowId window, const PortRect& rect, PixelRows& out) = 0;
  virtual bool ClientToScreen(WindowId window, PortPoint& point) = 0;
  // Each window's client area in screen coordinates, nothing for a window whose area cannot
  // be read (gone). Asked for many windows at once; this default asks ClientRect and
  // ClientToScreen window by window.
  virtual std::vector<std::optional<PortRect>> ClientAreasOnScreen(
      const std::vector<WindowId>& windows) {
    std::vector<std::optional<PortRect>> areas(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
      PortRect client;
      PortPoint corner;
      if (!ClientRect(windows[i], client) || !ClientToScreen(windows[i], corner)) continue;
      areas[i] = PortRect{corner.x, corner.y, corner.x + client.width(),
                          corner.y + client.height()};
    }
    return areas;
  }
  // The part of a top-level window's client area that lies on the screen, as the screen
  // shows it there (a window above it covers it); `part` gets that part in client
  // coordinates. False when the window is gone or none of it is on the screen. This default
  // clips the client rectangle to the screen and captures that through Capture.
  virtual bool CaptureOnScreen(WindowId window, PortRect& part, PixelRows& out) {
    PortRect client;
    PortPoint origin;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!ClientRect(window, client) || !ClientToScreen(window, origin)) return false;
    ScreenSize(width, height);
    PortRect clipped;
    clipped.left = origin.x < 0 ? -origin.x : 0;
    clipped.top = origin.y < 0 ? -origin.y : 0;
    clipped.right = client.right < width - origin.x ? client.right : width - origin.x;
    clipped.bottom = client.bottom < height - origin.y ? client.bottom : height - origin.y;
    if (clipped.width() <= 0 || clipped.height() <= 0) return false;
    if (!Capture(window, clipped, out)) return false;
    part = clipped;
    return true;
  }
  // Whether the window's content may have changed since the last call for that window: true
  // on the first call, and always true where the window system cannot tell cheaply (this
  // default).
  virtual bool ContentChanged(WindowId /*window*/) { return true; }

  // --- input ---
  virtual void ScreenSize(std::int32_t& width, std::int32_t& height) = 0;
  virtual bool CursorPos(PortPoint& out) = 0;
  // One absolute pointer move in normalised coordinates 0..65535 on both axes.
  virtual void MoveAbsolute(std::int32_t nx, std::int32_t ny) = 0;
  virtual void LeftDown() = 0;
  virtual void LeftUp() = 0;

  // --- time ---
  // Milliseconds since some fixed point, wrapping at 2^32.
  virtual std::uint32_t TickCount() = 0;
  virtual void Sleep(std::uint32_t ms) = 0;

  // --- connection ---
  // True once the connection to the window system is broken for good (an X server that went
  // away): every call fails from then on, so a program should end rather than carry on blind.
  virtual bool ConnectionLost() { return false; }
  // Once ConnectionLost is true: what ended the connection, in words for the user; empty
  // when the backend cannot tell more than that it is lost.
  virtual std::string ConnectionLostReason() { return {}; }
};

}  // namespace quillon
