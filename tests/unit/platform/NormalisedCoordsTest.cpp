#include "platform/NormalisedCoords.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// What the monitor sends for pixel x on an axis of `extent` pixels.
std::int32_t Normalise(std::int32_t x, std::int32_t extent) {
  return static_cast<std::int32_t>(65535.0 / (extent - 1) * x);
}

TEST(NormalisedCoords, EveryPixelComesBackExactly) {
  for (std::int32_t extent : {2, 3, 7, 480, 600, 768, 800, 1024, 1279, 1280, 1366, 1920, 2560,
                              3840, 7680, 65535, 65536}) {
    for (std::int32_t x = 0; x < extent; ++x) {
      ASSERT_EQ(PixelFromNormalised(Normalise(x, extent), extent), x) << extent;
    }
  }
}

TEST(NormalisedCoords, CornersAndOutOfRangeValues) {
  EXPECT_EQ(Normalise(0, 1280), 0);
  EXPECT_EQ(Normalise(1279, 1280), 65535);
  EXPECT_EQ(PixelFromNormalised(0, 1280), 0);
  EXPECT_EQ(PixelFromNormalised(65535, 1280), 1279);
  EXPECT_EQ(PixelFromNormalised(-5, 1280), 0);
  EXPECT_EQ(PixelFromNormalised(70000, 1280), 1279);
  EXPECT_EQ(PixelFromNormalised(30000, 1), 0);
  EXPECT_EQ(PixelFromNormalised(30000, 0), 0);
}

}  // namespace
}  // namespace quillon
