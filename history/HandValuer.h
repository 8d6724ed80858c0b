// A seen hand made into a history row: its cards in notation, its payout and final category,
// and the values of its holds from the exact expected-value engine (core/HoldValues.h), the
// same one quillon-hold and the window's best-value mode use.
#pragma once

#include <memory>

#include "core/HoldValues.h"
#include "core/ObservedHand.h"
#include "core/PayTable.h"
#include "history/HandRow.h"

namespace quillon::history {

class HandValuer {
 public:
  // Builds the value tables for `table` (a fraction of a second).
  explicit HandValuer(const PayTable& table);

  // The row for `hand`, chosen by `chooser`, without id, session or time. The holds and
  // values need all five dealt cards; the values also the bet, and those of the hold made a
  // complete hand.
  HandRow Describe(const ObservedHand& hand, const char* chooser) const;

 private:
  std::unique_ptr<HoldValueTable> atMax_;
  std::unique_ptr<HoldValueTable> belowMax_;  // null when the bet makes no difference
};

// "As Kd -- 9c Jk"
std::string CardsText(const GameSnapshot& hand);
// "10010": bit i of `hold` for the card i from the left.
std::string HoldText(HoldMask hold);

}  // namespace quillon::history
