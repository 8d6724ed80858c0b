// What the assistant window's face shows, read afresh from the monitor, the settings, the
// autoplay controller and the advisor: one record that the fronts paint from and compare to
// skip repaints that would change nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Cards.h"

namespace quillon {

class AutoplayController;
class HandCoach;
class HoldAdvisor;
class MonitorSurface;
struct Settings;

// Everything one paint shows.
struct PaintInputs {
  bool collapsed = false;
  std::int32_t state = 0;
  std::int32_t bet = -1;
  GameSnapshot snapshot;  // a copy of the monitor's, not yet evaluated
  std::int32_t alwaysHint = 1;
  std::int32_t betValue = -1;
  bool hintRequested = false;
  std::int32_t randomBet = 1;
  std::string hands, tokens, best, status, elapsed;  // UTF-8
  std::string mistakes;                 // the coach's tally in the STATS panel; empty: none
  std::vector<std::string> coachLines;  // the coach's note in the DISPLAY panel
};

// The picture of the DISPLAY panel in a bet or dialog state (the dealt screen decides on its
// own, from the advice).
enum class StatePicture { kNone, kNo, kBetOne, kBetMax, kDeal };
StatePicture PictureForState(const PaintInputs& in);
inline bool ArrowsShown(const PaintInputs& in) {
  return in.alwaysHint != 0 || in.hintRequested;
}

// Whether two inputs paint exactly the same pixels: compares what the face shows in the state
// shown, so that, say, a new random bet drawn while cards are on screen changes nothing.
bool PaintsAlike(const PaintInputs& a, const PaintInputs& b);

// The face as it stands, and the text of its tooltip.
struct FaceReading {
  PaintInputs inputs;
  std::string toolTip;  // UTF-8; empty: no tooltip
};

// Reads the face. With the best-value strategy the advice is settled here (the snapshot
// carries the marks of the evaluated hand, which the painting keeps) and its value goes into
// the tooltip; the rules leave both as they always were. The monitor's own snapshot is only
// copied. With a coach (null: none), its tally goes into the STATS panel and, until the next
// hand is dealt, its note into the place the settings choose and into the tooltip.
FaceReading ReadFace(MonitorSurface& monitor, const Settings& settings,
                     AutoplayController& controller, const HoldAdvisor& advisor, bool collapsed,
                     const HandCoach* coach = nullptr);

}  // namespace quillon
