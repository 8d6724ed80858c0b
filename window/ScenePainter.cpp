#include "window/ScenePainter.h"

#include <algorithm>

namespace quillon {
namespace {

void Fill(ScenePixels& out, const SceneRect& r, std::uint32_t value) {
  const int left = std::max(r.x, 0), right = std::min(r.right(), out.width);
  const int top = std::max(r.y, 0), bottom = std::min(r.bottom(), out.height);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) out.Set(x, y, value);
  }
}

void HorizontalRun(ScenePixels& out, int x1, int x2, int y, std::uint32_t value) {
  for (int x = x1; x <= x2; ++x) out.Set(x, y, value);
}

void Picture(ScenePixels& out, const ScenePicture& p, const PanelBitmaps& bitmaps) {
  const DibImage* image = bitmaps.Find(p.bitmap);
  if (image == nullptr || image->empty()) return;
  // Only the part of the source inside the bitmap is drawn, at the matching place.
  const int sx0 = std::max(p.source.x, 0), sy0 = std::max(p.source.y, 0);
  const int sx1 = std::min(p.source.right(), image->width());
  const int sy1 = std::min(p.source.bottom(), image->height());
  for (int sy = sy0; sy < sy1; ++sy) {
    // Buffer rows run bottom-up, blue-green-red.
    const std::uint8_t* row = image->BufferRow(image->height() - 1 - sy);
    for (int sx = sx0; sx < sx1; ++sx) {
      const std::uint8_t* bgr = row + 3 * sx;
      const std::uint32_t value =
          0xff000000u | (std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | bgr[0];
      out.Set(p.x + sx - p.source.x, p.y + sy - p.source.y, value);
    }
  }
}

// The card as an aliased rounded rectangle with a 2-pixel radius comes out of Qt's raster
// engine (the Qt front's drawing): the outline's top row runs from l + 1 to r - 2, the second
// row from l to r - 1, the rows between from l to r, the second row from the bottom from
// l + 1 to r - 1 and the bottom row from l + 2 to r - 2; white inside.
void Card(ScenePixels& out, const SceneCard& card) {
  const SceneRect& r = card.rect;
  if (r.width < 6 || r.height < 5) return;
  const std::uint32_t grey = PixelOf(kCardOutlineColour), white = PixelOf(kCardColour);
  const int l = r.x, t = r.y, rr = r.right() - 1, b = r.bottom() - 1;
  HorizontalRun(out, l + 1, rr - 2, t, grey);
  out.Set(l, t + 1, grey);
  HorizontalRun(out, l + 1, rr - 2, t + 1, white);
  out.Set(rr - 1, t + 1, grey);
  for (int y = t + 2; y <= b - 2; ++y) {
    out.Set(l, y, grey);
    HorizontalRun(out, l + 1, rr - 1, y, white);
    out.Set(rr, y, grey);
  }
  out.Set(l + 1, b - 1, grey);
  HorizontalRun(out, l + 2, rr - 2, b - 1, white);
  out.Set(rr - 1, b - 1, grey);
  HorizontalRun(out, l + 2, rr - 2, b, grey);
}

// The outline of the arrow's polygon as the Qt front's aliased one-pixel pen draws it: the
// shaft's top edge and sides, the shoulders, and the two slanted sides of the head, whose
// pixels per row above the tip are listed here (left and right offsets from x).
void Arrow(ScenePixels& out, const SceneArrow& a) {
  const std::uint32_t red = PixelOf(a.colour);
  const int x = a.x, shoulder = a.y2 - 5;
  HorizontalRun(out, x - 2, x + 2, a.y1, red);
  for (int y = a.y1 + 1; y < shoulder; ++y) {
    out.Set(x - 2, y, red);
    out.Set(x + 2, y, red);
  }
  HorizontalRun(out, x - 4, x - 2, shoulder, red);
  HorizontalRun(out, x + 2, x + 4, shoulder, red);
  constexpr struct {
    int left, right;
  } kHead[] = {{-3, 3}, {-3, 2}, {-2, 1}, {-1, 0}, {0, 0}};  // rows shoulder+1 .. y2
  for (int i = 0; i < 5; ++i) {
    out.Set(x + kHead[i].left, shoulder + 1 + i, red);
    out.Set(x + kHead[i].right, shoulder + 1 + i, red);
  }
}

}  // namespace

bool PanelBitmaps::Load() {
  bool all = true;
  for (int id : kPanelBitmaps) {
    DibImage image;
    if (LoadFromResource(image, id) && !image.empty()) {
      images_[id] = std::move(image);
    } else {
      all = false;
    }
  }
  DibImage font;
  if (LoadFromResource(font, "UIFONT") && !font.empty()) {
    textLineHeight_ = font.height();
    textCellWidth_ = font.width() / 96;  // one cell per character 32..127
  } else {
    all = false;
  }
  return all;
}

const DibImage* PanelBitmaps::Find(int id) const {
  const auto it = images_.find(id);
  return it == images_.end() || it->second.empty() ? nullptr : &it->second;
}

PanelArtSizes PanelBitmaps::Sizes() const {
  PanelArtSizes sizes;
  sizes.textLineHeight = textLineHeight_;
  sizes.textCellWidth = textCellWidth_;
  for (const auto& [id, image] : images_) {
    if (!image.empty()) sizes.sizes[id] = SceneSize{image.width(), image.height()};
  }
  return sizes;
}

void PaintScene(const DisplayScene& scene, const PanelBitmaps& bitmaps, ScenePixels& out) {
  for (const SceneItem& item : scene.items) {
    if (const auto* fill = std::get_if<SceneFill>(&item)) {
      Fill(out, fill->rect, PixelOf(fill->colour));
    } else if (const auto* picture = std::get_if<ScenePicture>(&item)) {
      Picture(out, *picture, bitmaps);
    } else if (const auto* card = std::get_if<SceneCard>(&item)) {
      Card(out, *card);
    } else if (const auto* arrow = std::get_if<SceneArrow>(&item)) {
      Arrow(out, *arrow);
    }
    // Text runs are the fronts' own.
  }
}

}  // namespace quillon
