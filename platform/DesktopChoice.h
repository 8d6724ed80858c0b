// Which desktop port a program opens on Linux: X11's or Wayland's. An X11 session keeps
// X11 (an X client sees the X windows there, and XTest reaches them); a Wayland session,
// where X clients see only other X clients, uses the compositor's screen cast and remote
// desktop (through the desktop portal, else mutter's own interfaces; or the one asked for). A
// command line's --backend overrides the guess.
#pragma once

#include <string>

namespace quillon {

enum class DesktopBackend { kAuto, kX11, kWayland, kWaylandPortal, kWaylandMutter };

inline bool IsWaylandBackend(DesktopBackend backend) {
  return backend == DesktopBackend::kWayland || backend == DesktopBackend::kWaylandPortal ||
         backend == DesktopBackend::kWaylandMutter;
}

// What --backend takes, for usage texts.
inline const char* DesktopBackendChoices() {
  return "x11, wayland, wayland-portal or wayland-mutter";
}

// "x11", "wayland", "wayland-portal" or "wayland-mutter" (as --backend takes them); false for
// anything else.
inline bool ParseDesktopBackend(const std::string& text, DesktopBackend& out) {
  if (text == "x11") {
    out = DesktopBackend::kX11;
  } else if (text == "wayland") {
    out = DesktopBackend::kWayland;
  } else if (text == "wayland-portal") {
    out = DesktopBackend::kWaylandPortal;
  } else if (text == "wayland-mutter") {
    out = DesktopBackend::kWaylandMutter;
  } else {
    return false;
  }
  return true;
}

inline const char* DesktopBackendName(DesktopBackend backend) {
  switch (backend) {
    case DesktopBackend::kAuto:
      return "auto";
    case DesktopBackend::kX11:
      return "x11";
    case DesktopBackend::kWayland:
      return "wayland";
    case DesktopBackend::kWaylandPortal:
      return "wayland-portal";
    case DesktopBackend::kWaylandMutter:
      return "wayland-mutter";
  }
  return "auto";
}

// What `asked` comes to, given whether an X display was named on the command line and the
// environment's XDG_SESSION_TYPE, DISPLAY and WAYLAND_DISPLAY (null or empty: not set). A
// backend asked for is kept; an X display named means X11; then a Wayland session type means
// Wayland; then DISPLAY means X11; then WAYLAND_DISPLAY alone means Wayland; with none of
// them, X11 (whose error then says that no display is set).
inline DesktopBackend ChooseDesktopBackend(DesktopBackend asked, bool displayNamed,
                                           const char* sessionType, const char* display,
                                           const char* waylandDisplay) {
  const auto set = [](const char* value) { return value != nullptr && value[0] != '\0'; };
  if (asked != DesktopBackend::kAuto) return asked;
  if (displayNamed) return DesktopBackend::kX11;
  if (set(sessionType) && std::string(sessionType) == "wayland") return DesktopBackend::kWayland;
  if (set(display)) return DesktopBackend::kX11;
  if (set(waylandDisplay)) return DesktopBackend::kWayland;
  return DesktopBackend::kX11;
}

}  // namespace quillon
