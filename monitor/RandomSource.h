// The monitor's and the window's source of click points, random waits and random bets:
// MT19937 seeded with 5489 and never reseeded, so every run draws the same sequence.
#pragma once

#include <cstdint>
#include <random>

#include "platform/DesktopPort.h"

namespace quillon {

class RandomSource {
 public:
  RandomSource() : generator_(5489u) {}
  std::uint32_t Next() { return static_cast<std::uint32_t>(generator_()); }

 private:
  std::mt19937 generator_;
};

// A point at least one pixel inside `rect` (right and bottom exclusive). Two draws: the first
// gives y, the second x. A rectangle too thin to have an inside gives its left/top edge + 1.
PortPoint RandomPointIn(RandomSource& random, const PortRect& rect);

}  // namespace quillon
