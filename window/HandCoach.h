// The coach: after each hand the person played with a hold worse than the best one, what the
// window tells them, and the session's tally of such mistakes for the STATS panel. It works
// on the hand history's rows (history/HandRow.h, plain data), which carry the holds and their
// values; the fronts only show the texts decided here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/HandRow.h"

namespace quillon {

struct Settings;

// What the coach says of one hand.
struct CoachNote {
  // For the tooltip, UTF-8 with suit symbols:
  // "Held K♦ 7♥: best was K♦ Q♦ J♦ (cost 0.41 tokens)".
  std::string toolTip;
  // The same for the DISPLAY panel, one text per line, in the window's lettering (ASCII).
  std::vector<std::string> panelLines;
  // One short line for the status strip (ASCII).
  std::string statusText;
  double cost = 0;
  bool operator==(const CoachNote&) const = default;
};

// What the coach says of `row`: nothing for a hand autoplay chose, a hand not finished or not
// valued, or a hold as good as the best one. `rulesMode`: the advice shown was the fixed
// rules', so a person who made the rules' hold is told that the rules' hold was the mistake.
std::optional<CoachNote> CoachHand(const history::HandRow& row, bool rulesMode);

// "K♦ Q♦ J♦" (suits as symbols) or "Kd Qd Jd" (ASCII) for the held cards of `cards` ("Kd 7h
// ..." in the history's notation) under `marks` ("11100"); "nothing" when none is held.
std::string HeldCardsText(const std::string& cards, const std::string& marks, bool symbols);

// The session's mistakes, and the note of the last hand the person played.
class HandCoach {
 public:
  // A hand as the history valued it (the window thread).
  void OnHand(const history::HandRow& row, const Settings& settings);

  // The note to show now: the last person's hand's, while the coach is on. Autoplay's hands
  // leave it as it is; the person's next hand replaces or clears it.
  const CoachNote* Note(const Settings& settings) const;
  // "Mistakes: 2 (0.83)": the session's mistakes and their cost in tokens, once the person
  // has played a hand that the coach could judge, while the coach is on; else empty.
  std::string MistakesText(const Settings& settings) const;

  std::int64_t mistakes() const { return mistakes_; }
  double totalCost() const { return totalCost_; }

 private:
  std::optional<CoachNote> note_;
  std::int64_t judged_ = 0;
  std::int64_t mistakes_ = 0;
  double totalCost_ = 0;
};

}  // namespace quillon
