// The desktop port of the platform the program was built for: the Win32 desktop on Windows;
// on Linux the X11 desktop of $DISPLAY, or a Wayland desktop's screen cast and remote
// desktop where the build has them (chosen as platform/DesktopChoice.h says). Link
// quillon_platform_native; quillon_platform_session for OpenDesktopPort's Wayland desktop
// (without it, OpenDesktopPort says the program has none).
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/DesktopChoice.h"
#include "platform/DesktopPort.h"
#include "platform/PlayerGuard.h"

#ifdef _WIN32
#include "platform/win32/Win32Desktop.h"
#else
#include "platform/x11/X11Desktop.h"
#ifdef QUILLON_HAS_WAYLAND
#include "platform/lock/FileLockGuard.h"
#include "platform/wayland/WaylandDesktop.h"
#endif
#endif

namespace quillon {

// The backend a program opens: `asked` (kAuto: the session's own, see ChooseDesktopBackend)
// on this environment. On Windows always the Win32 desktop, reported as kAuto.
inline DesktopBackend ChosenDesktopBackend(DesktopBackend asked, const std::string& display) {
#ifdef _WIN32
  (void)asked;
  (void)display;
  return DesktopBackend::kAuto;
#else
  return ChooseDesktopBackend(asked, !display.empty(), std::getenv("XDG_SESSION_TYPE"),
                              std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
#endif
}

// Opens the desktop of `backend` (as ChosenDesktopBackend gives it; `display` is the X
// display, empty for $DISPLAY). Null, with the reason in `error`, when it cannot be used.
inline std::unique_ptr<DesktopPort> OpenDesktopPort(DesktopBackend backend,
                                                    const std::string& display,
                                                    std::string& error) {
#ifdef _WIN32
  (void)backend;
  (void)display;
  return CreateWin32DesktopPort(error);
#else
  if (IsWaylandBackend(backend)) {
#ifdef QUILLON_HAS_WAYLAND
    return WaylandDesktop::Open(backend == DesktopBackend::kWaylandPortal   ? WaylandRoute::kPortal
                                : backend == DesktopBackend::kWaylandMutter ? WaylandRoute::kMutter
                                                                            : WaylandRoute::kAuto,
                                error);
#else
    error = "this build has no Wayland desktop (it was built without libpipewire and sd-bus)";
    return nullptr;
#endif
  }
  return X11Desktop::Create(display, error);
#endif
}

// How the desktop `port` was reached, for a program to say: on Wayland "through the desktop
// portal" or "through mutter's screen cast and remote desktop"; empty elsewhere.
inline std::string DesktopRouteText(DesktopPort& port) {
#if !defined(_WIN32) && defined(QUILLON_HAS_WAYLAND)
  if (auto* wayland = dynamic_cast<WaylandDesktop*>(&port)) {
    return std::string("through ") + WaylandDesktop::RouteName(wayland->Route());
  }
#else
  (void)port;
#endif
  return {};
}

// The one-player guard of the desktop `backend` (as ChosenDesktopBackend gives it): on
// Wayland a lock in the user's runtime folder, named for the Wayland display (there is no X
// server to keep it); elsewhere ClaimPlayerGuard's, on `display`.
inline std::unique_ptr<PlayerGuard> ClaimDesktopPlayerGuard(DesktopBackend backend,
                                                            const std::string& display,
                                                            const std::string& program,
                                                            PlayerGuard::Outcome& outcome,
                                                            PlayerGuard::Holder& holder,
                                                            std::string& error) {
#if !defined(_WIN32) && defined(QUILLON_HAS_WAYLAND)
  if (IsWaylandBackend(backend)) {
    outcome = PlayerGuard::Outcome::kFailed;
    const std::filesystem::path file = WaylandPlayerLockFile(
        std::getenv("XDG_RUNTIME_DIR"), std::getenv("WAYLAND_DISPLAY"), error);
    if (file.empty()) return nullptr;
    return ClaimFileLockPlayerGuard(file, program, outcome, holder, error);
  }
#else
  (void)backend;
#endif
  return ClaimPlayerGuard(display, program, outcome, holder, error);
}

// A second port onto the desktop `first` was opened on, for another thread: on Wayland the
// same session, elsewhere a connection of its own.
inline std::unique_ptr<DesktopPort> SecondDesktopPort(DesktopPort& first, DesktopBackend backend,
                                                      const std::string& display,
                                                      std::string& error) {
#if !defined(_WIN32) && defined(QUILLON_HAS_WAYLAND)
  if (auto* wayland = dynamic_cast<WaylandDesktop*>(&first)) return wayland->Share();
#else
  (void)first;
#endif
  return OpenDesktopPort(backend, display, error);
}

}  // namespace quillon
