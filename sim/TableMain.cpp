// quillon-table: the joker-poker practice table as an X11 program.
//
// A top-level "browser" window holds the game canvas, a child window of class SunAwtCanvas,
// drawn by the canvas renderer; with --embedded the canvas is drawn into the top-level window
// itself, centred across it below a strip of its own, as a browser draws a page's canvas, and
// moves when the window is resized. The "Leave Game?" question is a separate top-level window of
// class SunAwtDialog whose first (and only) child holds the two answers. xcb throughout:
// we own every window and only need to draw images and hear clicks.
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/TerminalText.h"
#include "sim/CanvasRenderer.h"
#include "sim/TableArt.h"
#include "sim/TableCommandLine.h"
#include "sim/TableSession.h"

namespace quillon::table {
namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Packs BGR rows into the server's pixel format for a 24-bit TrueColor visual.
class PixelPacker {
 public:
  bool Init(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
      if (d.data->depth != screen->root_depth) continue;
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
        if (v.data->visual_id == screen->root_visual) visual_ = *v.data;
      }
    }
    if (visual_.visual_id == 0 || visual_._class != XCB_VISUAL_CLASS_TRUE_COLOR) return false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
      if (f.data->depth == screen->root_depth) {
        bitsPerPixel_ = f.data->bits_per_pixel;
        scanlinePad_ = f.data->scanline_pad;
      }
    }
    msbFirst_ = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    depth_ = screen->root_depth;
    red_ = Field::Of(visual_.red_mask);
    green_ = Field::Of(visual_.green_mask);
    blue_ = Field::Of(visual_.blue_mask);
    return (bitsPerPixel_ == 32 || bitsPerPixel_ == 24) && scanlinePad_ >= 8;
  }

  std::uint8_t depth() const { return depth_; }

  int Stride(int width) const {
    const int bits = width * bitsPerPixel_;
    return (bits + scanlinePad_ - 1) / scanlinePad_ * scanlinePad_ / 8;
  }

  void PackRow(const std::uint8_t* bgr, int width, std::uint8_t* out) const {
    const int bytes = bitsPerPixel_ / 8;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel =
          red_.Put(bgr[3 * x + 2]) | green_.Put(bgr[3 * x + 1]) | blue_.Put(bgr[3 * x]);
      for (int b = 0; b < bytes; ++b) {
        const int shift = msbFirst_ ? 8 * (bytes - 1 - b) : 8 * b;
        out[bytes * x + b] = static_cast<std::uint8_t>(pixel >> shift);
      }
    }
  }

 private:
  // Where one colour channel sits in a pixel, worked out once from the visual's mask.
  struct Field {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    static Field Of(std::uint32_t mask) {
      Field f;
      f.mask = mask;
      if (mask == 0) return f;
      while (!((mask >> f.shift) & 1)) ++f.shift;
      while (f.shift + f.bits < 32 && ((mask >> (f.shift + f.bits)) & 1)) ++f.bits;
      return f;
    }
    std::uint32_t Put(std::uint8_t value) const {
      if (mask == 0) return 0;
      const std::uint32_t v = bits >= 8 ? static_cast<std::uint32_t>(value) << (bits - 8)
                                        : static_cast<std::uint32_t>(value) >> (8 - bits);
      return (v << shift) & mask;
    }
  };

  xcb_visualtype_t visual_{};
  Field red_, green_, blue_;
  int bitsPerPixel_ = 0;
  int scanlinePad_ = 0;
  bool msbFirst_ = false;
  std::uint8_t depth_ = 0;
};

class TableProgram {
 public:
  explicit TableProgram(TableProgramOptions options) : session_(std::move(options)) {}

  ~TableProgram() {
    if (conn_ != nullptr) xcb_disconnect(conn_);
  }

