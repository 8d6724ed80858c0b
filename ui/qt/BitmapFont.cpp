#include "ui/qt/BitmapFont.h"

#include <QPainter>

namespace quillon {

bool BitmapFont::Load(const QImage& strip) {
  glyphs_ = QImage();
  tinted_ = QImage();
  if (strip.isNull() || strip.width() % kCount != 0 || strip.width() == 0) return false;
  cellWidth_ = strip.width() / kCount;
  cellHeight_ = strip.height();
  const QImage grey = strip.convertToFormat(QImage::Format_RGB32);
  QImage mask(strip.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < grey.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(grey.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
    for (int x = 0; x < grey.width(); ++x) out[x] = qRgba(0, 0, 0, 255 - qGray(in[x]));
  }
  // Each character advances past its rightmost ink plus one column of space.
  for (int c = 0; c < kCount; ++c) {
    int last = -1;
    for (int x = 0; x < cellWidth_; ++x) {
      for (int y = 0; y < cellHeight_; ++y) {
        if (qAlpha(mask.pixel(c * cellWidth_ + x, y)) > 40) {
          last = x;
          break;
        }
      }
    }
    advance_[static_cast<std::size_t>(c)] = last < 0 ? cellHeight_ / 4 : last + 2;
  }
  glyphs_ = mask;
  return true;
}

int BitmapFont::Advance(QChar ch) const {
  int index = ch.unicode() - kFirst;
  if (index < 0 || index >= kCount) index = '?' - kFirst;
  return advance_[static_cast<std::size_t>(index)];
}

int BitmapFont::TextWidth(const QString& text) const {
  if (empty()) return 0;
  int width = 0;
  for (QChar ch : text) width += Advance(ch);
  return width > 0 ? width - 1 : 0;
}

void BitmapFont::DrawText(QPainter& painter, const QRect& rect, const QString& text, int align,
                         QColor color) const {
  if (empty() || text.isEmpty()) return;
  if (tinted_.isNull() || tintedColor_ != color) {
    // Recolour the mask once per colour; drawing then is one blend per character.
    tinted_ = glyphs_;
    QPainter tint(&tinted_);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(tinted_.rect(), color);
    tintedColor_ = color;
  }
  int x = (align & kRight) ? rect.right() + 1 - TextWidth(text) : rect.left();
  const int y = (align & kBottom) ? rect.bottom() + 1 - cellHeight_ : rect.top();
  for (QChar ch : text) {
    int index = ch.unicode() - kFirst;
    if (index < 0 || index >= kCount) index = '?' - kFirst;
    painter.drawImage(QPoint(x, y), tinted_, QRect(index * cellWidth_, 0, cellWidth_, cellHeight_));
    x += Advance(ch);
  }
}

}  // namespace quillon
