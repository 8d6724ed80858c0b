// Exact expected payouts of all 32 holds of a dealt hand, for one pay table and bet.
//
// Every draw from the 48 unseen cards counts exactly once and every sum is an integer: for
// each set T of up to four cards the table keeps the total payout of all five-card hands
// that contain T, and the hands a hold can end in (those containing the held cards and
// none of the discarded ones) are counted from these by inclusion and exclusion over the
// discarded cards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/Cards.h"
#include "core/PayTable.h"

namespace quillon {

// A hold: bit i set keeps the card in slot i (slot 0 the leftmost).
using HoldMask = std::uint8_t;
inline constexpr int kHoldCount = 32;

struct HoldAdvice {
  // Tokens paid at the table's bet, summed over every possible draw, by hold.
  std::array<std::int64_t, kHoldCount> totals{};
  HoldMask best = 0;
  int bet = kMaxBet;

  // How many draws a hold has: C(48, cards thrown away).
  static std::int64_t Draws(HoldMask hold);
  // Expected payout per coin bet.
  double Value(HoldMask hold) const;
  // True when `a` is the better hold by the tie rule below.
  bool Better(HoldMask a, HoldMask b) const;
  // The best hold of `totals` by that rule.
  static HoldMask ChooseBest(const std::array<std::int64_t, kHoldCount>& totals);
};

// The best hold has the highest expected value. Among holds of equal value (compared
// exactly) the one keeping more cards wins, and among those the one whose marks, read
// from the leftmost slot, come first with 1 before 0 ("11000" before "10100").

// How many five-card hands of each category contain a set of up to four cards: the
// pay-table-free form of the sums above, for counting final categories.
class CategoryCountTable {
 public:
  CategoryCountTable();
  // Adds `sign` times the counts of the set of `size` cards (0..5) with this colex index.
  void add(int size, std::uint32_t colexIndex, int sign,
           std::array<std::int64_t, kCategoryCount>& counts) const;
  std::size_t memoryBytes() const;

 private:
  const std::vector<std::uint8_t>* categories_;
  std::array<std::vector<std::uint32_t>, kHandSize - 1> counts_;  // sizes 0..3, 12 per set
  std::vector<std::uint8_t> counts4_;                             // at most 49 per category
};

// The categories of all C(53, 5) hands by their index in colex order; built on first use,
// once per process, safe to call from any thread.
const std::vector<std::uint8_t>& AllHandCategories();
inline constexpr std::int64_t kAllDeals = 2869685;  // C(53, 5)

class HoldValueTable {
 public:
  // The one-off precomputation (a fraction of a second on first use in a process).
  HoldValueTable(const PayTable& table, int bet);

  // Fills `advice` for five distinct card indexes (see CardIndex) in slot order. Returns
  // false, leaving `advice` untouched, for anything else.
  bool advise(std::span<const std::uint8_t, kHandSize> cards, HoldAdvice& advice) const;
  // The same for a snapshot, which needs all five slots recognised.
  bool advise(const GameSnapshot& hand, HoldAdvice& advice) const;

  const PayTable& payTable() const { return table_; }
  int bet() const { return bet_; }
  std::int64_t payout(HandCategory c) const { return payout_[static_cast<int>(c)]; }
  // Bytes held by this table and the shared category table.
  std::size_t memoryBytes() const;

  // Colex index of a set of distinct card indexes given in ascending order.
  static std::uint32_t SubsetIndex(std::span<const std::uint8_t> ascending);
  // The colex index of every subset of five ascending cards, by the subset's positions
  // (bit i = ascending[i]); each index counts among the sets of that subset's size.
  static void SubsetIndexes(const std::uint8_t* ascending, std::uint32_t* index);

 private:
  PayTable table_;
  int bet_;
  const std::vector<std::uint8_t>* categories_;
  std::array<std::int64_t, kCategoryCount> payout_{};
  std::array<std::vector<std::int64_t>, kHandSize - 1> sums_;  // by set size 0..3, colex index
  std::vector<std::int32_t> sums4_;  // four-card sets: at most 49 hands each, so 32 bits do
};

// Steps `cards` (k ascending card indexes) to the next set of k in colex order, the order
// of the indexes above; false after the last.
// `limit` bounds the cards (the default: the whole deck).
bool NextColexSet(std::uint8_t* cards, int k, int limit = kDeckCards);

// Card indexes of a snapshot's five slots; false when a slot is empty or a card repeats.
bool SnapshotCards(const GameSnapshot& hand, std::array<std::uint8_t, kHandSize>& cards);

}  // namespace quillon