  // 0 when the player left or closed the window, 1 on a failure (already reported).
  int Run() {
    std::string error;
    if (!session_.OpenHandLog(error)) {
      std::fprintf(stderr, "quillon-table: %s\n", Printable(error).c_str());
      return 2;
    }
    int screenNumber = 0;
    conn_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(conn_)) {
      std::fprintf(stderr, "quillon-table: cannot open the X display (is DISPLAY set?)\n");
      return 1;
    }
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    auto it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    screen_ = it.data;
    if (screen_ == nullptr || !packer_.Init(setup, screen_)) {
      std::fprintf(stderr, "quillon-table: the display needs a 24-bit TrueColor visual\n");
      return 1;
    }
    maxRequestBytes_ = static_cast<std::size_t>(xcb_get_maximum_request_length(conn_)) * 4;
    InternAtoms();
    CreateMainWindows();
    return EventLoop();
  }

 private:
  xcb_atom_t Atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }

  void InternAtoms() {
    wmProtocols_ = Atom("WM_PROTOCOLS");
    wmDeleteWindow_ = Atom("WM_DELETE_WINDOW");
    netWmName_ = Atom("_NET_WM_NAME");
    utf8String_ = Atom("UTF8_STRING");
    netWmWindowType_ = Atom("_NET_WM_WINDOW_TYPE");
    netWmWindowTypeDialog_ = Atom("_NET_WM_WINDOW_TYPE_DIALOG");
  }

  xcb_window_t CreateWindow(xcb_window_t parent, int x, int y, int w, int h,
                            std::uint32_t events, bool white = false) {
    const xcb_window_t window = xcb_generate_id(conn_);
    const std::uint32_t values[] = {white ? screen_->white_pixel : screen_->black_pixel, events};
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window, parent, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w),
                      static_cast<std::uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    return window;
  }

  void SetString(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 const std::string& value) {
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<std::uint32_t>(value.size()), value.data());
  }

  // WM_CLASS is two NUL-terminated strings: instance, then class.
  void SetClass(xcb_window_t window, const std::string& instance, const std::string& cls) {
    const std::string value = instance + '\0' + cls + '\0';
    SetString(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, value);
  }

  void SetTitle(xcb_window_t window, const std::string& title) {
    SetString(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    SetString(window, netWmName_, utf8String_, title);
  }

  void SetTopLevelHints(xcb_window_t window, int x, int y, int w, int h, bool placed,
                        bool resizable = false) {
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window, wmProtocols_, XCB_ATOM_ATOM, 32, 1,
                        &wmDeleteWindow_);
    // WM_NORMAL_HINTS: a fixed size (or this size at least), and for the dialog the position
    // we ask for.
    std::uint32_t hints[18] = {};
    hints[0] = (placed ? (1u | 4u) : 0u) | 16u | (resizable ? 0u : 32u);  // PMinSize, PMaxSize
    hints[1] = static_cast<std::uint32_t>(x);
    hints[2] = static_cast<std::uint32_t>(y);
    hints[3] = static_cast<std::uint32_t>(w);
    hints[4] = static_cast<std::uint32_t>(h);
    hints[5] = static_cast<std::uint32_t>(resizable ? kPageWidth : w);
    hints[6] = static_cast<std::uint32_t>(resizable ? kEmbeddedTop + kPageHeight : h);
    hints[7] = static_cast<std::uint32_t>(w);
    hints[8] = static_cast<std::uint32_t>(h);
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  }

  void CreateMainWindows() {
    if (session_.options().embedded) {
      CreateEmbeddedWindow();
      return;
    }
    main_ = CreateWindow(screen_->root, 40, 40, kPageWidth, kPageHeight,
                         XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    SetClass(main_, "quillon-table", "QuillonTable");
    SetTitle(main_, session_.Title());
    SetTopLevelHints(main_, 40, 40, kPageWidth, kPageHeight, false);
    canvas_ = CreateWindow(main_, kCanvasLeftOnPage, kCanvasTopOnPage, kCanvasWidth,
                           kCanvasHeight,
                           XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                               XCB_EVENT_MASK_BUTTON_RELEASE);
    SetClass(canvas_, "sunawtcanvas", "SunAwtCanvas");
    xcb_map_window(conn_, canvas_);
    xcb_map_window(conn_, main_);
    page_ = session_.PagePixels();
    xcb_flush(conn_);
  }

  // The page's top-left corner in the embedded window: centred across it, below a strip.
  int PageLeft() const { return EmbeddedPageLeft(width_); }
  int CanvasLeft() const { return EmbeddedCanvasOrigin(width_).x; }
  int CanvasTop() const { return EmbeddedCanvasOrigin(width_).y; }

  void CreateEmbeddedWindow() {
    width_ = kEmbeddedWidth;
    height_ = kEmbeddedHeight;
    main_ = CreateWindow(screen_->root, 40, 40, width_, height_,
                         XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                             XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                         true);
    SetClass(main_, "quillon-table", "QuillonTable");
    SetTitle(main_, session_.Title());
    SetTopLevelHints(main_, 40, 40, width_, height_, false, true);
    xcb_map_window(conn_, main_);
    page_ = session_.PagePixels();
    xcb_flush(conn_);
  }

  void OpenDialog() {
    if (dialog_ != XCB_NONE) return;
    // Centred over the table.
    int x = 100, y = 100;
    const bool embedded = canvas_ == XCB_NONE;
    Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        conn_,
        xcb_translate_coordinates(conn_, embedded ? main_ : canvas_, screen_->root,
                                  static_cast<std::int16_t>(embedded ? CanvasLeft() : 0),
                                  static_cast<std::int16_t>(embedded ? CanvasTop() : 0)),
        nullptr));
    if (at) {
      x = at->dst_x + (kCanvasWidth - kDialogWidth) / 2;
      y = at->dst_y + (kCanvasHeight - kDialogHeight) / 2;
    }
    dialog_ = CreateWindow(screen_->root, x, y, kDialogWidth, kDialogHeight,
                           XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    SetClass(dialog_, "sunawtdialog", "SunAwtDialog");
    SetTitle(dialog_, "Leave Game?");
    SetTopLevelHints(dialog_, x, y, kDialogWidth, kDialogHeight, true);
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, dialog_, XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &main_);
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, dialog_, netWmWindowType_, XCB_ATOM_ATOM,
                        32, 1, &netWmWindowTypeDialog_);
    answers_ = CreateWindow(dialog_, 0, 0, kDialogWidth, kDialogHeight,
                            XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                XCB_EVENT_MASK_BUTTON_RELEASE);
    dialogPixels_ = session_.DialogPixels();
    xcb_map_window(conn_, answers_);
    xcb_map_window(conn_, dialog_);
    xcb_flush(conn_);
  }

  void CloseDialog() {
    if (dialog_ == XCB_NONE) return;
    xcb_destroy_window(conn_, dialog_);  // takes the answer window with it
    dialog_ = answers_ = XCB_NONE;
    xcb_flush(conn_);
  }

  void Draw(xcb_window_t window, const PixelRows& rows, int left = 0, int topAt = 0) {
    if (gc_ == 0) {
      gc_ = xcb_generate_id(conn_);
      xcb_create_gc(conn_, gc_, window, 0, nullptr);
    }
    const int stride = packer_.Stride(rows.width);
    const int rowsPerRequest =
        std::max<int>(1, static_cast<int>((maxRequestBytes_ - 64) / static_cast<std::size_t>(stride)));
    std::vector<std::uint8_t> buffer;
    for (int top = 0; top < rows.height; top += rowsPerRequest) {
      const int count = std::min(rowsPerRequest, rows.height - top);
      buffer.assign(static_cast<std::size_t>(stride) * count, 0);
      for (int r = 0; r < count; ++r) {
        packer_.PackRow(&rows.bgr[static_cast<std::size_t>(top + r) * rows.width * 3], rows.width,
                        &buffer[static_cast<std::size_t>(r) * stride]);
      }
      xcb_put_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc_,
                    static_cast<std::uint16_t>(rows.width), static_cast<std::uint16_t>(count),
                    static_cast<std::int16_t>(left), static_cast<std::int16_t>(topAt + top), 0,
                    packer_.depth(),
                    static_cast<std::uint32_t>(buffer.size()), buffer.data());
    }
    xcb_flush(conn_);
  }

  void DrawCanvas() {
    if (canvas_ == XCB_NONE) {
      Draw(main_, session_.CanvasPixels(), CanvasLeft(), CanvasTop());
    } else {
      Draw(canvas_, session_.CanvasPixels());
    }
  }

  // Carries out what the table asks for; true when the program should end.
  bool Apply(const TableReaction& reaction) {
    if (reaction.quit) return true;
    if (reaction.closeDialog) CloseDialog();
    if (reaction.redrawCanvas) DrawCanvas();
    if (reaction.openDialog) OpenDialog();
    return false;
  }

  int EventLoop() {
    for (;;) {
      Reply<xcb_generic_event_t> event(xcb_wait_for_event(conn_));
      if (!event) {
        std::fprintf(stderr, "quillon-table: lost the connection to the X server\n");
        return 1;
      }
      switch (event->response_type & 0x7f) {
        case XCB_EXPOSE: {
          const auto* e = reinterpret_cast<const xcb_expose_event_t*>(event.get());
          if (e->count != 0) break;
          if (e->window == canvas_) DrawCanvas();
          if (e->window == main_ && canvas_ == XCB_NONE) {
            Draw(main_, page_, PageLeft(), kEmbeddedTop);
            DrawCanvas();
          } else if (e->window == main_) {
            Draw(main_, page_);
          }
          if (e->window == answers_ && answers_ != XCB_NONE) Draw(answers_, dialogPixels_);
          break;
        }
        case XCB_BUTTON_PRESS: {
          const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event.get());
          if (e->detail != 1) break;
          if (e->event == canvas_) {
            session_.CanvasPress(e->event_x, e->event_y);
          } else if (e->event == main_ && canvas_ == XCB_NONE) {
            session_.CanvasPress(e->event_x - CanvasLeft(), e->event_y - CanvasTop());
          } else if (e->event == answers_) {
            session_.DialogPress(e->event_x, e->event_y);
          }
          break;
        }
        case XCB_BUTTON_RELEASE: {
          // A click counts when the button goes down and up on the same target.
          const auto* e = reinterpret_cast<const xcb_button_release_event_t*>(event.get());
          if (e->detail != 1) break;
          if (e->event == canvas_) {
            if (Apply(session_.CanvasRelease(e->event_x, e->event_y))) return 0;
          } else if (e->event == main_ && canvas_ == XCB_NONE) {
            if (Apply(session_.CanvasRelease(e->event_x - CanvasLeft(), e->event_y - CanvasTop()))) {
              return 0;
            }
          } else if (e->event == answers_) {
            if (Apply(session_.DialogRelease(e->event_x, e->event_y))) return 0;
          }
          break;
        }
        case XCB_CLIENT_MESSAGE: {
          const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
          if (e->type != wmProtocols_ || e->data.data32[0] != wmDeleteWindow_) break;
          if (e->window == main_) return 0;
          // Closing the question is the same as staying at the table.
          if (e->window == dialog_) Apply(session_.DialogClosed());
          break;
        }
        case XCB_CONFIGURE_NOTIFY: {
          // A resized embedded window re-centres the page: everything is drawn afresh.
          const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
          if (e->window != main_ || canvas_ != XCB_NONE) break;
          if (e->width == width_ && e->height == height_) break;
          width_ = e->width;
          height_ = e->height;
          xcb_clear_area(conn_, 1, main_, 0, 0, 0, 0);
          xcb_flush(conn_);
          break;
        }
        case XCB_DESTROY_NOTIFY: {
          const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get());
          if (e->window == main_) return 0;
          break;
        }
        default:
          break;
      }
    }
  }

  TableSession session_;
  xcb_connection_t* conn_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  PixelPacker packer_;
  std::size_t maxRequestBytes_ = 0;
  xcb_gcontext_t gc_ = 0;
  xcb_window_t main_ = XCB_NONE, canvas_ = XCB_NONE, dialog_ = XCB_NONE, answers_ = XCB_NONE;
  PixelRows page_, dialogPixels_;
  int width_ = 0, height_ = 0;  // the embedded window's size
  xcb_atom_t wmProtocols_ = 0, wmDeleteWindow_ = 0, netWmName_ = 0, utf8String_ = 0,
             netWmWindowType_ = 0, netWmWindowTypeDialog_ = 0;
};

}  // namespace
}  // namespace quillon::table

int main(int argc, char** argv) {
  using namespace quillon::table;
  TableProgramOptions options;
  if (const auto status = PrepareTable(argc, argv, options)) return *status;
  TableProgram program(std::move(options));
  return program.Run();
}
