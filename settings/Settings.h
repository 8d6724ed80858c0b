// The user's options with their defaults. Persisted in "Brisolt.ini" (settings/Config.h reads
// and writes the file, settings/SettingsLocation.h says where it is).
#pragma once

#include <cstdint>
#include <string>

namespace quillon {

struct Settings {
  std::int32_t AlwaysOnTop = 1;
  std::int32_t AlwaysHint = 1;
  std::int32_t MinimizeToTray = 0;
  std::int32_t AlwaysPlayAgain = 1;
  std::int32_t PlaySoundOnStart = 0;
  std::int32_t PlaySpeed = 500;   // ms pause after each monitor command
  std::int32_t PlayTime = 0;      // hours of autoplay; 0 = never stop
  std::int32_t BetValue = -1;     // -1 bet max, 0 random 1..5, 1..5 fixed
  std::string SoundFile = "Brisolt.wav";  // UTF-8
  // The hold advice: "rules" (the fixed rules) or "best" (best expected value), and the
  // pay table the values use: a built-in name or the path of a pay table file.
  std::string Strategy = "rules";
  std::string PayTable = "full-pay";
  // The coach: after a hand the person played with a hold worse than the best one, the window
  // says what it cost, in the DISPLAY panel ("display") or in the status strip ("status").
  std::int32_t Coach = 1;
  std::string CoachPlace = "display";

  bool operator==(const Settings&) const = default;
};

// The values the options dialog offers; anything else found in the file reads as the default,
// since autoplay could never make sense of it (a bet it cannot reach, a limit nobody chose).
inline bool IsPlayTimeChoice(std::int32_t hours) {
  return hours == 0 || hours == 1 || hours == 2 || hours == 4 || hours == 8 || hours == 16 ||
         hours == 24;
}
inline bool IsBetValueChoice(std::int32_t bet) {
  return bet >= -1 && bet <= 5;
}

}  // namespace quillon
