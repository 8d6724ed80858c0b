// The table's pay table and the evaluation of a final hand into its paying category.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sim/Card.h"

namespace quillon::table {

// Paying categories, from the lowest to the best. The joker completes the best hand it can.
enum class HandCategory : std::int8_t {
  kNothing,
  kKingsOrBetter,
  kTwoPair,
  kThreeOfAKind,
  kStraight,
  kFlush,
  kFullHouse,
  kFourOfAKind,
  kStraightFlush,
  kWildRoyal,
  kFiveOfAKind,
  kNaturalRoyal,
};
inline constexpr int kCategoryCount = 12;

struct PayRow {
  HandCategory category;
  const char* name;      // as the table shows it (upper case)
  const char* logName;   // as the hand log writes it
  std::int32_t perCoin;  // tokens per token bet
  std::int32_t atMax;    // total paid at five tokens, 0 when it is 5 x perCoin
};

// Kings-or-better full-pay table, best hand first (the order the table shows it in).
inline constexpr std::array<PayRow, kCategoryCount - 1> kPayTable{{
    {HandCategory::kNaturalRoyal, "ROYAL FLUSH", "natural royal flush", 250, 4000},
    {HandCategory::kFiveOfAKind, "FIVE OF A KIND", "five of a kind", 200, 0},
    {HandCategory::kWildRoyal, "WILD ROYAL FLUSH", "wild royal flush", 100, 0},
    {HandCategory::kStraightFlush, "STRAIGHT FLUSH", "straight flush", 50, 0},
    {HandCategory::kFourOfAKind, "FOUR OF A KIND", "four of a kind", 20, 0},
    {HandCategory::kFullHouse, "FULL HOUSE", "full house", 7, 0},
    {HandCategory::kFlush, "FLUSH", "flush", 5, 0},
    {HandCategory::kStraight, "STRAIGHT", "straight", 3, 0},
    {HandCategory::kThreeOfAKind, "THREE OF A KIND", "three of a kind", 2, 0},
    {HandCategory::kTwoPair, "TWO PAIR", "two pair", 1, 0},
    {HandCategory::kKingsOrBetter, "KINGS OR BETTER", "kings or better", 1, 0},
}};

// The pay table row of a category, or null for kNothing.
const PayRow* FindPayRow(HandCategory category);
// Tokens paid for a final hand of this category at this bet (1..5).
std::int64_t Payout(HandCategory category, int bet);
// The hand log's name of a category ("nothing" for a losing hand).
const char* CategoryLogName(HandCategory category);

// Best paying category of five cards (at most one of them the joker).
HandCategory Evaluate(std::span<const Card, 5> hand);

}  // namespace quillon::table
