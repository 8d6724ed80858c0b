// Finding a small picture by exact comparison anywhere in a large capture (a browser page
// that shows the game somewhere). One row of the picture, the one with the most distinct
// colours, is looked for first with memmem in every row of the capture; only where it
// appears is the rest of the picture compared. A row of one colour (often the page's own
// background) would match almost everywhere, so the choice of that row is what keeps the
// search cheap.
#pragma once

#include <cstdint>

#include "monitor/DibImage.h"
#include "platform/DesktopPort.h"

namespace quillon {

class PictureFinder {
 public:
  PictureFinder() = default;
  // An empty picture finds nothing.
  explicit PictureFinder(const DibImage& picture);

  bool empty() const { return picture_.width == 0; }
  std::int32_t anchorRow() const { return anchor_; }

  // The top-left corner of the first place (top to bottom, then left to right) where the
  // whole picture appears in `rows`. False when it does not appear or the rows are malformed.
  bool Find(const PixelRows& rows, PortPoint& at) const;

 private:
  PixelRows picture_;
  std::int32_t anchor_ = 0;
};

}  // namespace quillon
