#include "tests/support/XTestClient.h"

namespace quillon::test {

// The picture every test window shows: distinct in every row and column.
void PatternPixel(int x, int y, std::uint8_t bgr[3]) {
  bgr[0] = static_cast<std::uint8_t>(x * 3 + y);
  bgr[1] = static_cast<std::uint8_t>(y * 5 + x / 7);
  bgr[2] = static_cast<std::uint8_t>((x ^ (y * 13)) + 1);
}

PixelRows PatternRows(const PortRect& r) {
  PixelRows rows;
  rows.width = r.width();
  rows.height = r.height();
  rows.bgr.resize(static_cast<std::size_t>(r.width()) * r.height() * 3);
  for (int y = 0; y < r.height(); ++y) {
    for (int x = 0; x < r.width(); ++x) {
      PatternPixel(r.left + x, r.top + y, &rows.bgr[(static_cast<std::size_t>(y) * r.width() + x) * 3]);
    }
  }
  return rows;
}

}  // namespace quillon::test
