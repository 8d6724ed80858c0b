// An in-memory desktop behind the port, for tests and in-process simulations: windows with a
// class, a title, a parent, a position and a pixel source; a foreground window; a cursor and a
// screen; a record of every input event; and a virtual clock that Sleep advances.
//
// Thread-safe: the monitor thread drives it through the port while a test thread sets it up
// and inspects it. Pixel sources are called without the lock held, so a source may call back
// into the desktop (for example to destroy a window in the middle of a capture).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/DesktopPort.h"

namespace quillon {

class FakeDesktop : public DesktopPort {
 public:
  // Produces the window's whole client area (the desktop checks the size).
  using PixelSource = std::function<void(PixelRows&)>;

  struct InputEvent {
    enum Kind { Move, Down, Up };
    Kind kind = Move;
    std::int32_t nx = 0;  // normalised 0..65535, moves only
    std::int32_t ny = 0;
    PortPoint pixel;      // where the pointer was after the event, in screen pixels
    std::uint32_t time = 0;  // virtual tick count when it happened
    bool operator==(const InputEvent&) const = default;
  };

  FakeDesktop();

  // --- setting up the desktop ---
  // Creates a window at (x, y) of its parent's client area (of the screen for a top-level
  // window, parent 0) with a client area of width x height. Returns 0 when the parent does not
  // exist. Windows are enumerated in creation order.
  WindowId CreateWindow(WindowId parent, const std::string& className, const std::string& title,
                        std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  // Destroys the window and all its descendants.
  void DestroyWindow(WindowId window);
  void SetTitle(WindowId window, const std::string& title);
  // A window whose class name cannot be read (ClassName fails).
  void SetClassUnreadable(WindowId window, bool unreadable);
  void MoveWindow(WindowId window, std::int32_t x, std::int32_t y);
  // New client size; a pixel source then draws at that size (a fixed picture no longer fits).
  void ResizeWindow(WindowId window, std::int32_t width, std::int32_t height);
  void SetPixelSource(WindowId window, PixelSource source);
  // A fixed picture; its size must be the client size for captures to succeed.
  void SetPixels(WindowId window, PixelRows rows);
  // Says that the window's pixel source now draws something else, as a damage report would
  // (setting a source and moving the window say so by themselves).
  void MarkContentChanged(WindowId window);

  void SetForeground(WindowId window);
  // While set, BringToFront changes nothing (a window that will not come forward).
  void SetRefuseForeground(bool refuse);
  int BringToFrontCount() const;

  void SetScreenSize(std::int32_t width, std::int32_t height);
  void SetCursor(PortPoint point);
  void SetCursorFails(bool fails);

  std::vector<InputEvent> Events() const;
  void ClearEvents();
  int CaptureCount() const;
  // How many times the list of top-level windows, and a window's client rectangle, were asked.
  int TopLevelListCount() const;
  int ClientRectCount() const;

  void SetTickCount(std::uint32_t tick);
  void Advance(std::uint32_t ms);
  // Called after each Sleep has advanced the clock, without the lock held.
  void SetSleepHook(std::function<void(std::uint32_t ms)> hook);

  // --- DesktopPort ---
  std::vector<WindowId> TopLevelWindows() override;
  std::vector<WindowId> Descendants(WindowId window) override;
  bool ClassName(WindowId window, std::string& out) override;
  std::string Title(WindowId window) override;
  WindowId Parent(WindowId window) override;
  WindowId FirstChild(WindowId window) override;
  bool Exists(WindowId window) override;
  WindowId FindTopLevel(const std::string& className, const std::string& title) override;
  WindowId ForegroundWindow() override;
  // Makes the window's top-level ancestor the foreground window, as a window manager would.
  void BringToFront(WindowId window) override;
  bool ClientRect(WindowId window, PortRect& out) override;
  bool Capture(WindowId window, const PortRect& rect, PixelRows& out) override;
  bool ClientToScreen(WindowId window, PortPoint& point) override;
  // True on the first call for a window and after a change marked since the last call.
  bool ContentChanged(WindowId window) override;
  void ScreenSize(std::int32_t& width, std::int32_t& height) override;
  bool CursorPos(PortPoint& out) override;
  void MoveAbsolute(std::int32_t nx, std::int32_t ny) override;
  void LeftDown() override;
  void LeftUp() override;
  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t ms) override;

 private:
  struct Window {
    WindowId parent = 0;
    std::vector<WindowId> children;  // creation order
    std::string className;
    bool classUnreadable = false;
    std::string title;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    PixelSource source;
    bool changed = true;  // since the last ContentChanged
  };

  void AddDescendantsLocked(WindowId window, std::vector<WindowId>& out) const;
  void RecordLocked(InputEvent::Kind kind, std::int32_t nx, std::int32_t ny);

  mutable std::mutex mutex_;
  WindowId nextId_ = 0x100;
  std::map<WindowId, Window> windows_;
  std::vector<WindowId> topLevels_;  // creation order
  WindowId foreground_ = 0;
  bool refuseForeground_ = false;
  int bringToFrontCount_ = 0;
  std::int32_t screenWidth_ = 1280;
  std::int32_t screenHeight_ = 1024;
  PortPoint cursor_;
  bool cursorFails_ = false;
  std::vector<InputEvent> events_;
  int captureCount_ = 0;
  int topLevelListCount_ = 0;
  int clientRectCount_ = 0;
  std::uint32_t tick_ = 0;
  std::function<void(std::uint32_t)> sleepHook_;
};

}  // namespace quillon
