// Helpers for tests and benchmarks on a real X server: another application's windows
// (made through a connection of their own) showing a known test picture, and polling.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/DesktopPort.h"
#include "tests/support/Eventually.h"

namespace quillon::test {

// The picture every test window shows: distinct in every row and column.
void PatternPixel(int x, int y, std::uint8_t bgr[3]);
// The test picture's rectangle r as top-down rows.
PixelRows PatternRows(const PortRect& r);

// Another application on the same display: makes windows and watches their input.
class XTestClient {
 public:
  XTestClient() {
    c_ = xcb_connect(nullptr, nullptr);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  ~XTestClient() { xcb_disconnect(c_); }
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

  // Sets a property of type WINDOW (a list of window ids) on `window`, and waits until it is set.
  void SetWindows(xcb_window_t window, const char* property,
                  const std::vector<xcb_window_t>& windows) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom(property), XCB_ATOM_WINDOW, 32,
                        static_cast<std::uint32_t>(windows.size()), windows.data());
    Sync();
  }
  // Returns once the server has carried out every request sent so far, so that another
  // connection's next request sees their effect.
  void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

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

}  // namespace quillon::test
