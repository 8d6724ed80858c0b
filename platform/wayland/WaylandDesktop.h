// The desktop port on a Wayland desktop, through the compositor's screen cast and remote
// desktop: one remote desktop session with a screen cast of a monitor tied to it. There are two
// ways to open that session, over sd-bus, and one code path after it:
// - the desktop portal (org.freedesktop.portal.Desktop, its RemoteDesktop and ScreenCast):
//   what a user's desktop offers, GNOME's, KDE's or a wlroots one alike. The desktop asks the
//   user at each start (a remote desktop session cannot be kept across starts) and chooses the
//   monitor; the frames come through the PipeWire connection the portal hands over.
// - mutter's own interfaces (org.gnome.Mutter.RemoteDesktop and org.gnome.Mutter.ScreenCast),
//   where the session allows them: a headless mutter, or a GNOME session that permits it.
//
// Wayland gives a client no list of other clients' windows, no classes and no titles: the
// port shows the whole monitor as the one top-level window (id 1, no class, no title, always
// in the foreground), and the game is found there by its picture. Its pixels are the newest
// frame of the PipeWire stream of the monitor (shared-memory buffers); pointer moves and
// left-button presses go through the remote desktop session, at exact pixels of the stream.
//
// Wayland tells a client nothing of where the pointer is: CursorPos answers where this
// session last put it (the middle of the monitor, where the session puts it at the start).
#pragma once

#include <memory>
#include <string>

#include "platform/DesktopPort.h"

namespace quillon {

class WaylandSession;

// How the session is opened: kAuto tries the portal and, only where no portal is on the bus
// at all, mutter's interfaces (never after the user refused access at the portal).
enum class WaylandRoute { kAuto, kPortal, kMutter };

class WaylandDesktop : public DesktopPort {
 public:
  // Opens a session on the session bus ($DBUS_SESSION_BUS_ADDRESS) and its PipeWire stream
  // (through the portal's connection, or $XDG_RUNTIME_DIR/pipewire-0 or $PIPEWIRE_REMOTE), and
  // waits for the first frame. Null, with what is missing and what to do in `error`, when that
  // fails.
  static std::unique_ptr<WaylandDesktop> Open(WaylandRoute route, std::string& error);
  // The way this session was opened (never kAuto), and in words: "the desktop portal" or
  // "mutter's screen cast and remote desktop".
  WaylandRoute Route() const;
  static const char* RouteName(WaylandRoute route);
  // Another port on the same session (for a second thread), sharing its frames and pointer.
  std::unique_ptr<WaylandDesktop> Share() const;
  ~WaylandDesktop() override;

  // The one window that stands for the monitor.
  static constexpr WindowId kScreenWindow = 1;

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
  bool CaptureOnScreen(WindowId window, PortRect& part, PixelRows& out) override;
  // True when a frame newer than the one of the last call has come.
  bool ContentChanged(WindowId window) override;
  void ScreenSize(std::int32_t& width, std::int32_t& height) override;
  bool CursorPos(PortPoint& out) override;
  void MoveAbsolute(std::int32_t nx, std::int32_t ny) override;
  void LeftDown() override;
  void LeftUp() override;
  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t ms) override;
  // True once the compositor closed the session, the stream ended or the bus went away.
  bool ConnectionLost() override;
  std::string ConnectionLostReason() override;

  // Frames received so far (for tests and benchmarks).
  std::uint64_t FramesReceived() const;

 private:
  explicit WaylandDesktop(std::shared_ptr<WaylandSession> session);
  std::shared_ptr<WaylandSession> session_;
  std::uint64_t lastSeenFrame_ = 0;
};

}  // namespace quillon
