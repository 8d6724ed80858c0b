#include "monitor/DibImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/fake/FakeDesktop.h"

namespace quillon {
namespace {

struct Bgr {
  std::uint8_t b, g, r;
  bool operator==(const Bgr&) const = default;
};

// Top-down rows where pixel (x, y) is f(x, y).
PixelRows MakeRows(std::int32_t w, std::int32_t h, const std::function<Bgr(int, int)>& f) {
  PixelRows rows;
  rows.width = w;
  rows.height = h;
  rows.bgr.resize(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Bgr c = f(x, y);
      std::uint8_t* p = &rows.bgr[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  }
  return rows;
}

Bgr Pattern(int x, int y) {
  return Bgr{static_cast<std::uint8_t>(x * 7 + 1), static_cast<std::uint8_t>(y * 11 + 2),
             static_cast<std::uint8_t>(x + y + 3)};
}

DibImage MakeImage(std::int32_t w, std::int32_t h, const std::function<Bgr(int, int)>& f) {
  DibImage image;
  EXPECT_TRUE(LoadFromPixels(image, MakeRows(w, h, f)));
  return image;
}

// Pixel at column x, picture row y (from the top).
Bgr PixelAt(const DibImage& image, int x, int y) {
  const std::uint8_t* p = image.BufferRow(image.height() - 1 - y) + 3 * x;
  return Bgr{p[0], p[1], p[2]};
}

bool HeaderIsZero(const DibImage& image) {
  const BitmapInfoHeader zero{};
  return std::memcmp(&image.header, &zero, sizeof zero) == 0;
}

bool PaddingIsZero(const DibImage& image) {
  for (int r = 0; r < image.height(); ++r) {
    for (int i = image.width() * 3; i < image.stride(); ++i) {
      if (image.BufferRow(r)[i] != 0) return false;
    }
  }
  return true;
}

TEST(DibImageLayout, StrideHeaderRowOrderAndPaddingForEveryWidthInUse) {
  const struct {
    std::int32_t width;
    std::int32_t stride;
  } cases[] = {{6, 20},   {10, 32},  {15, 48},  {31, 96}, {47, 144},
               {62, 188}, {75, 228}, {90, 272}, {110, 332}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(DibImage::Stride(c.width), c.stride);
    const std::int32_t h = 13;
    DibImage image = MakeImage(c.width, h, Pattern);
    EXPECT_EQ(image.header.size, 40u);
    EXPECT_EQ(image.header.width, c.width);
    EXPECT_EQ(image.header.height, h);
    EXPECT_EQ(image.header.planes, 1);
    EXPECT_EQ(image.header.bitCount, 24);
    EXPECT_EQ(image.header.compression, 0u);
    EXPECT_EQ(image.header.sizeImage, static_cast<std::uint32_t>(c.stride * h));
    EXPECT_EQ(image.header.xPelsPerMeter, 0);
    EXPECT_EQ(image.header.yPelsPerMeter, 0);
    EXPECT_EQ(image.header.clrUsed, 0u);
    EXPECT_EQ(image.header.clrImportant, 0u);
    EXPECT_TRUE(PaddingIsZero(image));
    // The top picture row is the last buffer row; every pixel sits at
    // (h - 1 - y) * stride + 3x.
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const std::uint8_t* p = image.pixels + (h - 1 - y) * c.stride + 3 * x;
        ASSERT_EQ((Bgr{p[0], p[1], p[2]}), Pattern(x, y)) << x << "," << y;
      }
    }
  }
}

TEST(DibImageLayout, EmptyFreeAndMove) {
  DibImage image;
  EXPECT_TRUE(image.empty());
  EXPECT_TRUE(HeaderIsZero(image));

  image = MakeImage(6, 2, Pattern);
  DibImage moved(std::move(image));
  EXPECT_TRUE(image.empty());  // NOLINT(bugprone-use-after-move): the moved-from state matters
  EXPECT_TRUE(HeaderIsZero(image));
  EXPECT_EQ(PixelAt(moved, 5, 1), Pattern(5, 1));

  Free(moved);
  EXPECT_TRUE(moved.empty());
  EXPECT_TRUE(HeaderIsZero(moved));
}

TEST(DibImageLayout, LoadFromPixelsRefusesBadInputAndLeavesTheImageEmpty) {
  PixelRows wrongSize = MakeRows(4, 4, Pattern);
  wrongSize.bgr.pop_back();
  PixelRows zeroWidth;
  zeroWidth.height = 3;
  PixelRows huge;
  huge.width = 1 << 20;
  huge.height = 1 << 20;
  for (const PixelRows* rows : {&wrongSize, &zeroWidth, &huge}) {
    DibImage image = MakeImage(3, 3, Pattern);
    EXPECT_FALSE(LoadFromPixels(image, *rows));
    EXPECT_TRUE(image.empty());
    EXPECT_TRUE(HeaderIsZero(image));
  }
}

TEST(DibImageLayout, LoadFromPixelsTakesAPartInsideTheRowsOnly) {
  const PixelRows rows = MakeRows(9, 6, Pattern);
  DibImage part;
  ASSERT_TRUE(LoadFromPixels(part, rows, PortRect{2, 1, 7, 5}));
  ASSERT_EQ(part.width(), 5);
  ASSERT_EQ(part.height(), 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      const Bgr want = Pattern(x + 2, y + 1);
      const Bgr got = PixelAt(part, x, y);
      EXPECT_TRUE(got.b == want.b && got.g == want.g && got.r == want.r) << x << "," << y;
    }
  }
  for (const PortRect& outside :
       {PortRect{-1, 0, 3, 3}, PortRect{0, 0, 10, 6}, PortRect{0, 4, 9, 7}, PortRect{3, 3, 3, 5}}) {
    DibImage image = MakeImage(3, 3, Pattern);
    EXPECT_FALSE(LoadFromPixels(image, rows, outside));
    EXPECT_TRUE(HeaderIsZero(image));
  }
}

