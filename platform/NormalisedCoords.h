// Absolute pointer moves travel through the port in normalised coordinates 0..65535. The
// monitor scales a pixel x by 65535 / (W - 1) and truncates; backends that place the pointer
// in pixels undo that here, so that every pixel of the screen comes back exactly.
#pragma once

#include <cstdint>

namespace quillon {

// The pixel that the normalised value n stands for on an axis `extent` pixels long: the
// smallest x with trunc(65535.0 / (extent - 1) * x) >= n, which is the x the value was made
// from. Out-of-range input is clamped to the axis.
inline std::int32_t PixelFromNormalised(std::int32_t n, std::int32_t extent) {
  if (extent <= 1 || n <= 0) return 0;
  if (n >= 65535) return extent - 1;
  // ceil(n * (extent - 1) / 65535) in integers. When the exact product is a whole number the
  // monitor's double arithmetic may truncate it one below; ceil still lands on the same x
  // because one step of n is less than one pixel whenever extent <= 65536.
  const std::int64_t num = static_cast<std::int64_t>(n) * (extent - 1);
  const std::int64_t x = (num + 65534) / 65535;
  return x > extent - 1 ? extent - 1 : static_cast<std::int32_t>(x);
}

}  // namespace quillon
