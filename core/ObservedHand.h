// One hand as the game monitor saw it, from the deal to the first screen after the draw: what
// the hand history records. Plain data, so that the history needs nothing of the monitor.
#pragma once

#include <cstdint>

#include "core/Cards.h"

namespace quillon {

struct ObservedHand {
  // The cards read on the dealt screen; each slot's notHeld is the HELD mark read last before
  // the draw. A slot never read has present 0.
  GameSnapshot dealt;
  // The cards read after the draw at the same places; present 0 where none was read.
  GameSnapshot final;
  std::int32_t bet = -1;           // the bet read before the deal; -1 when not read
  std::int32_t tokensBefore = -1;  // read on the dealt screen, the bet already paid
  std::int32_t tokensAfter = -1;   // read after the draw, the payout added
  // The screen after the draw was seen. An incomplete hand was lost mid-hand (the game
  // window went, another hand replaced it unseen, or the monitor stopped): only what was
  // read of it is kept.
  bool complete = false;
};

}  // namespace quillon
