// The desktop port on a real X server, through xcb and the XTEST extension (MIT-SHM and
// DAMAGE too where the server has them).
//
// Each instance owns its own connection, so the monitor thread can use one while Qt keeps
// its own. Every request checks its reply or error: a window that vanishes between two
// requests makes the operation fail (false, 0 or empty), it never aborts or prints.
//
// Window model: the "top-level windows" are the applications' windows, that is the client
// windows (those carrying WM_STATE) inside a reparenting window manager's frames, or the
// root's children when no window manager runs. Windows are listed topmost first, as the
// stacking order has them. The foreground window is _NET_ACTIVE_WINDOW, or else the top-level
// window holding the input focus.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/DesktopPort.h"

struct xcb_connection_t;

namespace quillon {

class X11Desktop : public DesktopPort {
 public:
  // Connects to `display` (":1"; empty means $DISPLAY). Null, with the reason in `error`,
  // when the server cannot be reached or lacks what the port needs.
  static std::unique_ptr<X11Desktop> Create(const std::string& display, std::string& error);
  ~X11Desktop() override;
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  std::vector<WindowId> TopLevelWindows() override;
  std::vector<WindowId> Descendants(WindowId window) override;
  bool ClassName(WindowId window, std::string& out) override;
  std::string Title(WindowId window) override;
  WindowId Parent(WindowId window) override;
  WindowId FirstChild(WindowId window) override;
  bool Exists(WindowId window) override;
  WindowId FindTopLevel(const std::string& className, const std::string& title) override;
  WindowId ForegroundWindow() override;
  void BringToFront(WindowId window) override;
  bool ClientRect(WindowId window, PortRect& out) override;
  bool Capture(WindowId window, const PortRect& rect, PixelRows& out) override;
  bool ClientToScreen(WindowId window, PortPoint& point) override;
  // All in one round trip.
  std::vector<std::optional<PortRect>> ClientAreasOnScreen(
      const std::vector<WindowId>& windows) override;
  // Read from the root window, through MIT-SHM when the server offers it and can attach our
  // memory (not on a remote display; QUILLON_NO_SHM in the environment turns it off), else
  // through GetImage.
  bool CaptureOnScreen(WindowId window, PortRect& part, PixelRows& out) override;
  // Whether the last CaptureOnScreen that succeeded went through MIT-SHM.
  bool LastCaptureShared();
  // Through a DAMAGE object on the window, created on the first call (which says true); true
  // always when the server lacks DAMAGE, and for a window with child windows (its damage
  // would not show their drawing).
  bool ContentChanged(WindowId window) override;
  void ScreenSize(std::int32_t& width, std::int32_t& height) override;
  bool CursorPos(PortPoint& out) override;
  void MoveAbsolute(std::int32_t nx, std::int32_t ny) override;
  void LeftDown() override;
  void LeftUp() override;
  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t ms) override;

  bool ConnectionLost() override;

 private:
  struct Impl;
  explicit X11Desktop(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::recursive_mutex mutex_;  // keeps each operation's requests together
};

// The port for the program: the X11 desktop of $DISPLAY, or null with the reason in `error`.
std::unique_ptr<DesktopPort> CreateX11DesktopPort(std::string& error);

}  // namespace quillon
