// Cards of the practice table: 52 ranked cards plus one joker, in the same rank and suit
// numbering that the monitor uses (rankIndex 0..12 for 2..A, suitIndex 0..3 for
// diamonds, hearts, spades, clubs; the joker is rank 13, suit 4).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Cards.h"

namespace quillon::table {

inline constexpr int kJokerRankIndex = kJokerRank;
inline constexpr int kJokerSuitIndex = kJokerSuit;
inline constexpr int kRanks = 13;
inline constexpr int kSuits = 4;
inline constexpr int kDeckSize = kRanks * kSuits + 1;

enum Suit : std::int8_t { kDiamonds = 0, kHearts = 1, kSpades = 2, kClubs = 3 };

struct Card {
  std::int8_t rank = 0;  // 0..12 = 2..A, 13 = joker
  std::int8_t suit = 0;  // 0..3, 4 = joker

  static constexpr Card Joker() { return Card{kJokerRankIndex, kJokerSuitIndex}; }
  constexpr bool IsJoker() const { return rank == kJokerRankIndex; }
  constexpr bool IsRed() const { return suit == kDiamonds || suit == kHearts; }
  friend constexpr bool operator==(const Card&, const Card&) = default;
};

// Deck order used for a fresh deck: all suits of 2, then of 3, ..., the joker last.
Card DeckCard(int index);

// Standard notation: rank then suit, "As", "Td", "9c", "2h"; the joker is "Jk".
std::string FormatCard(Card card);
// Parses that notation (suit letters in either case); nothing on anything else.
std::optional<Card> ParseCard(std::string_view text);

}  // namespace quillon::table
