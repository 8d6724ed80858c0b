#include "monitor/PictureSearch.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string.h>  // memmem

namespace quillon {

namespace {

const std::uint8_t* FindBytes(const std::uint8_t* haystack, std::size_t size,
                              const std::uint8_t* needle, std::size_t needleSize) {
#ifdef _WIN32
  // No memmem in the Windows C library.
  const std::uint8_t* end = haystack + size;
  const std::uint8_t* hit = std::search(
      haystack, end, std::boyer_moore_horspool_searcher(needle, needle + needleSize));
  return hit == end ? nullptr : hit;
#else
  return static_cast<const std::uint8_t*>(memmem(haystack, size, needle, needleSize));
#endif
}

}  // namespace

PictureFinder::PictureFinder(const DibImage& picture) {
  if (!ToPixelRows(picture, picture_) || picture_.width <= 0 || picture_.height <= 0) {
    picture_ = PixelRows{};
    return;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(picture_.width) * 3;
  std::size_t best = 0;
  for (std::int32_t y = 0; y < picture_.height; ++y) {
    const std::uint8_t* row = picture_.bgr.data() + static_cast<std::size_t>(y) * rowBytes;
    std::set<std::uint32_t> colours;
    for (std::int32_t x = 0; x < picture_.width; ++x) {
      const std::uint8_t* p = row + 3 * x;
      colours.insert(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                     (static_cast<std::uint32_t>(p[2]) << 16));
    }
    if (colours.size() > best) {
      best = colours.size();
      anchor_ = y;
    }
  }
}

bool PictureFinder::Find(const PixelRows& rows, PortPoint& at) const {
  if (empty() || rows.width < picture_.width || rows.height < picture_.height ||
      rows.bgr.size() != static_cast<std::size_t>(rows.width) * 3 * rows.height) {
    return false;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(rows.width) * 3;
  const std::size_t needleBytes = static_cast<std::size_t>(picture_.width) * 3;
  const std::uint8_t* needle = picture_.bgr.data() + static_cast<std::size_t>(anchor_) * needleBytes;
  // Only where the whole picture fits: the anchor row of a place (x, y) is row y + anchor.
  const std::size_t lastStart = rowBytes - needleBytes;  // byte offset of the last x
  for (std::int32_t y = 0; y + picture_.height <= rows.height; ++y) {
    const std::uint8_t* row = rows.bgr.data() + static_cast<std::size_t>(y + anchor_) * rowBytes;
    std::size_t from = 0;
    while (from <= lastStart) {
      const std::uint8_t* hit = FindBytes(row + from, rowBytes - from, needle, needleBytes);
      if (hit == nullptr) break;
      const std::size_t offset = static_cast<std::size_t>(hit - row);
      from = offset + 1;
      // A hit that straddles two pixels is not a place.
      if (offset % 3 != 0) continue;
      const std::size_t x = offset / 3;
      bool whole = true;
      for (std::int32_t r = 0; r < picture_.height && whole; ++r) {
        whole = std::memcmp(rows.bgr.data() + static_cast<std::size_t>(y + r) * rowBytes + x * 3,
                            picture_.bgr.data() + static_cast<std::size_t>(r) * needleBytes,
                            needleBytes) == 0;
      }
      if (whole) {
        at = PortPoint{static_cast<std::int32_t>(x), y};
        return true;
      }
    }
  }
  return false;
}

}  // namespace quillon