TEST(MatchWhole, ComparesSizeAndEveryByteIncludingPadding) {
  DibImage reference = MakeImage(31, 31, Pattern);
  DibImage same = MakeImage(31, 31, Pattern);
  EXPECT_TRUE(MatchWhole(reference, same));

  DibImage oneOff = MakeImage(31, 31, [](int x, int y) {
    Bgr c = Pattern(x, y);
    if (x == 30 && y == 0) c.r ^= 1;
    return c;
  });
  EXPECT_FALSE(MatchWhole(reference, oneOff));

  // Identical buffers (all black, 24 bytes) but different shapes.
  auto black = [](int, int) { return Bgr{0, 0, 0}; };
  DibImage wide = MakeImage(8, 1, black);
  DibImage narrow = MakeImage(4, 2, black);
  ASSERT_EQ(wide.header.sizeImage, narrow.header.sizeImage);
  EXPECT_FALSE(MatchWhole(wide, narrow));
  EXPECT_FALSE(MatchWhole(narrow, wide));

  // The row padding is part of the comparison.
  same.BufferRow(3)[31 * 3] = 1;
  EXPECT_FALSE(MatchWhole(reference, same));

  DibImage empty;
  DibImage alsoEmpty;
  EXPECT_FALSE(MatchWhole(empty, alsoEmpty));
  EXPECT_FALSE(MatchWhole(empty, reference));
  EXPECT_FALSE(MatchWhole(reference, empty));
}

// A strip of cells `cellWidth` wide whose cell n is filled with the colour n * 40 + pattern.
DibImage MakeStrip(int cells, int cellWidth, int height) {
  return MakeImage(cells * cellWidth, height, [cellWidth](int x, int y) {
    const int n = x / cellWidth;
    return Bgr{static_cast<std::uint8_t>(n * 40 + x % cellWidth),
               static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(n)};
  });
}

// The picture of columns [left, left + w) of `strip` (all rows), as a new image `sampleWidth`
// wide; columns beyond w are grey.
DibImage CutColumns(const DibImage& strip, int left, int w, int sampleWidth) {
  return MakeImage(sampleWidth, strip.height(), [&](int x, int y) {
    return x < w ? PixelAt(strip, left + x, y) : Bgr{128, 128, 128};
  });
}

