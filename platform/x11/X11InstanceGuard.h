// The player guard on X11: the first to start owns an X selection named for the user on that
// display, with its program's name on the owner window; a later start finds the owner, its
// name and the window it published. The server drops the selection when the owner's
// connection closes, so a program that crashed never blocks the next start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/PlayerGuard.h"

struct xcb_connection_t;

namespace quillon {

class X11InstanceGuard : public PlayerGuard {
 public:
  ~X11InstanceGuard() override;
  X11InstanceGuard(const X11InstanceGuard&) = delete;
  X11InstanceGuard& operator=(const X11InstanceGuard&) = delete;

  // See ClaimPlayerGuard.
  static std::unique_ptr<X11InstanceGuard> Claim(const std::string& display,
                                                 const std::string& program, Outcome& outcome,
                                                 Holder& holder, std::string& error);

  void PublishWindow(WindowId window) override;

 private:
  X11InstanceGuard() = default;
  xcb_connection_t* c_ = nullptr;
  std::uint32_t owner_ = 0;       // our selection-owner window
  std::uint32_t windowAtom_ = 0;  // the property that carries the published window
};

}  // namespace quillon
