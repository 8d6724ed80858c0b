#include "sim/Card.h"

#include "core/CardNotation.h"

namespace quillon::table {

Card DeckCard(int index) {
  if (index >= kRanks * kSuits) return Card::Joker();
  return Card{static_cast<std::int8_t>(index / kSuits), static_cast<std::int8_t>(index % kSuits)};
}

// The notation is the project's own (core/CardNotation.h); only the card type differs.
std::string FormatCard(Card card) { return quillon::FormatCard(quillon::Card{card.rank, card.suit}); }

std::optional<Card> ParseCard(std::string_view text) {
  const std::optional<quillon::Card> card = quillon::ParseCard(text);
  if (!card) return std::nullopt;
  return Card{static_cast<std::int8_t>(card->rankIndex), static_cast<std::int8_t>(card->suitIndex)};
}

}  // namespace quillon::table
