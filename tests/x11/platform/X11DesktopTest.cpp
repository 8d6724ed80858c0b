// The X11 backend against a real X server: Xvfb with fluxbox, started by the test. The test
// makes its windows through a connection of its own, as another application would.
#include "platform/x11/X11Desktop.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "monitor/DibImage.h"
#include "tests/support/XSession.h"
#include "tests/support/XSessionSuite.h"
#include "tests/support/XTestClient.h"

namespace quillon {
namespace {

using test::Eventually;
using test::PatternPixel;
using test::PatternRows;

class X11DesktopTest : public test::XSessionSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(XSessionSuite::SetUp());
    client_ = std::make_unique<test::XTestClient>();
    ASSERT_TRUE(client_->ok());
  }

  // A "browser" top-level window with a panel and, inside it, a canvas of class SunAwtCanvas.
  struct Browser {
    xcb_window_t top = 0, panel = 0, canvas = 0;
  };
  Browser MakeBrowser(const std::string& title, int x = 60, int y = 60) {
    Browser b;
    b.top = client_->Create(client_->Root(), "Browser", x, y, 300, 240);
    client_->SetUtf8Title(b.top, title);
    b.panel = client_->Create(b.top, "Panel", 10, 10, 280, 220);
    b.canvas = client_->Create(b.panel, "SunAwtCanvas", 5, 7, 200, 160);
    // Children become viewable once the top-level window is mapped.
    client_->Map(b.canvas);
    client_->Map(b.panel);
    EXPECT_TRUE(client_->MapTopLevel(b.top));
    EXPECT_TRUE(client_->Viewable(b.canvas));
    return b;
  }

  std::unique_ptr<test::XTestClient> client_;
};

TEST_F(X11DesktopTest, WindowTreeClassTitleAndFind) {
  const std::string title = "Lumo \xE2\x80\x93 Fun J\xC3\xB6ker";  // en dash, o umlaut
  Browser b = MakeBrowser(title);

  const auto tops = port_->TopLevelWindows();
  EXPECT_NE(std::find(tops.begin(), tops.end(), b.top), tops.end());
  // Frames are not listed, clients inside them are.
  EXPECT_EQ(std::find(tops.begin(), tops.end(), client_->ParentOf(b.top)), tops.end());
  EXPECT_EQ(port_->Descendants(b.top), (std::vector<WindowId>{b.panel, b.canvas}));

  std::string cls;
  ASSERT_TRUE(port_->ClassName(b.canvas, cls));
  EXPECT_EQ(cls, "SunAwtCanvas");
  ASSERT_TRUE(port_->ClassName(b.top, cls));
  EXPECT_EQ(cls, "Browser");
  EXPECT_EQ(port_->Title(b.top), title);
  EXPECT_EQ(port_->Title(b.canvas), "");

  EXPECT_EQ(port_->Parent(b.canvas), b.panel);
  EXPECT_EQ(port_->Parent(b.panel), b.top);
  EXPECT_EQ(port_->Parent(b.top), 0u);  // its frame does not count
  EXPECT_EQ(port_->FirstChild(b.top), b.panel);
  EXPECT_EQ(port_->FirstChild(b.canvas), 0u);

  // The window manager lists a window a moment after it has framed it.
  EXPECT_TRUE(Eventually([&] { return port_->FindTopLevel("Browser", title) == b.top; }));
  EXPECT_EQ(port_->FindTopLevel("Browser", "Lumo"), 0u);
  EXPECT_EQ(port_->FindTopLevel("SunAwtCanvas", ""), 0u);

  // A latin-1 WM_NAME is the title when there is no _NET_WM_NAME.
  const xcb_window_t dialog = client_->Create(client_->Root(), "SunAwtDialog", 400, 300, 160, 90);
  client_->SetLatin1Name(dialog, "Leave Game? \xE9");
  ASSERT_TRUE(client_->MapTopLevel(dialog));
  EXPECT_EQ(port_->Title(dialog), "Leave Game? \xC3\xA9");
  EXPECT_TRUE(Eventually(
      [&] { return port_->FindTopLevel("SunAwtDialog", "Leave Game? \xC3\xA9") == dialog; }));

  client_->Destroy(dialog);
  client_->Destroy(b.top);
  EXPECT_TRUE(Eventually([&] { return !port_->Exists(b.canvas); }));
  EXPECT_FALSE(port_->Exists(b.top));
  EXPECT_FALSE(port_->Exists(0));
}

