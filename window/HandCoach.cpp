#include "window/HandCoach.h"

#include <cstdio>
#include <sstream>

#include "settings/Settings.h"

namespace quillon {
namespace {

// One card of the history's notation ("Kd", "Td", "Jk") as the tooltip shows it.
std::string CardWithSymbol(const std::string& card) {
  if (card == "Jk") return "Joker";
  if (card.size() != 2) return card;
  std::string text = card[0] == 'T' ? std::string("10") : std::string(1, card[0]);
  switch (card[1]) {
    case 'd':
      return text + "\u2666";
    case 'h':
      return text + "\u2665";
    case 's':
      return text + "\u2660";
    case 'c':
      return text + "\u2663";
    default:
      return card;
  }
}

std::string CostText(double cost) {
  if (cost < 0.005) return "under 0.01";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", cost);
  return buffer;
}

bool CoachOn(const Settings& settings) {
  return settings.Coach != 0;
}

}  // namespace

std::string HeldCardsText(const std::string& cards, const std::string& marks, bool symbols) {
  std::istringstream in(cards);
  std::string text, card;
  for (std::size_t i = 0; in >> card; ++i) {
    if (i >= marks.size() || marks[i] != '1') continue;
    if (!text.empty()) text += ' ';
    text += symbols ? CardWithSymbol(card) : card;
  }
  return text.empty() ? "nothing" : text;
}

std::optional<CoachNote> CoachHand(const history::HandRow& row, bool rulesMode) {
  if (row.chooser != history::kChooserPerson || !row.complete || !row.cost || !row.bestHold ||
      *row.cost <= 0) {
    return std::nullopt;
  }
  const std::string made = HeldCardsText(row.dealt, row.held, true);
  const std::string best = HeldCardsText(row.dealt, *row.bestHold, true);
  const std::string madeAscii = HeldCardsText(row.dealt, row.held, false);
  const std::string bestAscii = HeldCardsText(row.dealt, *row.bestHold, false);
  const std::string cost = CostText(*row.cost);
  // In rules mode the arrows showed the rules' hold: a person who followed them made the
  // rules' mistake, not their own.
  const bool rulesMistake = rulesMode && row.rulesHold && *row.rulesHold == row.held;

  CoachNote note;
  note.cost = *row.cost;
  if (rulesMistake) {
    note.toolTip = "Held " + made + " as the rules advise: best was " + best + " (cost " + cost +
                   " tokens). The rules' hold was the mistake here.";
    note.panelLines = {"The rules' hold was wrong", "Held " + madeAscii + " as advised",
                       "Best was " + bestAscii, "Cost " + cost + " tokens"};
    note.statusText = "Rules' hold cost " + cost;
  } else {
    note.toolTip = "Held " + made + ": best was " + best + " (cost " + cost + " tokens)";
    note.panelLines = {"Not the best hold", "Held " + madeAscii, "Best was " + bestAscii,
                       "Cost " + cost + " tokens"};
    note.statusText = "Best " + bestAscii + ", cost " + cost;
  }
  return note;
}

void HandCoach::OnHand(const history::HandRow& row, const Settings& settings) {
  if (row.chooser != history::kChooserPerson) return;
  if (!row.complete || !row.cost) {
    note_.reset();  // a hand the coach could not judge says nothing of the one before
    return;
  }
  ++judged_;
  note_ = CoachHand(row, settings.Strategy != "best");
  if (note_) {
    ++mistakes_;
    totalCost_ += note_->cost;
  }
}

const CoachNote* HandCoach::Note(const Settings& settings) const {
  return CoachOn(settings) && note_ ? &*note_ : nullptr;
}

std::string HandCoach::MistakesText(const Settings& settings) const {
  if (!CoachOn(settings) || judged_ == 0) return "";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Mistakes: %lld (%.2f)", static_cast<long long>(mistakes_),
                totalCost_);
  return buffer;
}

}  // namespace quillon
