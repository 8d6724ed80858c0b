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
#include <memory>
#include <thread>

#include "monitor/DibImage.h"
#include "tests/support/XSession.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

// Polls `done` every few milliseconds for up to ten seconds.
bool Eventually(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The picture every test window shows: distinct in every row and column.
void PatternPixel(int x, int y, std::uint8_t bgr[3]) {
  bgr[0] = static_cast<std::uint8_t>(x * 3 + y);
  bgr[1] = static_cast<std::uint8_t>(y * 5 + x / 7);
  bgr[2] = static_cast<std::uint8_t>((x ^ (y * 13)) + 1);
}

PixelRows PatternRows(const PortRect& r) {
  PixelRows rows;
  rows.width = r.width();
  rows.height = r.height();
  rows.bgr.resize(static_cast<std::size_t>(r.width()) * r.height() * 3);
  for (int y = 0; y < r.height(); ++y) {
    for (int x = 0; x < r.width(); ++x) {
      PatternPixel(r.left + x, r.top + y, &rows.bgr[(static_cast<std::size_t>(y) * r.width() + x) * 3]);
    }
  }
  return rows;
}

// Another application on the same display: makes windows and watches their input.
class TestClient {
 public:
  TestClient() {
    c_ = xcb_connect(nullptr, nullptr);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  ~TestClient() { xcb_disconnect(c_); }
  bool ok() const { return xcb_connection_has_error(c_) == 0 && screen_->root_depth == 24; }

  xcb_atom_t Atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  }

  // A window showing the test pattern (as its background, so the server redraws it itself),
  // reporting button presses, with the given WM_CLASS class.
  xcb_window_t Create(xcb_window_t parent, const char* cls, int x, int y, int w, int h) {
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, 24, pixmap, screen_->root, w, h);
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, pixmap, 0, nullptr);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(w) * h * 4, 0);
    for (int yy = 0; yy < h; ++yy) {
      for (int xx = 0; xx < w; ++xx) PatternPixel(xx, yy, &data[(static_cast<std::size_t>(yy) * w + xx) * 4]);
    }
    xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, w, h, 0, 0, 0, 24, data.size(),
                  data.data());
    xcb_free_gc(c_, gc);

    const xcb_window_t window = xcb_generate_id(c_);
    const std::uint32_t values[] = {pixmap, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
    xcb_create_window(c_, 24, window, parent, x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    xcb_free_pixmap(c_, pixmap);
    std::string wmClass = std::string("quillon-test") + '\0' + cls + '\0';
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        wmClass.size(), wmClass.data());
    xcb_flush(c_);
    return window;
  }

  void SetUtf8Title(xcb_window_t window, const std::string& title) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_NAME"),
                        Atom("UTF8_STRING"), 8, title.size(), title.data());
    xcb_flush(c_);
  }
  void SetLatin1Name(xcb_window_t window, const std::string& name) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        name.size(), name.data());
    xcb_flush(c_);
  }

  // Maps a top-level window and waits until the window manager has framed it.
  bool MapTopLevel(xcb_window_t window) {
    xcb_map_window(c_, window);
    xcb_flush(c_);
    const xcb_atom_t wmState = Atom("WM_STATE");
    return Eventually([&] {
      auto* p = xcb_get_property_reply(
          c_, xcb_get_property(c_, 0, window, wmState, XCB_ATOM_ANY, 0, 2), nullptr);
      const bool framed = p && p->type != XCB_ATOM_NONE;
      std::free(p);
      return framed && Viewable(window);
    });
  }
  void Map(xcb_window_t window) {
    xcb_map_window(c_, window);
    xcb_flush(c_);
  }
  bool MapChild(xcb_window_t window) {
    xcb_map_window(c_, window);
    xcb_flush(c_);
    return Eventually([&] { return Viewable(window); });
  }
  bool Viewable(xcb_window_t window) {
    auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return v;
  }
  void Destroy(xcb_window_t window) {
    xcb_destroy_window(c_, window);
    xcb_flush(c_);
  }
  xcb_window_t Root() const { return screen_->root; }
  std::vector<xcb_window_t> RootChildren() {
    auto* t = xcb_query_tree_reply(c_, xcb_query_tree(c_, screen_->root), nullptr);
    std::vector<xcb_window_t> out(xcb_query_tree_children(t),
                                  xcb_query_tree_children(t) + xcb_query_tree_children_length(t));
    std::free(t);
    return out;
  }
  xcb_window_t ParentOf(xcb_window_t w) {
    auto* t = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
    const xcb_window_t p = t ? t->parent : 0;
    std::free(t);
    return p;
  }

  struct Button {
    std::uint8_t type = 0;  // XCB_BUTTON_PRESS or XCB_BUTTON_RELEASE
    std::uint8_t detail = 0;
    xcb_window_t window = 0;
    int x = 0, y = 0;
  };
  // The button events that have arrived so far.
  std::vector<Button> buttons;
  void Pump() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      const std::uint8_t type = e->response_type & 0x7f;
      if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
        auto* b = reinterpret_cast<xcb_button_press_event_t*>(e);
        buttons.push_back(Button{type, b->detail, b->event, b->event_x, b->event_y});
      }
      std::free(e);
    }
  }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

