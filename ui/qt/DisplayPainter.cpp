#include "ui/qt/DisplayPainter.h"

#include <QPainter>
#include <QPen>

#include "ui/qt/ResourceImage.h"

namespace quillon {

namespace {

// The scene's alignment bits are the lettering's.
static_assert(int{BitmapFont::kLeft} == int{kTextLeft} &&
              int{BitmapFont::kRight} == int{kTextRight} &&
              int{BitmapFont::kTop} == int{kTextTop} &&
              int{BitmapFont::kBottom} == int{kTextBottom});

QImage LoadArt(int id, bool& ok) {
  QImage image = LoadBitmapImage(id);
  if (image.isNull()) ok = false;
  return image;
}

QRect ToQRect(const SceneRect& r) {
  return QRect(r.x, r.y, r.width, r.height);
}
QColor ToQColor(const SceneColour& c) {
  return QColor(c.red, c.green, c.blue);
}

}  // namespace

const QImage* PanelArt::Find(int bitmap) const {
  switch (bitmap) {
    case kBackgroundBitmap:
      return &background;
    case kNoBitmap:
      return &no;
    case kBetOneBitmap:
      return &betOne;
    case kBetMaxBitmap:
      return &betMax;
    case kDealBitmap:
      return &deal;
    case kDrawBitmap:
      return &draw;
    case kSuitsBitmap:
      return &suits;
    case kRanksBitmap:
      return &ranks;
    default:
      return nullptr;
  }
}

bool LoadPanelArt(PanelArt& art) {
  bool ok = true;
  art.background = LoadArt(kBackgroundBitmap, ok);
  art.no = LoadArt(kNoBitmap, ok);
  art.betOne = LoadArt(kBetOneBitmap, ok);
  art.betMax = LoadArt(kBetMaxBitmap, ok);
  art.deal = LoadArt(kDealBitmap, ok);
  art.draw = LoadArt(kDrawBitmap, ok);
  art.suits = LoadArt(kSuitsBitmap, ok);
  art.ranks = LoadArt(kRanksBitmap, ok);
  if (!art.font.Load(LoadNamedImage("UIFONT"))) ok = false;
  return ok;
}

PanelArtSizes PanelArtSizesOf(const PanelArt& art) {
  PanelArtSizes sizes;
  for (int id : kPanelBitmaps) {
    const QImage* image = art.Find(id);
    if (image != nullptr && !image->isNull()) {
      sizes.sizes[id] = SceneSize{image->width(), image->height()};
    }
  }
  if (!art.font.empty()) {
    sizes.textLineHeight = art.font.height();
    sizes.textCellWidth = art.font.cellWidth();
  }
  return sizes;
}

void DisplayPainter::Paint(QPainter& painter, const QRect& client, const PaintInputs& in) const {
  painter.save();
  painter.translate(client.topLeft());
  PaintScene(painter,
             BuildDisplayScene(in, PanelArtSizesOf(art_), client.width(), client.height()));
  painter.restore();
}

void DisplayPainter::PaintScene(QPainter& p, const DisplayScene& scene) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const SceneItem& item : scene.items) {
    if (const auto* fill = std::get_if<SceneFill>(&item)) {
      p.fillRect(ToQRect(fill->rect), ToQColor(fill->colour));
    } else if (const auto* picture = std::get_if<ScenePicture>(&item)) {
      const QImage* image = art_.Find(picture->bitmap);
      if (image == nullptr || image->isNull()) continue;
      p.drawImage(QPoint(picture->x, picture->y), *image, ToQRect(picture->source));
    } else if (const auto* card = std::get_if<SceneCard>(&item)) {
      // A one-pixel pen outlines the rectangle one pixel right of and below its own edges.
      const SceneRect& r = card->rect;
      p.setPen(QPen(ToQColor(kCardOutlineColour), 0));
      p.setBrush(ToQColor(kCardColour));
      p.drawRoundedRect(QRect(r.x, r.y, r.width - 1, r.height - 1), 2, 2);
      p.setBrush(Qt::NoBrush);
    } else if (const auto* arrow = std::get_if<SceneArrow>(&item)) {
      const int x = arrow->x, y1 = arrow->y1, y2 = arrow->y2;
      p.setPen(QPen(ToQColor(arrow->colour), 0));
      p.setBrush(Qt::NoBrush);
      const QPoint outline[] = {{x - 2, y1},     {x - 2, y2 - 5}, {x - 4, y2 - 5}, {x, y2},
                                {x + 4, y2 - 5}, {x + 2, y2 - 5}, {x + 2, y1}};
      p.drawPolygon(outline, 7);
    } else if (const auto* text = std::get_if<SceneText>(&item)) {
      art_.font.DrawText(p, ToQRect(text->rect), QString::fromStdString(text->text), text->align,
                         ToQColor(text->colour));
    }
  }
  p.restore();
}

}  // namespace quillon
