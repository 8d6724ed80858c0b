#include "window/SceneLettering.h"

namespace quillon {

bool SceneLettering::Load(const DibImage& strip) {
  cellWidth_ = cellHeight_ = 0;
  ink_.clear();
  if (strip.empty() || strip.width() % kCount != 0) return false;
  const int width = strip.width(), height = strip.height();
  ink_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = strip.BufferRow(height - 1 - y);  // bottom-up, BGR
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* bgr = row + 3 * x;
      // The grey level as Qt's qGray weighs it: (11 r + 16 g + 5 b) / 32.
      const int grey = (bgr[2] * 11 + bgr[1] * 16 + bgr[0] * 5) / 32;
      ink_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(255 - grey);
    }
  }
  cellWidth_ = width / kCount;
  cellHeight_ = height;
  for (int c = 0; c < kCount; ++c) {
    int last = -1;
    for (int x = 0; x < cellWidth_; ++x) {
      for (int y = 0; y < cellHeight_; ++y) {
        if (ink_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(c * cellWidth_ + x)] > 40) {
          last = x;
          break;
        }
      }
    }
    advance_[static_cast<std::size_t>(c)] = last < 0 ? cellHeight_ / 4 : last + 2;
  }
  return true;
}

bool SceneLettering::LoadCompiledIn() {
  DibImage strip;
  if (!LoadFromResource(strip, "UIFONT")) {
    cellWidth_ = cellHeight_ = 0;
    return false;
  }
  return Load(strip);
}

int SceneLettering::Index(unsigned char ch) const {
  const int index = ch - kFirst;
  return index < 0 || index >= kCount ? '?' - kFirst : index;
}

int SceneLettering::TextWidth(const std::string& text) const {
  if (empty()) return 0;
  int width = 0;
  for (unsigned char ch : text) {
    // A character past ASCII takes one cell, however many bytes of UTF-8 it has.
    if ((ch & 0xc0) == 0x80) continue;
    width += advance_[static_cast<std::size_t>(Index(ch))];
  }
  return width > 0 ? width - 1 : 0;
}

void SceneLettering::Draw(const SceneText& text, ScenePixels& out) const {
  if (empty() || text.text.empty()) return;
  int x = (text.align & kTextRight) ? text.rect.right() - TextWidth(text.text) : text.rect.x;
  const int y = (text.align & kTextBottom) ? text.rect.bottom() - cellHeight_ : text.rect.y;
  const int stripWidth = cellWidth_ * kCount;
  const SceneColour c = text.colour;
  for (unsigned char ch : text.text) {
    if ((ch & 0xc0) == 0x80) continue;
    const int index = Index(ch);
    for (int cy = 0; cy < cellHeight_; ++cy) {
      const int py = y + cy;
      if (py < 0 || py >= out.height) continue;
      for (int cx = 0; cx < cellWidth_; ++cx) {
        const int px = x + cx;
        if (px < 0 || px >= out.width) continue;
        const unsigned a = ink_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(stripWidth) +
                                static_cast<std::size_t>(index * cellWidth_ + cx)];
        if (a == 0) continue;
        const std::uint32_t under = out.At(px, py);
        // The ink tinted with its coverage, then laid over what is beneath, each product
        // divided by 255 with the rounding the Qt front's raster blend uses, so that both
        // fronts give the same pixels.
        const auto div255 = [](unsigned x) { return (x + (x >> 8) + 0x80) >> 8; };
        const auto mix = [a, div255](unsigned ink, unsigned back) {
          return div255(ink * a) + div255(back * (255 - a));
        };
        const std::uint32_t r = mix(c.red, (under >> 16) & 0xff);
        const std::uint32_t g = mix(c.green, (under >> 8) & 0xff);
        const std::uint32_t b = mix(c.blue, under & 0xff);
        out.Set(px, py, 0xff000000u | (r << 16) | (g << 8) | b);
      }
    }
    x += advance_[static_cast<std::size_t>(index)];
  }
}

void SceneLettering::DrawAll(const DisplayScene& scene, ScenePixels& out) const {
  for (const SceneItem& item : scene.items) {
    if (const auto* text = std::get_if<SceneText>(&item)) Draw(*text, out);
  }
}

}  // namespace quillon