// Under the window manager the search goes by its client list; of two windows that both
// match, the one on top is found.
TEST_F(X11DesktopTest, FindTopLevelTakesTheTopmostOfTwoMatches) {
  xcb_window_t dialogs[2];
  for (int i = 0; i < 2; ++i) {
    dialogs[i] = client_->Create(client_->Root(), "SunAwtDialog", 300 + 40 * i, 200, 160, 90);
    client_->SetUtf8Title(dialogs[i], "Leave Game?");
    ASSERT_TRUE(client_->MapTopLevel(dialogs[i]));
  }
  for (const xcb_window_t top : {dialogs[0], dialogs[1], dialogs[0]}) {
    port_->BringToFront(top);
    EXPECT_TRUE(Eventually([&] {
      return port_->FindTopLevel("SunAwtDialog", "Leave Game?") == top;
    })) << "topmost "
        << top;
  }
  for (const xcb_window_t w : dialogs) client_->Destroy(w);
  EXPECT_TRUE(Eventually([&] { return port_->FindTopLevel("SunAwtDialog", "Leave Game?") == 0; }));
}

TEST_F(X11DesktopTest, CapturedPixelsAreExactBottomUpAndZeroPadded) {
  Browser b = MakeBrowser("capture");
  PortRect client;
  ASSERT_TRUE(port_->ClientRect(b.canvas, client));
  EXPECT_EQ(client, (PortRect{0, 0, 200, 160}));

  for (const PortRect& r : {PortRect{23, 117, 113, 136}, PortRect{38, 39, 69, 70},
                            PortRect{0, 0, 6, 9}, PortRect{190, 150, 200, 160}}) {
    SCOPED_TRACE(r.left);
    DibImage sample;
    ASSERT_TRUE(CaptureClientRect(*port_, b.canvas, &r, sample));
    DibImage expected;
    ASSERT_TRUE(LoadFromPixels(expected, PatternRows(r)));
    EXPECT_TRUE(MatchWhole(expected, sample));
    // The first buffer row is the bottom row of the rectangle.
    std::uint8_t bottomLeft[3];
    PatternPixel(r.left, r.bottom - 1, bottomLeft);
    EXPECT_EQ(std::memcmp(sample.BufferRow(0), bottomLeft, 3), 0);
    for (int row = 0; row < sample.height(); ++row) {
      for (int i = sample.width() * 3; i < sample.stride(); ++i) {
        ASSERT_EQ(sample.BufferRow(row)[i], 0);
      }
    }
  }
  // The whole client area when no rectangle is given.
  DibImage whole;
  ASSERT_TRUE(CaptureClientRect(*port_, b.canvas, nullptr, whole));
  DibImage expected;
  ASSERT_TRUE(LoadFromPixels(expected, PatternRows(client)));
  EXPECT_TRUE(MatchWhole(expected, whole));

  // Rectangles that leave the window fail.
  PixelRows rows;
  EXPECT_FALSE(port_->Capture(b.canvas, PortRect{150, 150, 210, 170}, rows));
  EXPECT_FALSE(port_->Capture(b.canvas, PortRect{-1, 0, 10, 10}, rows));
  client_->Destroy(b.top);
}

