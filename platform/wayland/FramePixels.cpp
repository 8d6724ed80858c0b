#include "platform/wayland/FramePixels.h"

#include <cstring>

namespace quillon::wayland {

namespace {

struct ChannelPlaces {
  int blue;
  int green;
  int red;
};

ChannelPlaces PlacesOf(FrameLayout layout) {
  switch (layout) {
    case FrameLayout::kBGRx:
      return {0, 1, 2};
    case FrameLayout::kRGBx:
      return {2, 1, 0};
    case FrameLayout::kxRGB:
      return {3, 2, 1};
    case FrameLayout::kxBGR:
      return {1, 2, 3};
  }
  return {0, 1, 2};
}

}  // namespace

bool FrameFits(const FrameView& frame) {
  if (frame.data == nullptr || frame.width <= 0 || frame.height <= 0 || frame.stride <= 0) {
    return false;
  }
  const auto width = static_cast<std::uint64_t>(frame.width);
  const auto height = static_cast<std::uint64_t>(frame.height);
  const auto stride = static_cast<std::uint64_t>(frame.stride);
  if (stride < width * 4) return false;
  // The last row needs only its pixels, not a whole stride.
  const std::uint64_t needed = stride * (height - 1) + width * 4;
  return needed <= frame.size;
}

bool CopyFrameRect(const FrameView& frame, const PortRect& rect, PixelRows& out) {
  if (!FrameFits(frame)) return false;
  if (rect.left < 0 || rect.top < 0 || rect.right > frame.width || rect.bottom > frame.height ||
      rect.width() <= 0 || rect.height() <= 0) {
    return false;
  }
  const ChannelPlaces at = PlacesOf(frame.layout);
  const auto w = static_cast<std::size_t>(rect.width());
  const auto h = static_cast<std::size_t>(rect.height());
  out.width = rect.width();
  out.height = rect.height();
  out.bgr.resize(w * h * 3);
  std::uint8_t* dst = out.bgr.data();
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* src = frame.data +
                              static_cast<std::size_t>(rect.top + static_cast<std::int32_t>(y)) *
                                  static_cast<std::size_t>(frame.stride) +
                              static_cast<std::size_t>(rect.left) * 4;
    for (std::size_t x = 0; x < w; ++x, src += 4, dst += 3) {
      dst[0] = src[at.blue];
      dst[1] = src[at.green];
      dst[2] = src[at.red];
    }
  }
  return true;
}

bool KeepFrame(const FrameView& frame, KeptFrame& kept) {
  if (!FrameFits(frame)) return false;
  const auto row = static_cast<std::size_t>(frame.width) * 4;
  kept.bytes.resize(row * static_cast<std::size_t>(frame.height));
  for (std::int32_t y = 0; y < frame.height; ++y) {
    std::memcpy(kept.bytes.data() + static_cast<std::size_t>(y) * row,
                frame.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.stride),
                row);
  }
  kept.width = frame.width;
  kept.height = frame.height;
  kept.layout = frame.layout;
  return true;
}

}  // namespace quillon::wayland