TEST(MatchCell, BetStripCellComparesItsColumnsAndIgnoresPadding) {
  DibImage strip = MakeStrip(5, 6, 9);  // the 30 x 9 bet digits
  DibImage three = CutColumns(strip, 12, 6, 6);
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(MatchCell(CellRect{6 * n, 0, 6 * n + 6, 9}, strip, three), n == 2) << n;
  }
  // Sample padding (two bytes per row at width 6) is never looked at.
  three.BufferRow(0)[18] = 0xAA;
  three.BufferRow(8)[19] = 0x55;
  EXPECT_TRUE(MatchCell(CellRect{12, 0, 18, 9}, strip, three));
  // A wider sample is compared only over the cell's width from its column 0.
  DibImage wider = CutColumns(strip, 12, 6, 11);
  EXPECT_TRUE(MatchCell(CellRect{12, 0, 18, 9}, strip, wider));
  // One changed byte inside the cell breaks the match.
  three.BufferRow(4)[17] ^= 0x80;
  EXPECT_FALSE(MatchCell(CellRect{12, 0, 18, 9}, strip, three));
}

TEST(MatchCell, RankStripBandsSelectRedOrBlackGlyph) {
  // 140 x 40: upper 20 picture rows hold black glyphs, lower 20 the red ones. Buffer rows count
  // from the bottom, so buffer rows 0..19 are the red band.
  DibImage strip = MakeImage(140, 40, [](int x, int y) {
    const bool ink = (x % 10 + y) % 3 == 0 && x / 10 == 4;
    const Bgr paper{255, 255, 255};
    if (!ink) return paper;
    return y >= 20 ? Bgr{0, 0, 200} : Bgr{0, 0, 0};
  });
  DibImage redSix = MakeImage(10, 20, [&](int x, int y) { return PixelAt(strip, 40 + x, 20 + y); });
  DibImage blackSix = MakeImage(10, 20, [&](int x, int y) { return PixelAt(strip, 40 + x, y); });
  const CellRect lower{40, 0, 50, 20};
  const CellRect upper{40, 20, 50, 40};
  EXPECT_TRUE(MatchCell(lower, strip, redSix));
  EXPECT_FALSE(MatchCell(upper, strip, redSix));
  EXPECT_TRUE(MatchCell(upper, strip, blackSix));
  EXPECT_FALSE(MatchCell(lower, strip, blackSix));
}

TEST(MatchCell, EmptyCellMatchesAndCellsOutsideTheStripDoNot) {
  DibImage strip = MakeStrip(5, 15, 10);
  DibImage sample = CutColumns(strip, 0, 15, 15);
  EXPECT_TRUE(MatchCell(CellRect{0, 5, 15, 5}, strip, sample));
  EXPECT_TRUE(MatchCell(CellRect{0, 7, 15, 3}, strip, sample));
  const CellRect outside[] = {
      {-15, 0, 0, 10}, {70, 0, 85, 10}, {0, 0, 15, 11}, {0, -1, 15, 9}, {10, 0, 5, 10}};
  for (const CellRect& cell : outside) {
    EXPECT_FALSE(MatchCell(cell, strip, sample)) << cell.left << "," << cell.top;
  }
  DibImage tooSmall = CutColumns(strip, 0, 10, 10);
  EXPECT_FALSE(MatchCell(CellRect{0, 0, 15, 10}, strip, tooSmall));
}

// Digit strip: ten 10 x 13 glyphs, white strokes on green. Glyph g lights the pixels where
// (k * 3 + r + g) % 5 == 0, so every glyph differs from every other.
bool GlyphInk(int g, int k, int r) { return (k * 3 + r + g) % 5 == 0 || (g == 7 && k == 9); }

DibImage MakeDigitStrip() {
  return MakeImage(100, 13, [](int x, int y) {
    return GlyphInk(x / 10, x % 10, y) ? Bgr{255, 255, 255} : Bgr{0, 128, 0};
  });
}

// A 110 x 13 token field showing glyph g at column x0 over `background`.
DibImage MakeField(int g, int x0, Bgr background) {
  return MakeImage(110, 13, [=](int x, int y) {
    const bool inGlyph = x >= x0 && x < x0 + 10;
    return inGlyph && GlyphInk(g, x - x0, y) ? Bgr{255, 255, 255} : background;
  });
}

