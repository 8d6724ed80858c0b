// The rules of the "Program options" dialog, apart from its controls: what each field shows
// for a set of settings, and what OK makes of the fields. The fronts fill their lists from
// the tables here, show an OptionsForm and hand one back on OK.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "settings/Settings.h"

namespace quillon {

// An entry of a drop-down list and the value it stands for.
struct OptionsChoice {
  const char* text;
  int value;
};
struct StrategyChoice {
  const char* text;
  const char* value;  // the setting's word
};

std::span<const OptionsChoice> PlayTimeChoices();   // 1 hour .. 24 hour, NeverStop (0)
std::span<const OptionsChoice> BetChoices();        // 1 .. 5, Random (0)
std::span<const StrategyChoice> StrategyChoices();  // Fixed rules, Best expected value
std::span<const StrategyChoice> CoachPlaceChoices();  // DISPLAY panel, status strip

// The tooltips of the fields that have one.
inline constexpr const char* kPlaySoundTip = "Play";
inline constexpr const char* kBrowseSoundTip = "Browse";
inline constexpr const char* kPayTableTip = "A built-in pay table, or the path of a pay table file";
inline constexpr const char* kCoachTip = "After a hand held worse than the best hold: what it cost";

inline constexpr int kSpeedStep = 500;  // milliseconds of PlaySpeed per slider position
inline constexpr int kSpeedPositions = 10;

// What the dialog's controls hold. Indexes are into the tables above; -1: nothing chosen.
struct OptionsForm {
  bool alwaysOnTop = false;
  bool alwaysHint = false;
  bool minimizeToTray = false;
  bool alwaysPlayAgain = false;
  bool playSoundOnStart = false;
  std::string soundFile;  // UTF-8
  int speedPosition = 1;  // 1 (fast) .. kSpeedPositions (slow)
  int playTimeIndex = -1;
  bool betMax = true;  // else the bet list's value
  int betIndex = -1;
  int strategyIndex = 0;
  std::string payTable;  // a built-in name or a file, as typed
  bool coach = true;
  int coachPlaceIndex = 0;

  bool CoachPlaceEnabled() const { return coach; }

  // Which controls are enabled by the check boxes.
  bool SoundControlsEnabled() const { return playSoundOnStart; }
  bool PlayTimeEnabled() const { return alwaysPlayAgain; }

  bool operator==(const OptionsForm&) const = default;
};

// What the dialog shows for `settings`. Values the lists cannot show are taken as the
// defaults (bet max, no time limit); a speed beyond the slider stays at its nearer end.
OptionsForm FormForSettings(const Settings& settings);

// OK: writes the form into `settings` (the settings the dialog was opened on). The sound
// file's and the pay table's texts are taken only when the user changed what the boxes
// showed (soundFileEdited, payTableEdited), so that a name that is not UTF-8, or longer than
// a box holds, is kept byte for byte. A pay table left empty is the default one.
void ApplyForm(const OptionsForm& form, bool soundFileEdited, bool payTableEdited,
               Settings& settings);

// The caption over the speed slider, "Play Speed 3".
std::string SpeedCaption(int position);

// `text` without the whitespace at either end (ASCII and the Unicode spaces), UTF-8.
std::string TrimSpaces(const std::string& text);

}  // namespace quillon
