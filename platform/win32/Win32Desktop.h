// The desktop port on Windows, through user32 and gdi32.
//
// Window ids are window handles: user handles are 32-bit values on 64-bit Windows too, so
// they travel through the port as WindowId and are sign-extended back into HWNDs. Titles and
// class names are UTF-16 in Windows and UTF-8 at the port. A window that vanishes between two
// calls makes the operation fail (false, 0 or empty), as a stale handle does in Windows.
//
// Window model: the top-level windows are those EnumWindows lists; the parent of a child is
// GetAncestor(GA_PARENT), and top-level windows have none (owners are not parents). Captures
// copy the client area with BitBlt into a 24-bit bottom-up DIB section, from the window's
// device context, or from the screen's where the window's cannot be read (Wine, for the
// windows of other processes).
#pragma once

#include <memory>
#include <string>

#include "platform/DesktopPort.h"

namespace quillon {

class Win32Desktop : public DesktopPort {
 public:
  Win32Desktop();
  ~Win32Desktop() override = default;
  Win32Desktop(const Win32Desktop&) = delete;
  Win32Desktop& operator=(const Win32Desktop&) = delete;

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
  // The client area clipped to the screen (the port's default) for a visible window that is
  // not minimised; false for any other. No change test: Win32 has no cheap equivalent of
  // X11's DAMAGE, so ContentChanged keeps the default (always changed).
  bool CaptureOnScreen(WindowId window, PortRect& part, PixelRows& out) override;
  void ScreenSize(std::int32_t& width, std::int32_t& height) override;
  bool CursorPos(PortPoint& out) override;
  void MoveAbsolute(std::int32_t nx, std::int32_t ny) override;
  void LeftDown() override;
  void LeftUp() override;
  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t ms) override;
};

// UTF-8 <-> UTF-16 at the port's edge. Invalid input becomes U+FFFD, never an error.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

// The port for the program, or null with the reason in `error` when this process has no
// interactive desktop (a service, or a session without a window station).
std::unique_ptr<DesktopPort> CreateWin32DesktopPort(std::string& error);

}  // namespace quillon
