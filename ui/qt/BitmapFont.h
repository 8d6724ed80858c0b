// The window's lettering: a proportional font kept as a committed bitmap (one cell per
// character 32..127, black ink on white), so text looks the same on every desktop and never
// depends on the fonts installed.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <array>

class QPainter;

namespace quillon {

class BitmapFont {
 public:
  static constexpr int kFirst = 32;
  static constexpr int kCount = 96;

  // Builds the font from a strip of 96 equal cells. False (and an empty font that draws
  // nothing) when the strip is null or its width is not a multiple of 96.
  bool Load(const QImage& strip);
  bool empty() const { return glyphs_.isNull(); }
  int height() const { return cellHeight_; }
  int cellWidth() const { return cellWidth_; }
  int TextWidth(const QString& text) const;

  // Draws one line in `rect`: left or right aligned, top or bottom aligned, in `color`.
  enum Align { kLeft = 0, kRight = 1, kTop = 0, kBottom = 2 };
  void DrawText(QPainter& painter, const QRect& rect, const QString& text, int align,
                QColor color) const;

 private:
  int Advance(QChar ch) const;
  QImage glyphs_;  // alpha mask in the ink colour, ARGB32 premultiplied
  int cellWidth_ = 0;
  int cellHeight_ = 0;
  std::array<int, kCount> advance_{};
  mutable QColor tintedColor_;
  mutable QImage tinted_;
};

}  // namespace quillon
