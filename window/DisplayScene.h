// The DISPLAY panel, STATS texts and status strip of the assistant window as one description:
// pictures (parts of compiled-in bitmaps at places), plain fills, cards, hint arrows and text
// runs, in painting order. The shared logic computes it from what the face shows; each front
// paints it with its own calls, and ScenePainter paints it into a plain pixel buffer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "window/FaceInputs.h"

namespace quillon {

// The compiled-in bitmaps the face is drawn from (res/bitmaps/<id>.bmp).
enum PanelBitmap : int {
  kBackgroundBitmap = 201,
  kNoBitmap = 302,
  kBetOneBitmap = 299,
  kBetMaxBitmap = 300,
  kDealBitmap = 301,
  kDrawBitmap = 298,
  kSuitsBitmap = 267,
  kRanksBitmap = 306,
};
inline constexpr int kPanelBitmaps[] = {kBackgroundBitmap, kNoBitmap,   kBetOneBitmap,
                                        kBetMaxBitmap,     kDealBitmap, kDrawBitmap,
                                        kSuitsBitmap,      kRanksBitmap};

// Geometry the advice follows (client coordinates of the expanded window).
inline constexpr int kPictureTop = 140;
inline constexpr int kCardTop = 60;
inline constexpr int kCardBottom = 105;  // exclusive
inline constexpr int kCardWidth = 24;

struct SceneRect {
  int x = 0, y = 0, width = 0, height = 0;
  int right() const { return x + width; }    // exclusive
  int bottom() const { return y + height; }  // exclusive
  bool operator==(const SceneRect&) const = default;
};

struct SceneColour {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const SceneColour&) const = default;
};

struct SceneSize {
  int width = 0, height = 0;
  bool operator==(const SceneSize&) const = default;
};

// The part `source` of bitmap `bitmap`, drawn 1:1 with its top-left corner at (x, y). A source
// reaching past the bitmap draws only the part inside it.
struct ScenePicture {
  int bitmap = 0;
  int x = 0, y = 0;
  SceneRect source;
  bool operator==(const ScenePicture&) const = default;
};

struct SceneFill {
  SceneRect rect;
  SceneColour colour;
  bool operator==(const SceneFill&) const = default;
};

// A card face: white, with a grey one-pixel outline along the edges of `rect` and corners
// rounded by two pixels.
struct SceneCard {
  SceneRect rect;
  bool operator==(const SceneCard&) const = default;
};

// A one-pixel outline of an arrow pointing down: a shaft 5 pixels wide from y1 and a head 9
// pixels wide whose tip is at (x, y2).
struct SceneArrow {
  int x = 0, y1 = 0, y2 = 0;
  SceneColour colour;
  bool operator==(const SceneArrow&) const = default;
};

// One line of the window's lettering in `rect`, aligned by `align` (kTextLeft or kTextRight,
// plus kTextTop or kTextBottom). When the lettering's line height is known, `rect` is just
// the band of rows the line takes at its edge of the layout rectangle. `ink` holds every
// pixel a line that fits the rectangle can touch: the last character's cell reaches past
// its advance, so past the rectangle's right edge by up to a cell.
enum SceneTextAlign : int { kTextLeft = 0, kTextRight = 1, kTextTop = 0, kTextBottom = 2 };
struct SceneText {
  std::string text;  // UTF-8
  SceneRect rect;
  SceneRect ink;
  int align = kTextLeft | kTextTop;
  SceneColour colour;
  bool operator==(const SceneText&) const = default;
};

using SceneItem = std::variant<SceneFill, ScenePicture, SceneCard, SceneArrow, SceneText>;

struct DisplayScene {
  int width = 0, height = 0;
  std::vector<SceneItem> items;  // painted in this order
  bool operator==(const DisplayScene&) const = default;
};

// The sizes of the panel bitmaps that loaded. A bitmap missing here is left out of the
// scene, together with whatever belongs to it (the arrow over a missing picture).
struct PanelArtSizes {
  std::map<int, SceneSize> sizes;
  int textLineHeight = 0;  // the lettering's cell height; 0: unknown
  int textCellWidth = 0;   // the lettering's cell width; 0: unknown
  const SceneSize* Find(int bitmap) const {
    const auto it = sizes.find(bitmap);
    return it == sizes.end() ? nullptr : &it->second;
  }
};

inline constexpr SceneColour kMissingBackgroundColour{0x2a, 0x15, 0x33};
inline constexpr SceneColour kCardOutlineColour{128, 128, 128};
inline constexpr SceneColour kCardColour{255, 255, 255};
inline constexpr SceneColour kArrowColour{255, 0, 0};
inline constexpr SceneColour kTextColour{0, 0, 0};

// The scene of a face `width` x `height` pixels (the window's client area below the menu).
// A dealt hand is evaluated on a copy when the reading has not marked it already.
DisplayScene BuildDisplayScene(const PaintInputs& in, const PanelArtSizes& art, int width,
                               int height);

}  // namespace quillon