TEST(MatchWhiteGlyph, MatchesTheGlyphOnAnyBackground) {
  DibImage strip = MakeDigitStrip();
  for (Bgr background : {Bgr{0, 128, 0}, Bgr{128, 128, 128}, Bgr{254, 255, 255}, Bgr{0, 0, 0}}) {
    DibImage field = MakeField(7, 37, background);
    EXPECT_TRUE(MatchWhiteGlyph(field, 37, strip, 7));
    for (int g = 0; g < 10; ++g) {
      if (g != 7) {
        EXPECT_FALSE(MatchWhiteGlyph(field, 37, strip, g)) << g;
      }
    }
    EXPECT_FALSE(MatchWhiteGlyph(field, 36, strip, 7));
  }
}

TEST(MatchWhiteGlyph, OneStrayWhitePixelOrNearWhiteInkFails) {
  DibImage strip = MakeDigitStrip();
  DibImage field = MakeField(7, 37, Bgr{128, 128, 128});
  ASSERT_TRUE(MatchWhiteGlyph(field, 37, strip, 7));
  // Column 0 of picture row 1 is not ink in glyph 7; whitening it alone breaks the match.
  ASSERT_FALSE(GlyphInk(7, 0, 1));
  std::memset(field.BufferRow(13 - 1 - 1) + 37 * 3, 255, 3);
  EXPECT_FALSE(MatchWhiteGlyph(field, 37, strip, 7));

  // Ink that is almost white is not white.
  DibImage faint = MakeImage(110, 13, [](int x, int y) {
    const bool ink = x >= 37 && x < 47 && GlyphInk(7, x - 37, y);
    return ink ? Bgr{255, 254, 255} : Bgr{0, 128, 0};
  });
  EXPECT_FALSE(MatchWhiteGlyph(faint, 37, strip, 7));
}

