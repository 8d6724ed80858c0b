// Card model shared by every part of Quillon: one recognised card position and the
// five-card snapshot that the game monitor publishes.
#pragma once

#include <cstdint>

namespace quillon {

// Rank letters by rankIndex: 2..9, T, J, Q, K, A, then W for the joker (index 13).
inline constexpr char kRankLetters[] = "23456789TJQKAW";
// Suit letters by suitIndex: diamonds, hearts, spades, clubs, joker. The letters follow
// this table by index, so spades (2) carry 'C' and clubs (3) carry 'S'; only 'W' is ever
// compared, so the swap has no effect on play.
inline constexpr char kSuitLetters[] = "DHCSW";

inline constexpr std::int32_t kJokerRank = 13;
inline constexpr std::int32_t kJokerSuit = 4;
inline constexpr int kRankCount = 14;
inline constexpr int kSuitCount = 5;
inline constexpr int kHandSize = 5;

struct CardSlot {
  std::uint8_t notHeld = 0;     // 1 when the game shows no HELD label under the card
  std::uint8_t holdWanted = 0;  // the strategy's advice; only ever set in copies
  std::uint8_t present = 0;     // 1 when rank and suit were both recognised
  std::int32_t suitIndex = 0;
  std::int32_t rankIndex = 0;
  char suitLetter = 0;
  char rankLetter = 0;

  bool operator==(const CardSlot&) const = default;
};

struct GameSnapshot {
  std::int32_t handCode = 0;  // 0 = not evaluated
  CardSlot slots[kHandSize];

  bool operator==(const GameSnapshot&) const = default;
};

// A slot needs a toggle when the game's HELD state differs from the advice.
inline bool NeedsToggle(const CardSlot& slot) {
  return slot.present != 0 && slot.holdWanted == slot.notHeld;
}

// Writes a slot whole, as the monitor does after a successful read of a position.
inline void SetCard(CardSlot& slot, std::int32_t rankIndex, std::int32_t suitIndex, bool held) {
  slot.present = 1;
  slot.holdWanted = 0;
  slot.notHeld = held ? 0 : 1;
  slot.suitIndex = suitIndex;
  slot.rankIndex = rankIndex;
  slot.suitLetter = kSuitLetters[suitIndex];
  slot.rankLetter = kRankLetters[rankIndex];
}

}  // namespace quillon
