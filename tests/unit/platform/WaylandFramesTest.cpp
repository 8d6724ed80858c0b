// The copy of screen-cast frames into the port's pixel rows: every pixel layout, rows with
// padding, rectangles at the edges, and frames whose numbers do not fit their bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/wayland/FramePixels.h"

namespace quillon::wayland {
namespace {

// A frame of `width` x `height` pixels whose pixel (x, y) has blue x, green y, red x + y + 1,
// stored in `layout` with `pad` spare bytes after each row (filled with 0xEE, as is the
// unused byte of each pixel).
std::vector<std::uint8_t> MakeFrame(FrameLayout layout, int width, int height, int pad) {
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t b = static_cast<std::uint8_t>(x);
      const std::uint8_t g = static_cast<std::uint8_t>(y);
      const std::uint8_t r = static_cast<std::uint8_t>(x + y + 1);
      const std::uint8_t u = 0xEE;
      switch (layout) {
        case FrameLayout::kBGRx:
          bytes.insert(bytes.end(), {b, g, r, u});
          break;
        case FrameLayout::kRGBx:
          bytes.insert(bytes.end(), {r, g, b, u});
          break;
        case FrameLayout::kxRGB:
          bytes.insert(bytes.end(), {u, r, g, b});
          break;
        case FrameLayout::kxBGR:
          bytes.insert(bytes.end(), {u, b, g, r});
          break;
      }
    }
    bytes.insert(bytes.end(), static_cast<std::size_t>(pad), 0xEE);
  }
  return bytes;
}

std::vector<std::uint8_t> ExpectedBgr(const PortRect& rect) {
  std::vector<std::uint8_t> bgr;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      bgr.insert(bgr.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                             static_cast<std::uint8_t>(x + y + 1)});
    }
  }
  return bgr;
}

TEST(WaylandFrames, EveryLayoutAndPaddingCopiesTheExactPixels) {
  struct Case {
    FrameLayout layout;
    int pad;
    PortRect rect;
  };
  const Case cases[] = {
      {FrameLayout::kBGRx, 0, {0, 0, 7, 5}},   // the whole frame
      {FrameLayout::kRGBx, 12, {2, 1, 6, 4}},  // inside, rows padded
      {FrameLayout::kxRGB, 4, {6, 4, 7, 5}},   // the last pixel alone
      {FrameLayout::kxBGR, 8, {0, 4, 7, 5}},   // the last row, whose padding may be cut off
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = MakeFrame(c.layout, 7, 5, c.pad);
    // The last row's padding is not needed: a buffer that ends with the last pixel is whole.
    bytes.resize(bytes.size() - static_cast<std::size_t>(c.pad));
    const FrameView view{bytes.data(), bytes.size(), 7, 5, 7 * 4 + c.pad, c.layout};
    PixelRows out;
    ASSERT_TRUE(CopyFrameRect(view, c.rect, out)) << static_cast<int>(c.layout);
    EXPECT_EQ(out.width, c.rect.width());
    EXPECT_EQ(out.height, c.rect.height());
    EXPECT_EQ(out.bgr, ExpectedBgr(c.rect)) << static_cast<int>(c.layout);

    // Kept and read back, the frame gives the same pixels.
    KeptFrame kept;
    ASSERT_TRUE(KeepFrame(view, kept));
    PixelRows again;
    ASSERT_TRUE(CopyFrameRect(kept.View(), c.rect, again));
    EXPECT_EQ(again.bgr, out.bgr);
  }
}

TEST(WaylandFrames, RectanglesOutsideTheFrameAreRefusedAndLeaveTheRowsAlone) {
  std::vector<std::uint8_t> bytes = MakeFrame(FrameLayout::kBGRx, 4, 3, 0);
  const FrameView view{bytes.data(), bytes.size(), 4, 3, 16, FrameLayout::kBGRx};
  const PortRect refused[] = {
      {-1, 0, 2, 2}, {0, -1, 2, 2}, {0, 0, 5, 3}, {0, 0, 4, 4}, {2, 1, 2, 3}, {3, 2, 1, 1},
  };
  for (const PortRect& rect : refused) {
    PixelRows out;
    out.width = 9;
    out.bgr = {1, 2, 3};
    EXPECT_FALSE(CopyFrameRect(view, rect, out)) << rect.left << "," << rect.top;
    EXPECT_EQ(out.width, 9);
    EXPECT_EQ(out.bgr, (std::vector<std::uint8_t>{1, 2, 3}));
  }
}

TEST(WaylandFrames, FramesThatDoNotFitTheirBytesAreRefused) {
  std::vector<std::uint8_t> bytes(4 * 3 * 4, 0);
  const std::int32_t big = std::numeric_limits<std::int32_t>::max();
  struct Case {
    const char* what;
    FrameView view;
    bool fits;
  };
  const Case cases[] = {
      {"exact", {bytes.data(), bytes.size(), 4, 3, 16, FrameLayout::kBGRx}, true},
      {"one byte short", {bytes.data(), bytes.size() - 1, 4, 3, 16, FrameLayout::kBGRx}, false},
      {"stride shorter than a row", {bytes.data(), bytes.size(), 4, 3, 15, FrameLayout::kBGRx},
       false},
      {"stride past the end", {bytes.data(), bytes.size(), 4, 3, 20, FrameLayout::kBGRx}, false},
      {"no bytes", {nullptr, 0, 4, 3, 16, FrameLayout::kBGRx}, false},
      {"no width", {bytes.data(), bytes.size(), 0, 3, 16, FrameLayout::kBGRx}, false},
      {"negative height", {bytes.data(), bytes.size(), 4, -3, 16, FrameLayout::kBGRx}, false},
      {"huge sizes", {bytes.data(), bytes.size(), big, big, big, FrameLayout::kBGRx}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameFits(c.view), c.fits) << c.what;
    KeptFrame kept;
    kept.width = 1;
    EXPECT_EQ(KeepFrame(c.view, kept), c.fits) << c.what;
    if (!c.fits) {
      EXPECT_EQ(kept.width, 1) << c.what;
    }
  }
}

}  // namespace
}  // namespace quillon::wayland