class X11DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session_ = new test::XSession;
    std::string error;
    if (!session_->Start(error)) sessionError_ = error;
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(sessionError_.empty()) << sessionError_;
    std::string error;
    port_ = X11Desktop::Create("", error);
    ASSERT_NE(port_, nullptr) << error;
    client_ = std::make_unique<TestClient>();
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

  static test::XSession* session_;
  static std::string sessionError_;
  std::unique_ptr<X11Desktop> port_;
  std::unique_ptr<TestClient> client_;
};
test::XSession* X11DesktopTest::session_ = nullptr;
std::string X11DesktopTest::sessionError_;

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

  EXPECT_EQ(port_->FindTopLevel("Browser", title), b.top);
  EXPECT_EQ(port_->FindTopLevel("Browser", "Lumo"), 0u);
  EXPECT_EQ(port_->FindTopLevel("SunAwtCanvas", ""), 0u);

  // A latin-1 WM_NAME is the title when there is no _NET_WM_NAME.
  const xcb_window_t dialog = client_->Create(client_->Root(), "SunAwtDialog", 400, 300, 160, 90);
  client_->SetLatin1Name(dialog, "Leave Game? \xE9");
  ASSERT_TRUE(client_->MapTopLevel(dialog));
  EXPECT_EQ(port_->Title(dialog), "Leave Game? \xC3\xA9");
  EXPECT_EQ(port_->FindTopLevel("SunAwtDialog", "Leave Game? \xC3\xA9"), dialog);

  client_->Destroy(dialog);
  client_->Destroy(b.top);
  EXPECT_TRUE(Eventually([&] { return !port_->Exists(b.canvas); }));
  EXPECT_FALSE(port_->Exists(b.top));
  EXPECT_FALSE(port_->Exists(0));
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

// Without a window manager the root's children are the top-level windows and bringing one
// to the front gives it the input focus.
TEST(X11DesktopBare, TopLevelsAndFocusWithoutAWindowManager) {
  test::XSession session;
  test::XSession::Options options;
  options.windowManager = false;
  std::string error;
  ASSERT_TRUE(session.Start(options, error)) << error;
  auto port = X11Desktop::Create("", error);
  ASSERT_NE(port, nullptr) << error;
  TestClient client;
  const xcb_window_t a = client.Create(client.Root(), "A", 0, 0, 50, 50);
  const xcb_window_t child = client.Create(a, "Child", 1, 1, 10, 10);
  const xcb_window_t b = client.Create(client.Root(), "B", 60, 0, 50, 50);
  client.Map(child);
  for (xcb_window_t w : {a, b}) ASSERT_TRUE(client.MapChild(w));

  const auto tops = port->TopLevelWindows();
  EXPECT_EQ(tops, (std::vector<WindowId>{b, a}));  // topmost first
  EXPECT_EQ(port->Parent(a), 0u);
  EXPECT_EQ(port->Parent(child), a);
  port->BringToFront(child);
  EXPECT_TRUE(Eventually([&] { return port->ForegroundWindow() == a; }));
  EXPECT_EQ(client.RootChildren().back(), a);
  port->BringToFront(b);
  EXPECT_TRUE(Eventually([&] { return port->ForegroundWindow() == b; }));
}

}  // namespace
}  // namespace quillon
