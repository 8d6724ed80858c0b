#include "sim/Card.h"

#include <cctype>

namespace quillon::table {

namespace {
constexpr char kRankChars[] = "23456789TJQKA";
constexpr char kSuitChars[] = "dhsc";
}  // namespace

Card DeckCard(int index) {
  if (index >= kRanks * kSuits) return Card::Joker();
  return Card{static_cast<std::int8_t>(index / kSuits), static_cast<std::int8_t>(index % kSuits)};
}

std::string FormatCard(Card card) {
  if (card.IsJoker()) return "Jk";
  if (card.rank < 0 || card.rank >= kRanks || card.suit < 0 || card.suit >= kSuits) return "??";
  return std::string{kRankChars[card.rank], kSuitChars[card.suit]};
}

std::optional<Card> ParseCard(std::string_view text) {
  if (text.size() != 2) return std::nullopt;
  const char r = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  const char s = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
  if (r == 'J' && s == 'k') return Card::Joker();
  int rank = -1;
  for (int i = 0; i < kRanks; ++i) {
    if (kRankChars[i] == r) rank = i;
  }
  int suit = -1;
  for (int i = 0; i < kSuits; ++i) {
    if (kSuitChars[i] == s) suit = i;
  }
  if (rank < 0 || suit < 0) return std::nullopt;
  return Card{static_cast<std::int8_t>(rank), static_cast<std::int8_t>(suit)};
}

}  // namespace quillon::table
