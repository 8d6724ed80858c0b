// What quillon-watch prints: one line per change of the monitor's state or figures, and on a
// dealt screen the cards as the monitor read them with the hold strategy's advice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "control/HoldAdvisor.h"
#include "core/Cards.h"
#include "monitor/GameMonitor.h"

namespace quillon::watch {

struct Reading {
  std::int32_t state = 0;
  std::int32_t tokens = -1;
  std::int32_t bet = -1;
  std::int32_t handsPlayed = 0;
  std::int32_t funTitle = 0;
  GameSnapshot snapshot;
  GameLocation location;  // where the game was found
};

// "Stopped", "NoGame", ... for the codes 0..6; "state 42" for anything else.
std::string StateName(std::int32_t state);
// A card in the table's notation: rank then suit ("Kd", "Th", "2s"), the joker "Jk"; "--"
// for a slot that holds no card.
std::string CardText(const CardSlot& slot);
// How the game was found, in one line without its end: "found by class SunAwtCanvas in
// "Title" at offset -6,0" or "found by picture in window "Title" (class C) at canvas origin
// 110,74". Where the desktop shows the whole screen as its one window (Wayland), "found by
// picture on the screen at canvas origin 110,74". Empty when it is not found.
std::string LocationText(const GameLocation& location, bool screenIsTheWindow = false);

class WatchReport {
 public:
  // With an advisor in best-value mode, a dealt hand also gets a line with the best hold and
  // its value beside the rules' hold's value.
  void UseAdvisor(const HoldAdvisor* advisor) { advisor_ = advisor; }
  // The desktop shows the whole screen as its one window (Wayland): places are on the screen.
  void ScreenIsTheWindow(bool yes) { screenIsTheWindow_ = yes; }

  // The text to print for this reading (lines ending in '\n'), or nothing when neither the
  // state, the figures, where the game was found nor the cards on a dealt screen changed
  // since the last reading. A new place of the game gets its own line after the state's.
  std::optional<std::string> Update(const Reading& reading);

 private:
  std::optional<Reading> last_;
  const HoldAdvisor* advisor_ = nullptr;
  bool screenIsTheWindow_ = false;
};

}  // namespace quillon::watch
