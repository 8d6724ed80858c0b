// The short card notation used by the tools, the practice table's hand log and the
// end-to-end tests: rank then suit ("As", "Td", "9c", "2h"), "Jk" for the joker and "--"
// for a position without a card.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Cards.h"

namespace quillon {

// Rank characters of the notation by rankIndex 0..12 (the joker has its own token).
inline constexpr char kNotationRanks[] = "23456789TJQKA";
// Suit characters of the notation by suitIndex 0..3: diamonds, hearts, spades, clubs.
inline constexpr char kNotationSuits[] = "dhsc";

struct Card {
  std::int32_t rankIndex = 0;  // 0..13, as in CardSlot
  std::int32_t suitIndex = 0;  // 0..4, as in CardSlot
  friend bool operator==(const Card&, const Card&) = default;
};

inline constexpr Card kJokerCard{kJokerRank, kJokerSuit};

// "As", "Td", "Jk" (suit letters in either case); nothing else, "--" included.
std::optional<Card> ParseCard(std::string_view text);

// The card in notation: two characters, or "??" when an index is out of range.
std::string FormatCard(Card card);

// A position of a hand: "--" leaves `slot` without a card (present 0, everything else 0),
// a card writes it whole as a freshly read, not held card. Returns false, leaving `slot`
// untouched, for any other text.
bool ParseSlot(std::string_view text, CardSlot& slot);

// "--" for a slot without a card, otherwise its card in notation.
std::string FormatSlot(const CardSlot& slot);

// Why a line of five positions could not be read; `token` is the text at fault.
struct HandParseError {
  enum Kind { kTooFewCards, kTooManyCards, kUnknownCard, kDuplicateCard } kind;
  std::string token;
  int count = 0;  // positions found, for kTooFewCards
};

// Reads exactly five whitespace-separated positions ("As Kh -- 9c Jk") into `hand`;
// every slot is rewritten and handCode is reset to 0. A card may appear only once;
// several "--" are fine. On error `hand` is left in an unspecified but valid state.
std::optional<HandParseError> ParseHand(std::string_view line, GameSnapshot& hand);

// One line saying what went wrong, without the line number ("unknown card \"Xx\""). The
// token in it is already made printable (core/TerminalText.h), so the line may be printed
// as it is.
std::string DescribeHandParseError(const HandParseError& error);

}  // namespace quillon
