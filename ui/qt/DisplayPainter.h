// Paints the whole client area of the assistant window with QPainter: the scene that the
// shared logic (window/DisplayScene.h) describes for a PaintInputs record, over the art. It
// keeps no state between paints and draws with any QPainter, so tests can paint into a
// QImage.
#pragma once

#include <QImage>
#include <QRect>

#include "ui/qt/BitmapFont.h"
#include "window/DisplayScene.h"
#include "window/FaceInputs.h"

class QPainter;

namespace quillon {

// Art of the window, decoded once.
struct PanelArt {
  QImage background;  // 201
  QImage no;          // 302
  QImage betOne;      // 299
  QImage betMax;      // 300
  QImage deal;        // 301
  QImage draw;        // 298
  QImage suits;       // 267
  QImage ranks;       // 306
  BitmapFont font;

  // The picture of a panel bitmap id; null for another id.
  const QImage* Find(int bitmap) const;
};

// Loads the art from the compiled-in resources. A picture that fails to load stays null and
// is skipped when painting. Returns false when anything was missing.
bool LoadPanelArt(PanelArt& art);

// The sizes of the pictures that loaded, and the lettering's line height, for the scene.
PanelArtSizes PanelArtSizesOf(const PanelArt& art);

class DisplayPainter {
 public:
  explicit DisplayPainter(const PanelArt& art) : art_(art) {}

  // Paints the client rectangle (left and top 0).
  void Paint(QPainter& painter, const QRect& client, const PaintInputs& in) const;
  // Paints a scene (client coordinates).
  void PaintScene(QPainter& painter, const DisplayScene& scene) const;

 private:
  const PanelArt& art_;
};

}  // namespace quillon
