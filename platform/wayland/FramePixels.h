// Frames of a screen cast as the port hands them on: the four-byte pixel layouts a PipeWire
// video stream may carry, and the copy of a rectangle of such a frame into the port's
// top-down blue-green-red rows. No PipeWire here, so that the copy can be tested alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/DesktopPort.h"

namespace quillon::wayland {

// Byte order in memory of the four bytes of one pixel; "x" is a byte that is not used, "A"
// is alpha, which the screen's own pixels do not need (a screen is opaque).
enum class FrameLayout { kBGRx, kRGBx, kxRGB, kxBGR };

// One frame: `height` rows of `width` pixels, `stride` bytes from one row to the next, the
// whole of it in `size` bytes at `data`.
struct FrameView {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  FrameLayout layout = FrameLayout::kBGRx;
};

// Whether the view describes a frame that lies wholly inside its bytes: positive sizes, a
// stride that holds a row, and every row within `size` (arithmetic that cannot overflow).
bool FrameFits(const FrameView& frame);

// Copies `rect` of the frame into `out` (blue, green, red per pixel, rows top to bottom, no
// padding). False, with `out` untouched, when the frame does not fit its bytes or the
// rectangle is empty or not wholly inside the frame.
bool CopyFrameRect(const FrameView& frame, const PortRect& rect, PixelRows& out);

// A frame kept for later reads: its rows packed (stride = width * 4), in its own layout.
struct KeptFrame {
  std::int32_t width = 0;
  std::int32_t height = 0;
  FrameLayout layout = FrameLayout::kBGRx;
  std::vector<std::uint8_t> bytes;
  FrameView View() const {
    return FrameView{bytes.data(), bytes.size(), width, height, width * 4, layout};
  }
};

// Replaces `kept` with a packed copy of `frame`; false (and `kept` untouched) when the frame
// does not fit its bytes.
bool KeepFrame(const FrameView& frame, KeptFrame& kept);

}  // namespace quillon::wayland
