// Readable GoogleTest output for whole Settings records.
#pragma once

#include <ostream>

#include "settings/Settings.h"

namespace quillon {

inline void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{AlwaysOnTop " << s.AlwaysOnTop << ", AlwaysHint " << s.AlwaysHint << ", MinimizeToTray "
      << s.MinimizeToTray << ", AlwaysPlayAgain " << s.AlwaysPlayAgain << ", PlaySoundOnStart "
      << s.PlaySoundOnStart << ", PlaySpeed " << s.PlaySpeed << ", PlayTime " << s.PlayTime
      << ", BetValue " << s.BetValue << ", SoundFile \"" << s.SoundFile << "\", Strategy \""
      << s.Strategy << "\", PayTable \"" << s.PayTable << "\", Coach " << s.Coach
      << ", CoachPlace \"" << s.CoachPlace << "\"}";
}

}  // namespace quillon