TEST_F(X11DesktopTest, ClickArrivesAtTheClientPointAndThePointerGoesBack) {
  Browser b = MakeBrowser("click", 120, 90);
  std::int32_t w = 0, h = 0;
  port_->ScreenSize(w, h);
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 1024);

  // Park the pointer somewhere away from the window, as the user would have it.
  port_->MoveAbsolute(static_cast<std::int32_t>(65535.0 / (w - 1) * 1000),
                      static_cast<std::int32_t>(65535.0 / (h - 1) * 900));
  PortPoint saved;
  ASSERT_TRUE(port_->CursorPos(saved));
  EXPECT_EQ(saved, (PortPoint{1000, 900}));

  const PortPoint target{137, 101};
  PortPoint screen = target;
  ASSERT_TRUE(port_->ClientToScreen(b.canvas, screen));
  // The same arithmetic the monitor uses for its absolute moves.
  auto nx = [&](int x) { return static_cast<std::int32_t>(65535.0 / (w - 1) * x); };
  auto ny = [&](int y) { return static_cast<std::int32_t>(65535.0 / (h - 1) * y); };
  port_->MoveAbsolute(nx(screen.x), ny(screen.y));
  PortPoint there;
  ASSERT_TRUE(port_->CursorPos(there));
  EXPECT_EQ(there, screen);
  port_->LeftDown();
  port_->LeftUp();
  port_->MoveAbsolute(nx(saved.x), ny(saved.y));

  ASSERT_TRUE(Eventually([&] {
    client_->Pump();
    return client_->buttons.size() >= 2;
  }));
  ASSERT_EQ(client_->buttons.size(), 2u);
  for (const auto& e : client_->buttons) {
    EXPECT_EQ(e.window, b.canvas) << int(e.type) << " " << e.x << "," << e.y;
    EXPECT_EQ(e.detail, 1);
    EXPECT_EQ(e.x, target.x) << int(e.type);
    EXPECT_EQ(e.y, target.y);
  }
  EXPECT_EQ(client_->buttons[0].type, XCB_BUTTON_PRESS);
  EXPECT_EQ(client_->buttons[1].type, XCB_BUTTON_RELEASE);
  PortPoint back;
  ASSERT_TRUE(port_->CursorPos(back));
  EXPECT_EQ(back, saved);
  client_->Destroy(b.top);
}

TEST_F(X11DesktopTest, ForegroundAndBringToFrontUnderTheWindowManager) {
  Browser first = MakeBrowser("first", 40, 40);
  Browser second = MakeBrowser("second", 200, 150);
  for (const Browser* wanted : {&first, &second, &first}) {
    // Asked through a child, as the monitor does with the canvas.
    port_->BringToFront(wanted->canvas);
    EXPECT_TRUE(Eventually([&] { return port_->ForegroundWindow() == wanted->top; }))
        << port_->ForegroundWindow();
    // Its frame is now the topmost window of the desktop (short of the WM's own panels).
    const auto stack = client_->RootChildren();
    const xcb_window_t frame = client_->ParentOf(wanted->top);
    const xcb_window_t otherFrame =
        client_->ParentOf(wanted == &first ? second.top : first.top);
    const auto at = [&](xcb_window_t w) { return std::find(stack.begin(), stack.end(), w); };
    ASSERT_NE(at(frame), stack.end());
    EXPECT_GT(at(frame), at(otherFrame));
  }
  client_->Destroy(first.top);
  client_->Destroy(second.top);
}

