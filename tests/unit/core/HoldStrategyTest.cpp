#include <gtest/gtest.h>

#include "core/HoldStrategy.h"

namespace quillon {
namespace {

// Smoke test of the build; the rule table lives beside it.
TEST(HoldStrategySmoke, NaturalRoyalFlushHoldsAll) {
  GameSnapshot h;
  const int ranks[] = {12, 11, 10, 9, 8};
  for (int i = 0; i < 5; ++i) SetCard(h.slots[i], ranks[i], 2, false);
  EXPECT_EQ(HoldStrategy::evaluate(h), kRoyalFlush);
  for (const CardSlot& s : h.slots) EXPECT_EQ(s.holdWanted, 1);
}

}  // namespace
}  // namespace quillon
