#include "history/HandValuer.h"

#include <array>

#include "core/CardNotation.h"
#include "core/HandRank.h"
#include "core/HoldStrategy.h"

namespace quillon::history {

HandValuer::HandValuer(const PayTable& table)
    : atMax_(std::make_unique<HoldValueTable>(table, kMaxBet)) {
  // Below five coins every payout is the bet times the same figure, so one table serves the
  // bets 1 to 4 (as the hold advisor does).
  const std::int64_t royal = table.perCoin[static_cast<int>(HandCategory::kNaturalRoyal)];
  if (table.naturalRoyalAtMax != 0 && table.naturalRoyalAtMax != royal * kMaxBet) {
    belowMax_ = std::make_unique<HoldValueTable>(table, 1);
  }
}

std::string CardsText(const GameSnapshot& hand) {
  std::string text;
  for (const CardSlot& slot : hand.slots) {
    if (!text.empty()) text += ' ';
    text += FormatSlot(slot);
  }
  return text;
}

std::string HoldText(HoldMask hold) {
  std::string marks;
  for (int i = 0; i < kHandSize; ++i) marks += ((hold >> i) & 1u) != 0 ? '1' : '0';
  return marks;
}

HandRow HandValuer::Describe(const ObservedHand& hand, const char* chooser) const {
  HandRow row;
  row.complete = hand.complete;
  row.chooser = chooser;
  if (hand.bet >= 1 && hand.bet <= kMaxBet) row.bet = hand.bet;
  if (hand.tokensBefore >= 0) row.tokensBefore = hand.tokensBefore;
  row.dealt = CardsText(hand.dealt);
  HoldMask made = 0;
  for (int i = 0; i < kHandSize; ++i) {
    if (hand.dealt.slots[i].present != 0 && hand.dealt.slots[i].notHeld == 0) {
      made |= static_cast<HoldMask>(1u << i);
    }
  }
  row.held = HoldText(made);
  if (hand.complete) {
    if (hand.tokensAfter >= 0) row.tokensAfter = hand.tokensAfter;
    row.final = CardsText(hand.final);
    if (std::array<std::uint8_t, kHandSize> cards; SnapshotCards(hand.final, cards)) {
      row.category = CategoryLogName(RankHand(cards));
    }
    if (row.tokensBefore && row.tokensAfter && *row.tokensAfter >= *row.tokensBefore) {
      row.payout = static_cast<std::int64_t>(*row.tokensAfter) - *row.tokensBefore;
    }
  }

  std::array<std::uint8_t, kHandSize> cards;
  if (!SnapshotCards(hand.dealt, cards)) return row;
  GameSnapshot rules = hand.dealt;
  HoldStrategy::evaluate(rules);
  HoldMask rulesHold = 0;
  for (int i = 0; i < kHandSize; ++i) {
    if (rules.slots[i].holdWanted != 0) rulesHold |= static_cast<HoldMask>(1u << i);
  }
  row.rulesHold = HoldText(rulesHold);
  if (!row.bet) return row;

  const int bet = *row.bet;
  const HoldValueTable& values = bet >= kMaxBet || belowMax_ == nullptr ? *atMax_ : *belowMax_;
  HoldAdvice advice;
  if (!values.advise(cards, advice)) return row;
  row.bestHold = HoldText(advice.best);
  // Per coin times the bet: the expected payout in tokens at this bet.
  row.bestValue = advice.Value(advice.best) * bet;
  row.rulesValue = advice.Value(rulesHold) * bet;
  if (hand.complete) {
    row.madeValue = advice.Value(made) * bet;
    // Compared exactly, so that a hold as good as the best one costs exactly nothing.
    const bool equal = advice.totals[advice.best] * HoldAdvice::Draws(made) ==
                       advice.totals[made] * HoldAdvice::Draws(advice.best);
    row.cost = equal ? 0.0 : *row.bestValue - *row.madeValue;
  }
  return row;
}

}  // namespace quillon::history
