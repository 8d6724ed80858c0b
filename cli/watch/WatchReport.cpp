#include "cli/watch/WatchReport.h"

#include <cstring>

#include "core/CardNotation.h"
#include "core/HoldStrategy.h"
#include "core/TerminalText.h"
#include "monitor/GameMonitor.h"

namespace quillon::watch {

namespace {

std::string Figure(std::int32_t value) { return value < 0 ? "-" : std::to_string(value); }

bool SameCards(const GameSnapshot& a, const GameSnapshot& b) {
  for (int i = 0; i < kHandSize; ++i) {
    const CardSlot& x = a.slots[i];
    const CardSlot& y = b.slots[i];
    if (x.present != y.present || x.notHeld != y.notHeld || x.rankIndex != y.rankIndex ||
        x.suitIndex != y.suitIndex) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string StateName(std::int32_t state) {
  static const char* const kNames[] = {"Stopped",     "NoGame",    "UnknownScreen",  "AwaitingBet",
                                       "ReadyToDeal", "HandDealt", "LeaveGameDialog"};
  if (state >= 0 && state < 7) return kNames[state];
  return "state " + std::to_string(state);
}

std::string CardText(const CardSlot& slot) {
  if (slot.present == 0 || slot.rankIndex < 0 || slot.rankIndex >= kRankCount ||
      slot.suitIndex < 0 || slot.suitIndex >= kSuitCount) {
    return "--";
  }
  if (slot.rankIndex == kJokerRank) return "Jk";
  if (slot.suitIndex == kJokerSuit) return std::string(1, kRankLetters[slot.rankIndex]) + "?";
  return std::string(1, kRankLetters[slot.rankIndex]) + kNotationSuits[slot.suitIndex];
}

std::string LocationText(const GameLocation& location, bool screenIsTheWindow) {
  const auto quoted = [](const std::string& text) {
    std::string out = "\"";
    out += Printable(text);
    out += '"';
    return out;
  };
  const std::string at =
      std::to_string(location.origin.x) + "," + std::to_string(location.origin.y);
  switch (location.how) {
    case GameLocation::kByClass: {
      std::string out = "found by class ";
      out += Printable(location.className);
      out += " in ";
      out += quoted(location.title);
      out += " at offset ";
      out += at;
      return out;
    }
    case GameLocation::kByPicture: {
      if (screenIsTheWindow) return "found by picture on the screen at canvas origin " + at;
      std::string out = "found by picture in window ";
      out += quoted(location.title);
      out += " (class ";
      out += Printable(location.className);
      out += ") at canvas origin ";
      out += at;
      return out;
    }
    default:
      return {};
  }
}

std::optional<std::string> WatchReport::Update(const Reading& reading) {
  const bool dealt = reading.state == HandDealt;
  const bool moved = !last_ || !(last_->location == reading.location);
  bool changed = !last_ || last_->state != reading.state || last_->tokens != reading.tokens ||
                 last_->bet != reading.bet || last_->handsPlayed != reading.handsPlayed ||
                 last_->funTitle != reading.funTitle || moved;
  if (!changed && dealt) changed = !SameCards(last_->snapshot, reading.snapshot);
  if (!changed) return std::nullopt;
  last_ = reading;

  std::string out = StateName(reading.state);
  out.resize(16, ' ');
  if (reading.state <= NoGame) {
    out += reading.state == NoGame ? "no game window found" : "monitor stopped";
  } else {
    out += "tokens " + (reading.funTitle != 0 ? std::string("N/A (fun game)")
                                              : Figure(reading.tokens));
    out += "  bet " + Figure(reading.bet) + "  hands " + std::to_string(reading.handsPlayed);
  }
  out += '\n';
  if (moved && reading.location.how != GameLocation::kNone) {
    out += "  ";
    out += LocationText(reading.location, screenIsTheWindow_);
    out += '\n';
  }
  if (!dealt) return out;

  GameSnapshot advice = reading.snapshot;
  const std::int32_t code = HoldStrategy::evaluate(advice);
  std::string cards = "  cards  ";
  std::string keep;
  std::string toggles;
  for (int i = 0; i < kHandSize; ++i) {
    const CardSlot& slot = advice.slots[i];
    cards += CardText(slot) + (slot.present != 0 && slot.notHeld == 0 ? "* " : "  ");
    if (slot.present != 0 && slot.holdWanted != 0) (keep += ' ') += CardText(slot);
    if (NeedsToggle(slot)) toggles += (toggles.empty() ? " " : ", ") + std::to_string(i + 1);
  }
  out += cards + "(* = HELD on the table)\n";
  out += "  advice hold" + (keep.empty() ? std::string(" nothing") : keep) + " (" +
         HoldStrategy::RuleName(code) + "): ";
  out += toggles.empty() ? "DRAW\n" : "click card" + toggles + ", then DRAW\n";
  if (advisor_ != nullptr && advisor_->bestChosen()) {
    const HoldAdvisor::Advice best = advisor_->AdviseCopy(reading.snapshot, reading.bet);
    // The description names the pay table, whose name comes from the user's file.
    out += "  " +
           (best.best ? Printable(advisor_->DescribeAdvice(reading.snapshot, best))
                      : std::string("Best hold: needs all five cards read")) +
           "\n";
  }
  return out;
}

}  // namespace quillon::watch