TEST(MatchWhiteGlyph, OutOfRangeArgumentsFail) {
  DibImage strip = MakeDigitStrip();
  DibImage field = MakeField(0, 100, Bgr{0, 128, 0});
  EXPECT_TRUE(MatchWhiteGlyph(field, 100, strip, 0));
  EXPECT_FALSE(MatchWhiteGlyph(field, 101, strip, 0));
  EXPECT_FALSE(MatchWhiteGlyph(field, -1, strip, 0));
  EXPECT_FALSE(MatchWhiteGlyph(field, 0, strip, 10));
  EXPECT_FALSE(MatchWhiteGlyph(field, 0, strip, -1));
  DibImage shortSample = MakeImage(110, 12, Pattern);
  EXPECT_FALSE(MatchWhiteGlyph(shortSample, 0, strip, 0));
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(LoadBmp, ReadsAFileWrittenByImageMagick) {
  // 5 x 3, black, with (0,0) = rgb(10,20,30), (4,0) = rgb(200,100,50), (0,2) = rgb(1,2,3) and a
  // white centre (2,1). Made with: convert -size 5x3 xc:black -draw 'point ...' BMP3:...
  const auto bytes = ReadAll(QUILLON_TEST_DATA "/magick5x3.bmp");
  ASSERT_FALSE(bytes.empty());
  DibImage image;
  ASSERT_TRUE(LoadBmp(image, bytes.data(), bytes.size()));
  EXPECT_EQ(image.width(), 5);
  EXPECT_EQ(image.height(), 3);
  EXPECT_EQ(image.stride(), 16);
  EXPECT_EQ(PixelAt(image, 0, 0), (Bgr{30, 20, 10}));
  EXPECT_EQ(PixelAt(image, 4, 0), (Bgr{50, 100, 200}));
  EXPECT_EQ(PixelAt(image, 0, 2), (Bgr{3, 2, 1}));
  EXPECT_EQ(PixelAt(image, 2, 1), (Bgr{255, 255, 255}));
  EXPECT_EQ(PixelAt(image, 3, 2), (Bgr{0, 0, 0}));
  EXPECT_TRUE(PaddingIsZero(image));
}

TEST(LoadBmp, EncodeRoundTripTopDownFilesAndDirtyPadding) {
  DibImage original = MakeImage(47, 16, Pattern);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(EncodeBmp(original, bytes));
  ASSERT_EQ(bytes.size(), 54u + 144u * 16u);
  DibImage back;
  ASSERT_TRUE(LoadBmp(back, bytes.data(), bytes.size()));
  EXPECT_TRUE(MatchWhole(original, back));

  // Same picture stored top-down: negative height, rows reversed in the file.
  std::vector<std::uint8_t> topDown = bytes;
  Put32(topDown, 22, static_cast<std::uint32_t>(-16));
  for (int r = 0; r < 16; ++r) {
    std::memcpy(&topDown[54 + r * 144], &bytes[54 + (15 - r) * 144], 144);
  }
  DibImage flipped;
  ASSERT_TRUE(LoadBmp(flipped, topDown.data(), topDown.size()));
  EXPECT_EQ(flipped.height(), 16);  // always stored bottom-up
  EXPECT_TRUE(MatchWhole(original, flipped));

  // Garbage in the file's row padding does not reach the image.
  std::vector<std::uint8_t> dirty = bytes;
  for (int r = 0; r < 16; ++r) dirty[54 + r * 144 + 141] = 0xEE;
  DibImage clean;
  ASSERT_TRUE(LoadBmp(clean, dirty.data(), dirty.size()));
  EXPECT_TRUE(MatchWhole(original, clean));
}

TEST(LoadBmp, MalformedFilesFailAndLeaveTheImageEmpty) {
  DibImage source = MakeImage(6, 4, Pattern);
  std::vector<std::uint8_t> good;
  ASSERT_TRUE(EncodeBmp(source, good));  // 54 + 20 * 4 = 134 bytes

  using Edit = std::function<void(std::vector<std::uint8_t>&)>;
  const struct {
    const char* what;
    Edit edit;
  } cases[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"header only", [](auto& b) { b.resize(54); }},
      {"last row cut", [](auto& b) { b.pop_back(); }},
      {"cut inside the info header", [](auto& b) { b.resize(30); }},
      {"bad magic", [](auto& b) { b[0] = 'X'; }},
      {"32 bits per pixel", [](auto& b) { Put16(b, 28, 32); }},
      {"8 bits per pixel", [](auto& b) { Put16(b, 28, 8); }},
      {"RLE8 compression", [](auto& b) { Put32(b, 30, 1); }},
      {"bitfields compression", [](auto& b) { Put32(b, 30, 3); }},
      {"two planes", [](auto& b) { Put16(b, 26, 2); }},
      {"core header", [](auto& b) { Put32(b, 14, 12); }},
      {"unknown header size", [](auto& b) { Put32(b, 14, 64); }},
      {"zero width", [](auto& b) { Put32(b, 18, 0); }},
      {"negative width", [](auto& b) { Put32(b, 18, static_cast<std::uint32_t>(-6)); }},
      {"zero height", [](auto& b) { Put32(b, 22, 0); }},
      {"most negative height", [](auto& b) { Put32(b, 22, 0x80000000u); }},
      {"absurd width", [](auto& b) { Put32(b, 18, 100000); }},
      {"absurd area", [](auto& b) {
         Put32(b, 18, 16000);
         Put32(b, 22, 16000);
       }},
      {"height larger than the data", [](auto& b) { Put32(b, 22, 5); }},
      {"pixel offset past the end", [](auto& b) { Put32(b, 10, 0xFFFFFFF0u); }},
      {"pixel offset inside the header", [](auto& b) { Put32(b, 10, 20); }},
      {"declared file size beyond the data", [](auto& b) { Put32(b, 2, 135); }},
      {"image size smaller than the pixels", [](auto& b) { Put32(b, 34, 79); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = good;
    c.edit(bytes);
    DibImage image = MakeImage(3, 3, Pattern);
    EXPECT_FALSE(LoadBmp(image, bytes.data(), bytes.size()));
    EXPECT_TRUE(image.empty());
    EXPECT_TRUE(HeaderIsZero(image));
  }
  DibImage image = MakeImage(3, 3, Pattern);
  EXPECT_FALSE(LoadBmp(image, nullptr, 134));
  EXPECT_TRUE(image.empty());
}

TEST(SaveBmp, WritesAFileThatReadsBackAndRefusesWhatItCannotWrite) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("quillon-dib-" + std::to_string(std::random_device{}()));
  ASSERT_TRUE(std::filesystem::create_directory(dir)) << dir;
  const std::string path = (dir / "90x19.bmp").string();
  DibImage image = MakeImage(90, 19, Pattern);
  ASSERT_TRUE(SaveBmp(image, path));
  const auto bytes = ReadAll(path);
  DibImage back;
  ASSERT_TRUE(LoadBmp(back, bytes.data(), bytes.size()));
  EXPECT_TRUE(MatchWhole(image, back));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  DibImage empty;
  EXPECT_FALSE(SaveBmp(empty, (dir / "empty.bmp").string()));
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.bmp"));
  EXPECT_FALSE(SaveBmp(image, (dir / "no-such-dir" / "x.bmp").string()));
  // A failed save keeps what was there.
  EXPECT_FALSE(SaveBmp(empty, path));
  EXPECT_EQ(ReadAll(path), bytes);
  std::filesystem::remove_all(dir);
}

TEST(LoadFromResource, UnknownIdOrNameFailsAndLeavesTheImageAsItWas) {
  DibImage empty;
  EXPECT_FALSE(LoadFromResource(empty, 999999));
  EXPECT_TRUE(empty.empty());
  EXPECT_TRUE(HeaderIsZero(empty));

  DibImage loaded = MakeImage(10, 13, Pattern);
  DibImage copy = MakeImage(10, 13, Pattern);
  EXPECT_FALSE(LoadFromResource(loaded, -1));
  EXPECT_FALSE(LoadFromResource(loaded, "NO_SUCH_RESOURCE"));
  EXPECT_FALSE(LoadFromResource(loaded, nullptr));
  EXPECT_TRUE(MatchWhole(copy, loaded));
}

class CaptureClientRectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = desktop.CreateWindow(0, "Browser", "Game", 100, 50, 500, 400);
    canvas = desktop.CreateWindow(frame, "SunAwtCanvas", "", 8, 30, 480, 360);
    desktop.SetPixels(canvas, MakeRows(480, 360, Pattern));
  }
  FakeDesktop desktop;
  WindowId frame = 0;
  WindowId canvas = 0;
};

