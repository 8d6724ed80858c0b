// The window's lettering painted into a ScenePixels buffer: the text runs of a DisplayScene in
// the committed bitmap font (res/fonts/UIFONT.bmp, one cell per character 32..127, black ink
// on white), for a front that paints the whole face into pixels itself. Each character
// advances past its rightmost ink plus one column, as the Qt front's lettering does.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "monitor/DibImage.h"
#include "window/ScenePainter.h"

namespace quillon {

class SceneLettering {
 public:
  static constexpr int kFirst = 32;
  static constexpr int kCount = 96;

  // Builds the lettering from a strip of 96 equal cells. False (and lettering that draws
  // nothing) when the strip is empty or its width is not a multiple of 96.
  bool Load(const DibImage& strip);
  // From the compiled-in strip "UIFONT".
  bool LoadCompiledIn();
  bool empty() const { return cellWidth_ == 0; }
  int TextWidth(const std::string& text) const;

  // Draws one text run of the scene (alignment and colour as it says) over `out`.
  void Draw(const SceneText& text, ScenePixels& out) const;
  // Draws every text run of the scene, in order.
  void DrawAll(const DisplayScene& scene, ScenePixels& out) const;

 private:
  int Index(unsigned char ch) const;
  int cellWidth_ = 0, cellHeight_ = 0;
  std::vector<std::uint8_t> ink_;  // 0..255 per pixel of the strip, top-down rows
  std::array<int, kCount> advance_{};
};

}  // namespace quillon
