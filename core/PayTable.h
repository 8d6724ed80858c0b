// Pay tables as data: what each final-hand category pays per coin bet, with the natural
// royal's five-coin total apart. Built-in tables by name, or a user's own from a small
// text file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/HandRank.h"

namespace quillon {

// The practice table's table, kings-or-better full pay, per coin by category (kNothing
// first); a natural royal pays 4000 in all at five coins.
inline constexpr std::array<std::int32_t, kCategoryCount> kFullPayPerCoin{0, 1,  1,  2,   3,   5,
                                                                          7, 20, 50, 100, 200, 250};
inline constexpr std::int32_t kFullPayRoyalAtMax = 4000;

inline constexpr int kMaxBet = 5;
// Limits of a pay table file; they keep every exact sum of the engine far inside 64 bits.
inline constexpr std::int32_t kMaxPerCoin = 100000;
inline constexpr std::int32_t kMaxRoyalAtMax = 1000000;

struct PayTable {
  std::string name;
  std::array<std::int32_t, kCategoryCount> perCoin{};  // by category; kNothing pays 0
  std::int32_t naturalRoyalAtMax = 0;                  // 0: five times the per-coin payout

  // Tokens paid for a final hand of this category at this bet (1..5).
  std::int64_t Payout(HandCategory category, int bet) const;
  friend bool operator==(const PayTable&, const PayTable&) = default;
};

// The built-in tables, the practice table's first ("full-pay").
std::span<const PayTable> BuiltInPayTables();
const PayTable& FullPayTable();
const PayTable* FindBuiltInPayTable(std::string_view name);

struct PayTableError {
  int line = 0;  // 1-based; one past the last line for something missing
  std::string message;
};

// Reads the text form of a pay table:
//
//   # a comment; blank lines are skipped
//   name: my casino
//   natural royal flush: 250 4000
//   five of a kind: 200
//   ...
//   kings or better: 1
//
// One line per paying category, named as the hand log names it, each exactly once: the
// payout per coin (0 to 100000) and, for the natural royal only, optionally the total
// paid at five coins (up to 1000000). Payouts per coin may not fall going up the
// categories (the joker always takes the best-ranked hand, which must also pay the most),
// and the natural royal's five-coin total may not be below five times the five of a kind's
// payout. `table` is written only on success.
std::optional<PayTableError> ParsePayTable(std::string_view text, PayTable& table);

// A built-in table's name, or else the path of a pay table file. On failure returns false
// and sets `error` to one line ("FILE: line 3: ...", or "unknown pay table NAME").
bool LoadPayTable(const std::string& nameOrPath, PayTable& table, std::string& error);

// The text form of a table, which ParsePayTable reads back to the same table.
std::string FormatPayTable(const PayTable& table);

}  // namespace quillon
