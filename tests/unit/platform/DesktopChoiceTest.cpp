// Which desktop a program opens: --backend, --display and the session's environment.
#include <gtest/gtest.h>

#include "platform/DesktopChoice.h"

namespace quillon {
namespace {

TEST(DesktopChoice, BackendNames) {
  DesktopBackend backend = DesktopBackend::kAuto;
  const struct {
    const char* text;
    DesktopBackend backend;
    bool wayland;
  } names[] = {{"x11", DesktopBackend::kX11, false},
               {"wayland", DesktopBackend::kWayland, true},
               {"wayland-portal", DesktopBackend::kWaylandPortal, true},
               {"wayland-mutter", DesktopBackend::kWaylandMutter, true}};
  for (const auto& name : names) {
    EXPECT_TRUE(ParseDesktopBackend(name.text, backend)) << name.text;
    EXPECT_EQ(backend, name.backend) << name.text;
    EXPECT_STREQ(DesktopBackendName(backend), name.text);
    EXPECT_EQ(IsWaylandBackend(backend), name.wayland) << name.text;
  }
  for (const char* bad : {"", "X11", "auto", "wayland ", "w", "wayland-", "portal"}) {
    backend = DesktopBackend::kX11;
    EXPECT_FALSE(ParseDesktopBackend(bad, backend)) << bad;
    EXPECT_EQ(backend, DesktopBackend::kX11) << bad;
  }
}

TEST(DesktopChoice, TheSessionDecidesUnlessTheCommandLineDoes) {
  using B = DesktopBackend;
  struct Case {
    B asked;
    bool displayNamed;
    const char* sessionType;
    const char* display;
    const char* waylandDisplay;
    B chosen;
  };
  const Case cases[] = {
      // An X11 session keeps X11, even with a Wayland display around.
      {B::kAuto, false, "x11", ":0", "wayland-0", B::kX11},
      {B::kAuto, false, nullptr, ":0", nullptr, B::kX11},
      {B::kAuto, false, "", ":0", "wayland-0", B::kX11},
      // A Wayland session uses Wayland, though Xwayland gives it a DISPLAY.
      {B::kAuto, false, "wayland", ":0", "wayland-0", B::kWayland},
      {B::kAuto, false, "wayland", nullptr, nullptr, B::kWayland},
      // No session type: a Wayland display without an X one.
      {B::kAuto, false, nullptr, nullptr, "wayland-0", B::kWayland},
      {B::kAuto, false, "tty", "", "wayland-0", B::kWayland},
      // Nothing at all: X11, which then says that no display is set.
      {B::kAuto, false, nullptr, nullptr, nullptr, B::kX11},
      // An X display named on the command line is an X11 desktop.
      {B::kAuto, true, "wayland", nullptr, "wayland-0", B::kX11},
      // --backend wins over everything.
      {B::kWayland, true, "x11", ":0", nullptr, B::kWayland},
      {B::kX11, false, "wayland", nullptr, "wayland-0", B::kX11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseDesktopBackend(c.asked, c.displayNamed, c.sessionType, c.display,
                                   c.waylandDisplay),
              c.chosen)
        << DesktopBackendName(c.asked) << " " << c.displayNamed << " "
        << (c.sessionType ? c.sessionType : "-") << " " << (c.display ? c.display : "-") << " "
        << (c.waylandDisplay ? c.waylandDisplay : "-");
  }
}

}  // namespace
}  // namespace quillon
