// The lettering painted into pixels, on a small strip made here: which strips it takes, how
// far each character advances, where aligned runs land and how ink is blended.
#include <gtest/gtest.h>

#include "window/SceneLettering.h"

namespace quillon {
namespace {

constexpr int kCell = 4, kHeight = 3;

// A strip of 96 cells, white, with ink in the given cell: `grey` at columns 0..lastInk.
DibImage Strip(int cells, char ch, int lastInk, std::uint8_t grey) {
  PixelRows rows;
  rows.width = cells * kCell;
  rows.height = kHeight;
  rows.bgr.assign(static_cast<std::size_t>(rows.width * rows.height * 3), 0xff);
  const int cell = ch - SceneLettering::kFirst;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x <= lastInk; ++x) {
      for (int c = 0; c < 3; ++c) {
        rows.bgr[static_cast<std::size_t>((y * rows.width + cell * kCell + x) * 3 + c)] = grey;
      }
    }
  }
  DibImage image;
  EXPECT_TRUE(LoadFromPixels(image, rows));
  return image;
}

SceneText TextRun(const std::string& text, int align) {
  SceneText run;
  run.text = text;
  run.rect = SceneRect{2, 1, 20, 6};
  run.align = align;
  return run;
}

// The columns of row `y` that are not white, as a string of '#' and '.'.
std::string Row(const ScenePixels& out, int y) {
  std::string row;
  for (int x = 0; x < out.width; ++x) row += out.At(x, y) == 0xffffffffu ? '.' : '#';
  return row;
}

TEST(SceneLettering, OnlyAStripOf96EqualCellsIsTaken) {
  SceneLettering lettering;
  EXPECT_FALSE(lettering.Load(DibImage{}));
  EXPECT_TRUE(lettering.empty());
  EXPECT_FALSE(lettering.Load(Strip(95, 'A', 1, 0)));
  EXPECT_TRUE(lettering.empty());
  ScenePixels out(24, 8, 0xffffffffu);
  lettering.Draw(TextRun("A", kTextLeft | kTextTop), out);
  EXPECT_EQ(Row(out, 1), std::string(24, '.'));  // an empty lettering draws nothing
  EXPECT_TRUE(lettering.Load(Strip(96, 'A', 1, 0)));
  EXPECT_FALSE(lettering.empty());
}

TEST(SceneLettering, RunsAdvanceAndAlignAsTheQtLetteringDoes) {
  SceneLettering lettering;
  ASSERT_TRUE(lettering.Load(Strip(96, 'A', 1, 0)));
  // 'A' has ink in its first two columns: it advances 3. A cell without ink advances a
  // quarter of the height (0 here); anything past ASCII is one '?', which has none.
  EXPECT_EQ(lettering.TextWidth("A"), 2);
  EXPECT_EQ(lettering.TextWidth("AA"), 5);
  EXPECT_EQ(lettering.TextWidth("A\xc3\xa9" "A"), 5);
  const struct {
    int align;
    int row;
    const char* ink;
  } cases[] = {
      {kTextLeft | kTextTop, 1, "..##.##................."},
      {kTextRight | kTextTop, 1, ".................##.##.."},  // ends at the right edge, 22
      {kTextLeft | kTextBottom, 4, "..##.##................."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.align);
    ScenePixels out(24, 8, 0xffffffffu);
    SceneText run = TextRun("AA", c.align);
    lettering.Draw(run, out);
    EXPECT_EQ(Row(out, c.row), c.ink);
    EXPECT_EQ(Row(out, c.row + kHeight), std::string(24, '.'));  // the run is 3 rows high
  }
}

TEST(SceneLettering, InkIsBlendedByItsCoverage) {
  SceneLettering lettering;
  ASSERT_TRUE(lettering.Load(Strip(96, 'A', 0, 128)));  // half-grey ink
  ScenePixels out(24, 8, 0xffffffffu);
  SceneText run = TextRun("A", kTextLeft | kTextTop);
  lettering.Draw(run, out);
  EXPECT_EQ(out.At(2, 1), 0xff808080u);  // black at coverage 127 over white
  run.colour = SceneColour{255, 0, 0};
  ScenePixels blue(24, 8, 0xff0000ffu);
  lettering.Draw(run, blue);
  EXPECT_EQ(blue.At(2, 1), 0xff7f0080u);  // red at coverage 127 over blue
  EXPECT_EQ(blue.At(3, 1), 0xff0000ffu);
}

}  // namespace
}  // namespace quillon
