// A seen hand made into a row: cards, payout, category, and the values of its holds checked
// against figures worked out here.
#include <gtest/gtest.h>

#include "history/HandValuer.h"
#include "tests/unit/history/HistoryFixtures.h"

namespace quillon::history {
namespace {

using testing::Seen;

const HandValuer& FullPay() {
  static const HandValuer valuer(FullPayTable());
  return valuer;
}

TEST(HandValuer, ANaturalRoyalHeldWholeIsWorthItsPayoutAndCostsNothing) {
  for (const int bet : {1, 3, 5}) {
    SCOPED_TRACE(bet);
    const std::int64_t pays = bet == 5 ? 4000 : 250 * bet;
    const HandRow row = FullPay().Describe(
        Seen("As Ks Qs Js Ts", "11111", "As Ks Qs Js Ts", bet, 1000, 1000 + pays),
        kChooserAutoplay);
    EXPECT_EQ(row.bestHold, "11111");
    EXPECT_EQ(row.rulesHold, "11111");
    EXPECT_DOUBLE_EQ(*row.bestValue, static_cast<double>(pays));
    EXPECT_DOUBLE_EQ(*row.madeValue, static_cast<double>(pays));
    EXPECT_EQ(*row.cost, 0.0);
    EXPECT_EQ(row.category, "natural royal flush");
    EXPECT_EQ(row.payout, pays);
  }
}

TEST(HandValuer, ThrowingAPatHandAwayCostsTheDifferenceInTokensAtTheBet) {
  // A flush kept pays 5 a coin for sure. Drawing five new cards from the 48 unseen: the
  // value is whatever the engine says for hold 00000, which must be below 5 a coin.
  const HandRow kept = FullPay().Describe(
      Seen("2h 7h 9h Jh Kh", "11111", "2h 7h 9h Jh Kh", 2, 100, 110), kChooserPerson);
  EXPECT_DOUBLE_EQ(*kept.madeValue, 10.0);
  EXPECT_EQ(*kept.cost, 0.0);
  const HandRow thrown = FullPay().Describe(
      Seen("2h 7h 9h Jh Kh", "00000", "3c 4d 8s Tc Qd", 2, 100, 100), kChooserPerson);
  EXPECT_EQ(thrown.bestHold, "11111");
  EXPECT_DOUBLE_EQ(*thrown.bestValue, 10.0);
  EXPECT_LT(*thrown.madeValue, 10.0);
  EXPECT_DOUBLE_EQ(*thrown.cost, 10.0 - *thrown.madeValue);
  EXPECT_EQ(thrown.held, "00000");
  EXPECT_EQ(thrown.payout, 0);
  EXPECT_EQ(thrown.category, "nothing");
  EXPECT_EQ(thrown.chooser, "person");
}

TEST(HandValuer, WhatWasNotReadStaysUnknown) {
  ObservedHand hand = Seen("Kh Kd 7c 2s 9h", "11000", "Kh Kd Kc 4d 5s", 5, -1, 1000);
  HandRow row = FullPay().Describe(hand, kChooserAutoplay);
  EXPECT_FALSE(row.tokensBefore.has_value());
  EXPECT_FALSE(row.payout.has_value());  // no count before the draw to take it from
  EXPECT_TRUE(row.cost.has_value());

  hand.bet = -1;
  row = FullPay().Describe(hand, kChooserAutoplay);
  EXPECT_TRUE(row.rulesHold.has_value());  // the rules need no bet
  EXPECT_FALSE(row.bestValue.has_value());
  EXPECT_FALSE(row.cost.has_value());

  hand.bet = 5;
  hand.dealt.slots[2].present = 0;  // a card that was never read
  hand.final.slots[4].present = 0;
  row = FullPay().Describe(hand, kChooserAutoplay);
  EXPECT_EQ(row.dealt, "Kh Kd -- 2s 9h");
  EXPECT_EQ(row.final, "Kh Kd Kc 4d --");
  EXPECT_FALSE(row.category.has_value());
  EXPECT_FALSE(row.rulesHold.has_value());
  EXPECT_FALSE(row.cost.has_value());
}

}  // namespace
}  // namespace quillon::history
