// Hands and sessions for the hand history's tests, and the first schema version's fixture.
#pragma once

#include <filesystem>
#include <string>

#include "core/CardNotation.h"
#include "core/ObservedHand.h"
#include "history/HandRow.h"

namespace quillon::testing {

// A snapshot of five cards in notation with HELD marks ("10010").
inline GameSnapshot Hand(const std::string& cards, const std::string& held = "00000") {
  GameSnapshot hand;
  ParseHand(cards, hand);
  for (int i = 0; i < kHandSize; ++i) hand.slots[i].notHeld = held[i] == '1' ? 0 : 1;
  return hand;
}

inline ObservedHand Seen(const std::string& dealt, const std::string& held,
                         const std::string& final, int bet, int before, int after) {
  ObservedHand hand;
  hand.dealt = Hand(dealt, held);
  hand.final = Hand(final);
  for (CardSlot& slot : hand.final.slots) slot.notHeld = 0;
  hand.bet = bet;
  hand.tokensBefore = before;
  hand.tokensAfter = after;
  hand.complete = true;
  return hand;
}

inline history::SessionRow PlaySession(const std::string& payTable = "full-pay") {
  history::SessionRow session;
  session.program = "quillon-play";
  session.payTable = payTable;
  session.strategy = "best";
  session.playSpeedMs = 100;
  return session;
}

// The fixture made by the first schema version (tests/unit/history/MakeVersion1Fixture.cpp):
// one session of quillon-play, started 2026-12-13 10:00:00 UTC and ended 10:05:00, with a
// complete hand (Kh Kd 7c 2s 9h, held 11000, final Kh Kd Kc 4d 5s, three of a kind, paid 10 at
// bet 5, 990 -> 1000) and an incomplete one (As 8d 3c Jk Td, held 10010).
inline std::filesystem::path Version1Fixture() {
  return HISTORY_FIXTURE_V1;
}

}  // namespace quillon::testing
