// What the no-game benchmarks put on their desktop: ordinary top-level windows, each with a
// class name and one child, none of them the game.
#pragma once

#include <xcb/xcb.h>

namespace quillon::bench {

// Creates and maps `count` such windows on the connection's first screen, and flushes; the
// window manager adopts them a moment later.
inline void AddWindowsWithAChild(xcb_connection_t* conn, int count) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
  for (int i = 0; i < count; ++i) {
    const xcb_window_t top = xcb_generate_id(conn);
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, top, screen->root, 10 * i, 8 * i, 200, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const char cls[] = "bench\0Bench";
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, top, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof cls, cls);
    const xcb_window_t child = xcb_generate_id(conn);
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, child, top, 5, 5, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(conn, child);
    xcb_map_window(conn, top);
  }
  xcb_flush(conn);
}

}  // namespace quillon::bench
