#include "sim/TableGame.h"

#include <sstream>

namespace quillon::table {

bool ParseDeals(const std::string& text, std::vector<PresetDeal>& out, std::string& error) {
  std::vector<PresetDeal> deals;
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(lines, line)) {
    ++lineNo;
    for (char& c : line) {
      if (c == ',' || c == '\t' || c == '\r') c = ' ';
    }
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word[0] == '#') continue;
    PresetDeal deal;
    int count = 0;
    do {
      const auto card = ParseCard(word);
      if (!card) {
        error = "line " + std::to_string(lineNo) + ": \"" + word + "\" is not a card";
        return false;
      }
      if (count == 10) {
        error = "line " + std::to_string(lineNo) + ": more than ten cards";
        return false;
      }
      for (int i = 0; i < count; ++i) {
        if (deal.cards[i] == *card) {
          error = "line " + std::to_string(lineNo) + ": " + word + " appears twice";
          return false;
        }
      }
      deal.cards[count++] = *card;
    } while (words >> word);
    if (count != 10) {
      error = "line " + std::to_string(lineNo) + ": " + std::to_string(count) +
              " cards, expected ten (five dealt, five replacements)";
      return false;
    }
    deals.push_back(deal);
  }
  out = std::move(deals);
  return true;
}

std::string HandRecordJson(const HandRecord& r) {
  std::ostringstream os;
  auto cards = [&os](const std::array<Card, 5>& cs) {
    os << '[';
    for (int i = 0; i < 5; ++i) os << (i ? "," : "") << '"' << FormatCard(cs[i]) << '"';
    os << ']';
  };
  os << "{\"hand\":" << r.hand << ",\"bet\":" << r.bet << ",\"dealt\":";
  cards(r.dealt);
  os << ",\"held\":[";
  for (int i = 0; i < 5; ++i) os << (i ? "," : "") << (r.held[i] ? 1 : 0);
  os << "],\"final\":";
  cards(r.final);
  os << ",\"category\":\"" << CategoryLogName(r.category) << "\",\"payout\":" << r.payout
     << ",\"tokens\":" << r.tokens << '}';
  return os.str();
}

TableGame::TableGame(TableOptions options) : options_(std::move(options)), rng_(options_.seed) {
  if (options_.startTokens < 1) options_.startTokens = 1;
  view_.tokens = options_.startTokens;
  for (int i = 0; i < kDeckSize; ++i) deck_[i] = DeckCard(i);
}

// Fisher-Yates with unbiased bounded draws, written out so that a seed gives the same
// deals with every standard library.
void TableGame::Shuffle() {
  for (int i = kDeckSize - 1; i > 0; --i) {
    const std::uint64_t n = static_cast<std::uint64_t>(i) + 1;
    const std::uint64_t limit = (std::uint64_t{1} << 32) / n * n;
    std::uint64_t x;
    do {
      x = rng_();
    } while (x >= limit);
    std::swap(deck_[i], deck_[x % n]);
  }
  deckPos_ = 0;
}

Card TableGame::NextCard() {
  if (usingPreset_ && presetPos_ < 10) return preset_.cards[presetPos_++];
  return deck_[deckPos_++];
}

bool TableGame::BetOne() {
  if (leaveOpen_ || view_.phase != TablePhase::kBetting) return false;
  view_.bet = view_.bet % 5 + 1;
  return true;
}

bool TableGame::BetMax() {
  if (leaveOpen_ || view_.phase != TablePhase::kBetting) return false;
  const bool changed = view_.bet != 5;
  view_.bet = 5;
  return changed;
}

bool TableGame::Deal() {
  if (leaveOpen_ || view_.phase != TablePhase::kBetting || view_.bet == 0) return false;
  if (view_.tokens < view_.bet) {
    leaveOpen_ = true;
    return true;
  }
  view_.tokens -= view_.bet;
  // A fresh deck for every hand; preset hands come first.
  usingPreset_ = presetIndex_ < options_.deals.size();
  if (usingPreset_) {
    preset_ = options_.deals[presetIndex_++];
    presetPos_ = 0;
  }
  Shuffle();
  for (int i = 0; i < 5; ++i) {
    view_.cards[i] = NextCard();
    view_.held[i] = false;
  }
  view_.phase = TablePhase::kDealt;
  view_.cardsShown = true;
  view_.lastHandShown = false;
  view_.showing = Evaluate(std::span<const Card, 5>(view_.cards));
  return true;
}

bool TableGame::ToggleHold(int position) {
  if (leaveOpen_ || view_.phase != TablePhase::kDealt || position < 0 || position > 4) {
    return false;
  }
  view_.held[position] = !view_.held[position];
  return true;
}

bool TableGame::Draw() {
  if (leaveOpen_ || view_.phase != TablePhase::kDealt) return false;
  HandRecord record;
  record.hand = view_.handsPlayed + 1;
  record.bet = view_.bet;
  record.dealt = view_.cards;  // as dealt: only the draw below replaces cards
  record.held = view_.held;
  for (int i = 0; i < 5; ++i) {
    if (!view_.held[i]) view_.cards[i] = NextCard();
  }
  record.final = view_.cards;
  record.category = Evaluate(std::span<const Card, 5>(view_.cards));
  record.payout = Payout(record.category, view_.bet);
  view_.tokens += record.payout;
  record.tokens = view_.tokens;
  last_ = record;

  view_.handsPlayed = record.hand;
  view_.phase = TablePhase::kBetting;
  view_.held = {};
  view_.lastHandShown = true;
  view_.lastCategory = record.category;
  view_.lastPayout = record.payout;
  view_.showing = HandCategory::kNothing;
  if (view_.tokens < view_.bet ||
      (options_.leaveEvery > 0 && record.hand % options_.leaveEvery == 0)) {
    leaveOpen_ = true;
  }
  return true;
}

void TableGame::AnswerStay() {
  if (!leaveOpen_) return;
  leaveOpen_ = false;
  if (view_.tokens < view_.bet) view_.tokens = options_.startTokens;
}

}  // namespace quillon::table