TEST_F(X11DesktopTest, VanishedWindowsFailQuietly) {
  Browser b = MakeBrowser("vanishing");
  const xcb_window_t canvas = b.canvas;
  client_->Destroy(b.top);
  ASSERT_TRUE(Eventually([&] { return !port_->Exists(canvas); }));

  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  PixelRows rows;
  EXPECT_FALSE(port_->Capture(canvas, PortRect{0, 0, 90, 19}, rows));
  DibImage image;
  EXPECT_FALSE(CaptureClientRect(*port_, canvas, nullptr, image));
  EXPECT_TRUE(image.empty());
  PortRect rect;
  EXPECT_FALSE(port_->ClientRect(canvas, rect));
  PortPoint p{10, 10};
  EXPECT_FALSE(port_->ClientToScreen(canvas, p));  // so no click can be aimed at it
  std::string cls;
  EXPECT_FALSE(port_->ClassName(canvas, cls));
  EXPECT_EQ(port_->Title(canvas), "");
  EXPECT_EQ(port_->Parent(canvas), 0u);
  EXPECT_EQ(port_->FirstChild(canvas), 0u);
  EXPECT_TRUE(port_->Descendants(canvas).empty());
  port_->BringToFront(canvas);
  port_->BringToFront(0xDEAD);
  // The connection is still good afterwards.
  PortPoint cursor;
  EXPECT_TRUE(port_->CursorPos(cursor));
  EXPECT_FALSE(port_->TopLevelWindows().empty());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(X11DesktopTest, UsableFromAWorkerThreadBesideAnotherConnection) {
  Browser b = MakeBrowser("threads");
  bool captured = false;
  std::thread worker([&] {
    const PortRect r{10, 10, 100, 29};
    DibImage image;
    DibImage expected;
    captured = CaptureClientRect(*port_, b.canvas, &r, image) &&
               LoadFromPixels(expected, PatternRows(r)) && MatchWhole(expected, image);
  });
  // Meanwhile this thread keeps using its own connection.
  EXPECT_TRUE(client_->Viewable(b.canvas));
  worker.join();
  EXPECT_TRUE(captured);
  client_->Destroy(b.top);
}

TEST(X11DesktopCreate, FailsClearlyWithoutAServer) {
  std::string error;
  EXPECT_EQ(X11Desktop::Create(":4999", error), nullptr);
  EXPECT_NE(error.find(":4999"), std::string::npos) << error;

  const char* old = std::getenv("DISPLAY");
  const std::string saved = old ? old : "";
  unsetenv("DISPLAY");
  error.clear();
  EXPECT_EQ(CreateX11DesktopPort(error), nullptr);
  EXPECT_NE(error.find("DISPLAY"), std::string::npos) << error;
  if (old) setenv("DISPLAY", saved.c_str(), 1);
}

// A desktop of its own with no window manager on it, for each test.
class X11DesktopBare : public ::testing::Test {
 protected:
  void SetUp() override {
    test::XSession::Options options;
    options.windowManager = false;
    std::string error;
    ASSERT_TRUE(session_.Start(options, error)) << error;
    port = X11Desktop::Create("", error);
    ASSERT_NE(port, nullptr) << error;
    client = std::make_unique<test::XTestClient>();
    ASSERT_TRUE(client->ok());
  }

  test::XSession session_;
  std::unique_ptr<X11Desktop> port;
  std::unique_ptr<test::XTestClient> client;
};

// Without a window manager the root's children are the top-level windows and bringing one
// to the front gives it the input focus.
TEST_F(X11DesktopBare, TopLevelsAndFocusWithoutAWindowManager) {
  const xcb_window_t a = client->Create(client->Root(), "A", 0, 0, 50, 50);
  const xcb_window_t child = client->Create(a, "Child", 1, 1, 10, 10);
  const xcb_window_t b = client->Create(client->Root(), "B", 60, 0, 50, 50);
  client->Map(child);
  for (xcb_window_t w : {a, b}) ASSERT_TRUE(client->MapChild(w));

  const auto tops = port->TopLevelWindows();
  EXPECT_EQ(tops, (std::vector<WindowId>{b, a}));  // topmost first
  EXPECT_EQ(port->Parent(a), 0u);
  EXPECT_EQ(port->Parent(child), a);
  port->BringToFront(child);
  EXPECT_TRUE(Eventually([&] { return port->ForegroundWindow() == a; }));
  EXPECT_EQ(client->RootChildren().back(), a);
  port->BringToFront(b);
  EXPECT_TRUE(Eventually([&] { return port->ForegroundWindow() == b; }));
}

// The list of windows and what is read ahead with it (descendants, classes) are kept between
// calls while the server reports no change; every kind of change to them shows in a later
// list: a window made, a class set, windows restacked, reparented or destroyed.
TEST_F(X11DesktopBare, TheWindowListFollowsEveryChangeToTheTree) {
  const xcb_window_t a = client->Create(client->Root(), "A", 0, 0, 50, 50);
  const xcb_window_t panel = client->Create(a, "Panel", 1, 1, 40, 40);
  const xcb_window_t b = client->Create(client->Root(), "B", 60, 0, 50, 50);
  client->Map(panel);
  for (xcb_window_t w : {a, b}) ASSERT_TRUE(client->MapChild(w));
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const auto sync = [&] { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); };

  // What a poll reads: the list, then each window's descendants and their classes.
  struct Seen {
    std::vector<WindowId> tops;
    std::map<WindowId, std::vector<WindowId>> descendants;
    std::map<WindowId, std::string> classes;
  };
  const auto look = [&] {
    Seen seen;
    seen.tops = port->TopLevelWindows();
    for (const WindowId top : seen.tops) {
      for (const WindowId w : seen.descendants[top] = port->Descendants(top)) {
        std::string cls;
        seen.classes[w] = port->ClassName(w, cls) ? cls : "?";
      }
    }
    return seen;
  };
  const auto classOf = [](const Seen& seen, WindowId w) {
    const auto it = seen.classes.find(w);
    return it == seen.classes.end() ? std::string("-") : it->second;
  };
  ASSERT_EQ(look().tops, (std::vector<WindowId>{b, a}));
  ASSERT_EQ(classOf(look(), panel), "Panel");  // asked twice: the second from what was kept

  // A canvas made inside the panel.
  const xcb_window_t canvas = client->Create(panel, "SunAwtCanvas", 2, 2, 20, 20);
  client->Sync();
  EXPECT_TRUE(Eventually([&] { return classOf(look(), canvas) == "SunAwtCanvas"; }));
  EXPECT_EQ(look().descendants[a], (std::vector<WindowId>{panel, canvas}));

  // Its class changed.
  const std::string wmClass = std::string("other") + '\0' + "Renamed" + '\0';
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, canvas, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
  sync();
  EXPECT_TRUE(Eventually([&] { return classOf(look(), canvas) == "Renamed"; }));

  // The two top-level windows restacked.
  const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  xcb_configure_window(c, a, XCB_CONFIG_WINDOW_STACK_MODE, above);
  sync();
  EXPECT_TRUE(Eventually([&] { return look().tops == std::vector<WindowId>{a, b}; }));

  // The canvas moved into the other window.
  xcb_reparent_window(c, canvas, b, 0, 0);
  sync();
  EXPECT_TRUE(Eventually([&] {
    Seen seen = look();
    return seen.descendants[b] == std::vector<WindowId>{canvas} &&
           seen.descendants[a] == std::vector<WindowId>{panel};
  }));

  // A new top-level window, then one destroyed.
  const xcb_window_t d = client->Create(client->Root(), "D", 120, 0, 50, 50);
  client->Sync();
  EXPECT_TRUE(Eventually([&] { return look().tops == std::vector<WindowId>{d, a, b}; }));
  client->Destroy(a);
  client->Sync();
  EXPECT_TRUE(Eventually([&] { return look().tops == std::vector<WindowId>{d, b}; }));
  xcb_disconnect(c);
}

