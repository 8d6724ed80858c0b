#include "core/CardNotation.h"

#include "core/TerminalText.h"

namespace quillon {
namespace {

int RankOf(char c) {
  for (int i = 0; kNotationRanks[i] != '\0'; ++i) {
    if (kNotationRanks[i] == c) return i;
  }
  return -1;
}

int SuitOf(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (int i = 0; kNotationSuits[i] != '\0'; ++i) {
    if (kNotationSuits[i] == c) return i;
  }
  return -1;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// 0..51 for the natural cards, 52 for the joker: a bit position in the seen-cards mask.
int DeckBit(const Card& card) {
  return card.rankIndex == kJokerRank ? 52 : card.rankIndex * 4 + card.suitIndex;
}

// The token as it may be shown on one line: escaped as every program escapes outside text,
// and long garbage cut short.
std::string Quote(std::string_view token) {
  std::string quoted(1, '"');
  quoted += Printable(Clipped(token, 40));
  quoted += '"';
  return quoted;
}

}  // namespace

std::optional<Card> ParseCard(std::string_view text) {
  if (text.size() != 2) return std::nullopt;
  if (text[0] == 'J' && (text[1] == 'k' || text[1] == 'K')) return kJokerCard;
  const int rank = RankOf(text[0]);
  const int suit = SuitOf(text[1]);
  if (rank < 0 || suit < 0) return std::nullopt;
  return Card{rank, suit};
}

std::string FormatCard(Card card) {
  if (card.rankIndex == kJokerRank && card.suitIndex == kJokerSuit) return "Jk";
  if (card.rankIndex < 0 || card.rankIndex >= kJokerRank || card.suitIndex < 0 ||
      card.suitIndex >= kJokerSuit) {
    return "??";
  }
  return {kNotationRanks[card.rankIndex], kNotationSuits[card.suitIndex]};
}

bool ParseSlot(std::string_view text, CardSlot& slot) {
  if (text == "--") {
    slot = CardSlot{};
    return true;
  }
  const std::optional<Card> card = ParseCard(text);
  if (!card) return false;
  SetCard(slot, card->rankIndex, card->suitIndex, /*held=*/false);
  return true;
}

std::string FormatSlot(const CardSlot& slot) {
  if (slot.present == 0) return "--";
  return FormatCard(Card{slot.rankIndex, slot.suitIndex});
}

std::optional<HandParseError> ParseHand(std::string_view line, GameSnapshot& hand) {
  hand.handCode = 0;
  std::uint64_t seen = 0;
  int count = 0;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    const std::string_view token = line.substr(start, i - start);
    if (count == kHandSize) {
      return HandParseError{HandParseError::kTooManyCards, std::string(token)};
    }
    CardSlot& slot = hand.slots[count++];
    if (!ParseSlot(token, slot)) {
      return HandParseError{HandParseError::kUnknownCard, std::string(token)};
    }
    if (slot.present == 0) continue;
    const std::uint64_t bit = std::uint64_t{1} << DeckBit(Card{slot.rankIndex, slot.suitIndex});
    if ((seen & bit) != 0) {
      return HandParseError{HandParseError::kDuplicateCard, std::string(token)};
    }
    seen |= bit;
  }
  if (count < kHandSize) {
    std::size_t a = 0, b = line.size();
    while (a < b && IsSpace(line[a])) ++a;
    while (b > a && IsSpace(line[b - 1])) --b;
    return HandParseError{HandParseError::kTooFewCards, std::string(line.substr(a, b - a)), count};
  }
  return std::nullopt;
}

std::string DescribeHandParseError(const HandParseError& error) {
  const std::string quoted = Quote(error.token);
  switch (error.kind) {
    case HandParseError::kTooFewCards:
      return "expected 5 cards, found " + std::to_string(error.count) + " in " + quoted;
    case HandParseError::kTooManyCards:
      return "more than 5 cards, first extra token " + quoted;
    case HandParseError::kUnknownCard:
      return "unknown card " + quoted +
             " (rank 2-9 T J Q K A then suit s h d c, Jk for the joker, -- for no card)";
    case HandParseError::kDuplicateCard:
      return "card " + quoted + " appears twice";
  }
  return "unreadable hand " + quoted;
}

}  // namespace quillon
