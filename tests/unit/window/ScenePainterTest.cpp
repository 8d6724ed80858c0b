#include "window/ScenePainter.h"

#include <gtest/gtest.h>

#include "monitor/GameMonitor.h"

namespace quillon {
namespace {

constexpr std::uint32_t kSentinel = 0xff010203u;

std::uint32_t BitmapPixel(const DibImage& image, int x, int y) {
  const std::uint8_t* bgr = image.BufferRow(image.height() - 1 - y) + 3 * x;
  return 0xff000000u | (std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | bgr[0];
}

// Parts reaching past the buffer or past their bitmap paint only what lies inside both.
TEST(ScenePainter, EverythingIsClippedToTheBufferAndTheBitmap) {
  PanelBitmaps bitmaps;
  ASSERT_TRUE(bitmaps.Load());
  const DibImage& deal = *bitmaps.Find(kDealBitmap);
  ASSERT_EQ(deal.width(), 74);
  DisplayScene scene;
  scene.width = 20, scene.height = 12;
  scene.items = {
      ScenePicture{kDealBitmap, -10, -5, SceneRect{60, 20, 30, 30}},
      SceneCard{SceneRect{15, 6, 24, 45}},
      SceneArrow{-1, -40, 3, kArrowColour},
      ScenePicture{12345, 0, 0, SceneRect{0, 0, 5, 5}},  // no such bitmap: nothing
      SceneFill{SceneRect{-100, 11, 1000, 1000}, SceneColour{9, 9, 9}},
  };
  ScenePixels out(scene.width, scene.height, kSentinel);
  PaintScene(scene, bitmaps, out);
  // The picture covers x 0..3 (bitmap columns 70..73) and y 0..4 (rows 25..29).
  EXPECT_EQ(out.At(3, 1), BitmapPixel(deal, 73, 26));
  EXPECT_EQ(out.At(0, 4), BitmapPixel(deal, 70, 29));
  EXPECT_EQ(out.At(4, 8), kSentinel);
  EXPECT_EQ(out.At(5, 1), kSentinel);
  // The card's left edge and top, cut by the buffer's right and bottom.
  EXPECT_EQ(out.At(15, 9), PixelOf(kCardOutlineColour));
  EXPECT_EQ(out.At(16, 6), PixelOf(kCardOutlineColour));
  EXPECT_EQ(out.At(16, 9), PixelOf(kCardColour));
  // The head of the arrow at the top edge, and the fill's last row.
  EXPECT_EQ(out.At(1, 0), PixelOf(kArrowColour));
  EXPECT_EQ(out.At(19, 11), 0xff090909u);
}

// With no art at all the scene still has the fill and the cards, and paints them.
TEST(ScenePainter, BareArtPaintsTheFillAndTheCards) {
  PaintInputs in;
  in.state = HandDealt;
  for (int i = 0; i < 5; ++i) SetCard(in.snapshot.slots[i], i, i % 4, false);
  in.status = "Ready";
  const PanelBitmaps none;
  const DisplayScene scene = BuildDisplayScene(in, none.Sizes(), 227, 328);
  ScenePixels out(227, 328, kSentinel);
  PaintScene(scene, none, out);
  EXPECT_EQ(out.At(0, 0), PixelOf(kMissingBackgroundColour));
  EXPECT_EQ(out.At(37, 80), PixelOf(kCardOutlineColour));
  EXPECT_EQ(out.At(50, 80), PixelOf(kCardColour));
  for (const SceneItem& item : scene.items) {
    EXPECT_FALSE(std::holds_alternative<ScenePicture>(item)) << "a picture without its bitmap";
  }
}

}  // namespace
}  // namespace quillon