TEST_F(CaptureClientRectTest, CopiesTheRectangleInBottomUpOrder) {
  const PortRect rect{23, 317, 113, 336};
  DibImage image;
  ASSERT_TRUE(CaptureClientRect(desktop, canvas, &rect, image));
  EXPECT_EQ(image.width(), 90);
  EXPECT_EQ(image.height(), 19);
  EXPECT_EQ(image.stride(), 272);
  EXPECT_TRUE(PaddingIsZero(image));
  EXPECT_TRUE(MatchWhole(MakeImage(90, 19, [](int x, int y) { return Pattern(23 + x, 317 + y); }),
                         image));

  DibImage whole;
  ASSERT_TRUE(CaptureClientRect(desktop, canvas, nullptr, whole));
  EXPECT_EQ(whole.width(), 480);
  EXPECT_EQ(whole.height(), 360);
  EXPECT_EQ(PixelAt(whole, 479, 359), Pattern(479, 359));
}

TEST_F(CaptureClientRectTest, FailureLeavesTheImageUntouched) {
  DibImage image = MakeImage(6, 9, Pattern);
  const PortRect outside{470, 350, 490, 370};
  EXPECT_FALSE(CaptureClientRect(desktop, canvas, &outside, image));
  const PortRect inverted{50, 50, 40, 60};
  EXPECT_FALSE(CaptureClientRect(desktop, canvas, &inverted, image));

  desktop.DestroyWindow(frame);  // takes the canvas with it
  const PortRect rect{0, 0, 6, 9};
  EXPECT_FALSE(CaptureClientRect(desktop, canvas, &rect, image));
  EXPECT_FALSE(CaptureClientRect(desktop, canvas, nullptr, image));
  EXPECT_TRUE(MatchWhole(MakeImage(6, 9, Pattern), image));
}

}  // namespace
}  // namespace quillon
