#include "sim/PayTable.h"

namespace quillon::table {

const PayRow* FindPayRow(HandCategory category) {
  for (const PayRow& row : kPayTable) {
    if (row.category == category) return &row;
  }
  return nullptr;
}

std::int64_t Payout(HandCategory category, int bet) {
  const PayRow* row = FindPayRow(category);
  if (row == nullptr || bet <= 0) return 0;
  if (bet == 5 && row->atMax != 0) return row->atMax;
  return static_cast<std::int64_t>(row->perCoin) * bet;
}

HandCategory Evaluate(std::span<const Card, 5> hand) {
  std::uint8_t cards[5];
  for (int i = 0; i < 5; ++i)
    cards[i] = static_cast<std::uint8_t>(quillon::CardIndex(hand[i].rank, hand[i].suit));
  return quillon::RankHand(std::span<const std::uint8_t, 5>(cards));
}

}  // namespace quillon::table