// A window manager that has gone leaves its properties on the root: a check window that no
// longer exists and a client list that no longer tells the truth. The search must not trust
// them and must walk the window tree instead.
TEST_F(X11DesktopBare, LeftoverWindowManagerPropertiesAreNotTrusted) {
  const xcb_window_t dialog = client->Create(client->Root(), "SunAwtDialog", 0, 0, 160, 90);
  client->SetUtf8Title(dialog, "Leave Game?");
  ASSERT_TRUE(client->MapChild(dialog));
  const xcb_window_t decoy = client->Create(client->Root(), "Other", 200, 0, 50, 50);

  // A check window that does not name itself: no live window manager.
  const xcb_window_t check = client->Create(client->Root(), "Check", 0, 0, 1, 1);
  client->SetWindows(client->Root(), "_NET_SUPPORTING_WM_CHECK", {check});
  client->SetWindows(client->Root(), "_NET_CLIENT_LIST", {decoy});
  client->SetWindows(client->Root(), "_NET_CLIENT_LIST_STACKING", {decoy});
  EXPECT_EQ(port->FindTopLevel("SunAwtDialog", "Leave Game?"), dialog);
  // One that has been destroyed.
  client->Destroy(check);
  EXPECT_EQ(port->FindTopLevel("SunAwtDialog", "Leave Game?"), dialog);
  EXPECT_EQ(port->FindTopLevel("SunAwtDialog", "Leave Game"), 0u);

  // A live one is believed: only the windows it lists are searched.
  const xcb_window_t live = client->Create(client->Root(), "Check", 0, 0, 1, 1);
  client->SetWindows(live, "_NET_SUPPORTING_WM_CHECK", {live});
  client->SetWindows(client->Root(), "_NET_SUPPORTING_WM_CHECK", {live});
  EXPECT_EQ(port->FindTopLevel("SunAwtDialog", "Leave Game?"), 0u);
  EXPECT_EQ(port->FindTopLevel("Other", ""), decoy);
  client->SetWindows(client->Root(), "_NET_CLIENT_LIST_STACKING", {dialog, decoy});
  EXPECT_EQ(port->FindTopLevel("SunAwtDialog", "Leave Game?"), dialog);
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// The on-screen part of a top-level window, read from the screen, through MIT-SHM and through
// plain GetImage: exact pixels wherever the window lies, partly off any edge or not at all.
TEST_F(X11DesktopBare, CaptureOnScreenTakesTheVisiblePartAtAnyPlace) {
  const struct Case {
    const char* name;
    int x, y;
    PortRect part;  // expected, client coordinates; empty: nothing on screen
  } cases[] = {
      {"whole", 100, 80, {0, 0, 300, 200}},
      {"off the right and bottom", 1280 - 120, 1024 - 50, {0, 0, 120, 50}},
      {"off the left and top", -70, -30, {70, 30, 300, 200}},
      {"wholly off", 1300, 10, {}},
  };
  for (const bool shm : {true, false}) {
    SCOPED_TRACE(shm ? "MIT-SHM" : "GetImage");
    if (shm) {
      unsetenv("QUILLON_NO_SHM");
    } else {
      setenv("QUILLON_NO_SHM", "1", 1);
    }
    std::string error;
    const auto desktop = X11Desktop::Create("", error);
    unsetenv("QUILLON_NO_SHM");
    ASSERT_NE(desktop, nullptr) << error;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const xcb_window_t w = client->Create(client->Root(), "Page", c.x, c.y, 300, 200);
      ASSERT_TRUE(client->MapChild(w));
      PortRect part{-1, -1, -1, -1};
      PixelRows rows;
      const bool captured = desktop->CaptureOnScreen(w, part, rows);
      if (c.part.width() == 0) {
        EXPECT_FALSE(captured);
      } else {
        ASSERT_TRUE(captured);
        EXPECT_EQ(part, c.part);
        const PixelRows expected = PatternRows(c.part);
        EXPECT_EQ(rows.width, expected.width);
        EXPECT_EQ(rows.height, expected.height);
        EXPECT_TRUE(rows.bgr == expected.bgr);
        // Xvfb on this machine offers MIT-SHM: it is used unless turned off.
        EXPECT_EQ(desktop->LastCaptureShared(), shm);
      }
      client->Destroy(w);
      client->Sync();
    }
    // A window that is gone.
    PortRect part;
    PixelRows rows;
    EXPECT_FALSE(desktop->CaptureOnScreen(0x7fffff, part, rows));
  }
}

