#include "window/OptionsRules.h"

#include <algorithm>

#include "res/Strings.h"

namespace quillon {
namespace {

constexpr OptionsChoice kPlayTimes[] = {{"1 hour", 1},   {"2 hour", 2},   {"4 hour", 4},
                                        {"8 hour", 8},   {"16 hour", 16}, {"24 hour", 24},
                                        {"NeverStop", 0}};
constexpr OptionsChoice kBets[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"Random", 0}};
constexpr StrategyChoice kStrategies[] = {{"Fixed rules", "rules"},
                                          {"Best expected value", "best"}};
constexpr StrategyChoice kCoachPlaces[] = {{"DISPLAY panel", "display"},
                                           {"Status strip", "status"}};

// The first entry carrying value; -1 when none does.
int IndexOf(std::span<const OptionsChoice> choices, int value) {
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].value == value) return static_cast<int>(i);
  }
  return -1;
}

// The value at index; -1 (the lists' "no entry") when nothing is chosen.
int ValueAt(std::span<const OptionsChoice> choices, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= choices.size()) return -1;
  return choices[static_cast<std::size_t>(index)].value;
}

// Length of the UTF-8 sequence at the start of s that is a space QString::trimmed would
// drop, or 0.
std::size_t SpaceAt(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  // U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
  static constexpr std::string_view kSpaces[] = {
      "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81",
      "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86",
      "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8",
      "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"};
  for (std::string_view space : kSpaces) {
    if (s.starts_with(space)) return space.size();
  }
  return 0;
}

std::size_t SpaceBefore(std::string_view s) {
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    if (SpaceAt(s.substr(s.size() - n)) == n) return n;
  }
  return 0;
}

}  // namespace

std::span<const OptionsChoice> PlayTimeChoices() {
  return kPlayTimes;
}
std::span<const OptionsChoice> BetChoices() {
  return kBets;
}
std::span<const StrategyChoice> StrategyChoices() {
  return kStrategies;
}
std::span<const StrategyChoice> CoachPlaceChoices() {
  return kCoachPlaces;
}

OptionsForm FormForSettings(const Settings& settings) {
  OptionsForm form;
  form.alwaysOnTop = settings.AlwaysOnTop != 0;
  form.alwaysHint = settings.AlwaysHint != 0;
  form.minimizeToTray = settings.MinimizeToTray != 0;
  form.alwaysPlayAgain = settings.AlwaysPlayAgain != 0;
  form.playSoundOnStart = settings.PlaySoundOnStart != 0;
  form.soundFile = settings.SoundFile;
  form.strategyIndex = settings.Strategy == "best" ? 1 : 0;
  form.payTable = settings.PayTable;
  form.coach = settings.Coach != 0;
  form.coachPlaceIndex = settings.CoachPlace == "status" ? 1 : 0;
  if (settings.BetValue < 0 || !IsBetValueChoice(settings.BetValue)) {
    form.betMax = true;
    form.betIndex = 0;
  } else {
    form.betMax = false;
    form.betIndex = IndexOf(kBets, settings.BetValue);
  }
  form.playTimeIndex = IndexOf(kPlayTimes, settings.PlayTime);
  if (form.playTimeIndex < 0) form.playTimeIndex = IndexOf(kPlayTimes, Settings{}.PlayTime);
  form.speedPosition = std::clamp(settings.PlaySpeed / kSpeedStep + 1, 1, kSpeedPositions);
  return form;
}

void ApplyForm(const OptionsForm& form, bool soundFileEdited, bool payTableEdited,
               Settings& settings) {
  settings.PlaySpeed = form.speedPosition * kSpeedStep - kSpeedStep;
  settings.PlayTime = ValueAt(kPlayTimes, form.playTimeIndex);
  settings.BetValue = form.betMax ? -1 : ValueAt(kBets, form.betIndex);
  settings.AlwaysOnTop = form.alwaysOnTop ? 1 : 0;
  settings.AlwaysHint = form.alwaysHint ? 1 : 0;
  settings.MinimizeToTray = form.minimizeToTray ? 1 : 0;
  settings.AlwaysPlayAgain = form.alwaysPlayAgain ? 1 : 0;
  settings.PlaySoundOnStart = form.playSoundOnStart ? 1 : 0;
  if (soundFileEdited) settings.SoundFile = form.soundFile;
  const bool knownStrategy = form.strategyIndex >= 0 &&
                             static_cast<std::size_t>(form.strategyIndex) < std::size(kStrategies);
  settings.Strategy = knownStrategy ? kStrategies[form.strategyIndex].value : "";
  settings.Coach = form.coach ? 1 : 0;
  const bool knownPlace = form.coachPlaceIndex >= 0 &&
                          static_cast<std::size_t>(form.coachPlaceIndex) < std::size(kCoachPlaces);
  settings.CoachPlace = kCoachPlaces[knownPlace ? form.coachPlaceIndex : 0].value;
  if (payTableEdited) {
    const std::string table = TrimSpaces(form.payTable);
    settings.PayTable = table.empty() ? Settings{}.PayTable : table;
  }
}

std::string SpeedCaption(int position) {
  std::string caption(LoadString(IDS_PLAY_SPEED));
  const std::string number = std::to_string(position);
  for (std::size_t at = caption.find("%0d"); at != std::string::npos;
       at = caption.find("%0d", at + number.size())) {
    caption.replace(at, 3, number);
  }
  return caption;
}

std::string TrimSpaces(const std::string& text) {
  std::string_view s = text;
  while (const std::size_t n = SpaceAt(s)) s.remove_prefix(n);
  while (const std::size_t n = SpaceBefore(s)) s.remove_suffix(n);
  return std::string(s);
}

}  // namespace quillon
