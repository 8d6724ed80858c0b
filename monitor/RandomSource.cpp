#include "monitor/RandomSource.h"

namespace quillon {

PortPoint RandomPointIn(RandomSource& random, const PortRect& rect) {
  const std::uint32_t r1 = random.Next();
  const std::uint32_t r2 = random.Next();
  const std::int32_t spanY = rect.bottom - rect.top - 2;
  const std::int32_t spanX = rect.right - rect.left - 2;
  PortPoint point;
  point.y = rect.top + 1 +
            (spanY > 0 ? static_cast<std::int32_t>(r1 % static_cast<std::uint32_t>(spanY)) : 0);
  point.x = rect.left + 1 +
            (spanX > 0 ? static_cast<std::int32_t>(r2 % static_cast<std::uint32_t>(spanX)) : 0);
  return point;
}

}  // namespace quillon