// DAMAGE: the first question says changed; then only drawing into the window does, and an
// idle window stays unchanged. A window with a child window always counts as changed (its
// damage would not show the child's drawing).
TEST_F(X11DesktopBare, ContentChangedFollowsDrawingIntoTheWindow) {
  const xcb_window_t top = client->Create(client->Root(), "Page", 10, 10, 300, 200);
  ASSERT_TRUE(client->MapChild(top));
  const xcb_window_t other = client->Create(client->Root(), "Other", 400, 10, 100, 100);
  ASSERT_TRUE(client->MapChild(other));
  const xcb_window_t parent = client->Create(client->Root(), "Applet", 10, 300, 300, 200);
  const xcb_window_t child = client->Create(parent, "Canvas", 20, 20, 100, 100);
  client->Map(child);
  ASSERT_TRUE(client->MapChild(parent));
  client->Sync();

  EXPECT_TRUE(port->ContentChanged(top));
  // Idle: nothing drawn.
  EXPECT_FALSE(port->ContentChanged(top));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(port->ContentChanged(top));

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const auto draw = [&](xcb_window_t window) {
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t values[] = {0x123456};
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, values);
    const xcb_rectangle_t r{2, 2, 5, 5};
    xcb_poly_fill_rectangle(c, window, gc, 1, &r);
    xcb_free_gc(c, gc);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  };
  // Drawing elsewhere is not a change of this window.
  draw(other);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(port->ContentChanged(top));
  for (int round = 0; round < 2; ++round) {
    draw(top);
    EXPECT_TRUE(Eventually([&] { return port->ContentChanged(top); }, 5, 10));
    EXPECT_FALSE(port->ContentChanged(top));
  }
  for (int round = 0; round < 2; ++round) EXPECT_TRUE(port->ContentChanged(parent));
  xcb_disconnect(c);
}

}  // namespace
}  // namespace quillon
