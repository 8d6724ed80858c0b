// Paints a DisplayScene into a plain 32-bit pixel buffer, without any toolkit: the pictures,
// fills, cards and arrows, each exactly as the window's fronts draw them. Text runs are left
// out (their lettering is the fronts' own). This is what the fronts' panels are compared
// against, pixel for pixel.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "monitor/DibImage.h"
#include "window/DisplayScene.h"

namespace quillon {

// Top-down rows of 0xffRRGGBB pixels (the layout of a QImage in Format_RGB32).
struct ScenePixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;

  ScenePixels() = default;
  ScenePixels(int w, int h, std::uint32_t fill)
      : width(w),
        height(h),
        pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  // Sets one pixel; outside the buffer nothing happens.
  void Set(int x, int y, std::uint32_t value) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x)] = value;
  }
};

inline std::uint32_t PixelOf(SceneColour c) {
  return 0xff000000u | (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
}

// The panel bitmaps, decoded from the compiled-in resources.
class PanelBitmaps {
 public:
  // Loads every bitmap of kPanelBitmaps, and the lettering's line height from its strip; one
  // that is missing or does not decode is left out. False when any was left out.
  bool Load();
  // Takes `image` as the bitmap `id` (tests build bare or partial sets this way).
  void Put(int id, DibImage image) { images_[id] = std::move(image); }
  const DibImage* Find(int id) const;
  PanelArtSizes Sizes() const;

 private:
  std::map<int, DibImage> images_;
  int textLineHeight_ = 0;
  int textCellWidth_ = 0;
};

// Paints the scene over `out`, which must be scene.width x scene.height; what the scene does
// not cover keeps its pixels.
void PaintScene(const DisplayScene& scene, const PanelBitmaps& bitmaps, ScenePixels& out);

}  // namespace quillon
