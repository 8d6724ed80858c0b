// The practice table's game: tokens, bets, dealing, holds, the draw and its payout, and the
// "Leave Game?" question. Pure logic; the canvas renderer draws what View() returns.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sim/Card.h"
#include "sim/PayTable.h"

namespace quillon::table {

// One predetermined hand: the five cards dealt, then the replacements in the order the
// draw takes them.
struct PresetDeal {
  std::array<Card, 10> cards{};
};

// Parses a deals file: one hand per line, ten cards separated by spaces or commas; blank
// lines and lines starting with '#' are skipped. On a bad line returns false and says why
// (with the line number) in `error`.
bool ParseDeals(const std::string& text, std::vector<PresetDeal>& out, std::string& error);

struct TableOptions {
  std::uint32_t seed = 1;
  std::int64_t startTokens = 1000;
  int leaveEvery = 0;  // open the leave question after every N hands; 0 = never
  std::vector<PresetDeal> deals;  // used first, then the shuffled deck
};

// A finished hand, as the hand log records it.
struct HandRecord {
  int hand = 0;
  int bet = 0;
  std::array<Card, 5> dealt{};
  std::array<bool, 5> held{};
  std::array<Card, 5> final{};
  HandCategory category = HandCategory::kNothing;
  std::int64_t payout = 0;
  std::int64_t tokens = 0;
};

// One line of JSON for the hand log, without the newline.
std::string HandRecordJson(const HandRecord& record);

enum class TablePhase : std::uint8_t {
  kBetting,  // bet screen: BET ONE and BET MAX, DEAL once a bet is set
  kDealt,    // five cards on the table, holds can be toggled, DRAW
};

// Everything the renderer needs to draw the canvas.
struct TableView {
  TablePhase phase = TablePhase::kBetting;
  std::int64_t tokens = 0;
  int bet = 0;              // 0 before the first bet of the session
  bool cardsShown = false;  // false before the first deal: the cards lie face down
  std::array<Card, 5> cards{};
  std::array<bool, 5> held{};
  HandCategory showing = HandCategory::kNothing;  // dealt: what the hand makes as it stands
  bool lastHandShown = false;                     // a finished hand is on the table
  HandCategory lastCategory = HandCategory::kNothing;
  std::int64_t lastPayout = 0;
  int handsPlayed = 0;
};

class TableGame {
 public:
  explicit TableGame(TableOptions options);

  // Player actions; each returns true when it changed something. Actions that the current
  // screen does not offer, and any action while the leave question is open, do nothing.
  bool BetOne();
  bool BetMax();
  bool Deal();  // may open the leave question instead when the tokens cannot cover the bet
  bool ToggleHold(int position);
  bool Draw();  // finishes the hand; its record is then available from LastHand()

  // The "Leave Game?" question.
  bool LeaveQuestionOpen() const { return leaveOpen_; }
  void AnswerLeave() { if (leaveOpen_) wantsToLeave_ = true; }
  void AnswerStay();
  bool WantsToLeave() const { return wantsToLeave_; }

  const TableView& View() const { return view_; }
  const HandRecord& LastHand() const { return last_; }

 private:
  void Shuffle();
  Card NextCard();

  TableOptions options_;
  std::mt19937 rng_;
  std::array<Card, kDeckSize> deck_{};
  int deckPos_ = 0;
  std::size_t presetIndex_ = 0;
  bool usingPreset_ = false;
  PresetDeal preset_{};
  int presetPos_ = 0;
  TableView view_{};
  HandRecord last_{};
  bool leaveOpen_ = false;
  bool wantsToLeave_ = false;
};

}  // namespace quillon::table
