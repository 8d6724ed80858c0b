// One assistant per user and display: the first to start owns an X selection named for the
// user on that display; a later start finds the owner and the window it published. The
// server drops the selection when the owner's connection closes, so a program that crashed
// never blocks the next start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/DesktopPort.h"

struct xcb_connection_t;

namespace quillon {

class X11InstanceGuard {
 public:
  enum class Outcome {
    kFirst,           // this process owns the selection now
    kAlreadyRunning,  // another process owns it
    kFailed,          // the display could not be used
  };

  ~X11InstanceGuard();
  X11InstanceGuard(const X11InstanceGuard&) = delete;
  X11InstanceGuard& operator=(const X11InstanceGuard&) = delete;

  // Tries to become the one instance of `program` for this user on `display` (empty:
  // $DISPLAY). The guard comes back only with kFirst and must live as long as the program.
  // With kAlreadyRunning, `runningWindow` is the window the other instance published (0 when
  // it has not published one yet).
  static std::unique_ptr<X11InstanceGuard> Claim(const std::string& display,
                                                 const std::string& program, Outcome& outcome,
                                                 WindowId& runningWindow, std::string& error);

  // Publishes the program's main window for a later start to bring to the front.
  void PublishWindow(WindowId window);

 private:
  X11InstanceGuard() = default;
  xcb_connection_t* c_ = nullptr;
  std::uint32_t owner_ = 0;       // our selection-owner window
  std::uint32_t windowAtom_ = 0;  // the property that carries the published window
};

}  // namespace quillon
