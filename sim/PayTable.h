// The table's pay table and the evaluation of a final hand into its paying category.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/HandRank.h"
#include "core/PayTable.h"
#include "sim/Card.h"

namespace quillon::table {

// The categories and the ranking of a hand are the project's own (core/HandRank.h), shared
// with the expected-value engine; the table adds its display names.
using quillon::CategoryLogName;
using quillon::HandCategory;
using quillon::kCategoryCount;

struct PayRow {
  HandCategory category;
  const char* name;      // as the table shows it (upper case)
  std::int32_t perCoin;  // tokens per token bet
  std::int32_t atMax;    // total paid at five tokens, 0 when it is 5 x perCoin
};

// Kings-or-better full-pay table (quillon::FullPayTable()), best hand first, the order
// the table shows it in.
constexpr PayRow FullPayRow(HandCategory c, const char* name) {
  return {c, name, kFullPayPerCoin[static_cast<int>(c)],
          c == HandCategory::kNaturalRoyal ? kFullPayRoyalAtMax : 0};
}
inline constexpr std::array<PayRow, kCategoryCount - 1> kPayTable{{
    FullPayRow(HandCategory::kNaturalRoyal, "ROYAL FLUSH"),
    FullPayRow(HandCategory::kFiveOfAKind, "FIVE OF A KIND"),
    FullPayRow(HandCategory::kWildRoyal, "WILD ROYAL FLUSH"),
    FullPayRow(HandCategory::kStraightFlush, "STRAIGHT FLUSH"),
    FullPayRow(HandCategory::kFourOfAKind, "FOUR OF A KIND"),
    FullPayRow(HandCategory::kFullHouse, "FULL HOUSE"),
    FullPayRow(HandCategory::kFlush, "FLUSH"),
    FullPayRow(HandCategory::kStraight, "STRAIGHT"),
    FullPayRow(HandCategory::kThreeOfAKind, "THREE OF A KIND"),
    FullPayRow(HandCategory::kTwoPair, "TWO PAIR"),
    FullPayRow(HandCategory::kKingsOrBetter, "KINGS OR BETTER"),
}};

// The pay table row of a category, or null for kNothing.
const PayRow* FindPayRow(HandCategory category);
// Tokens paid for a final hand of this category at this bet (1..5).
std::int64_t Payout(HandCategory category, int bet);

// Best paying category of five cards (at most one of them the joker).
HandCategory Evaluate(std::span<const Card, 5> hand);

}  // namespace quillon::table
