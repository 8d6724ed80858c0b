// The play loop of quillon-play: the game monitor on its own thread, the autoplay controller
// on the calling thread fed with the monitor's notifications, exactly as the window feeds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "monitor/GameMonitor.h"
#include "platform/DesktopPort.h"
#include "settings/Settings.h"

namespace quillon::play {

struct PlayLimits {
  std::int64_t hands = -1;    // -1: no limit
  std::int64_t seconds = -1;  // -1: no limit
};

enum class PlayEnd { kHands, kSeconds, kInterrupted, kAutoplayOff, kConnectionLost };

struct PlayResult {
  PlayEnd end = PlayEnd::kInterrupted;
  std::int32_t hands = 0;     // hands finished while playing
  std::size_t discarded = 0;  // commands still queued at the stop, dropped unsent
};

// Plays until a limit is reached, `interrupt` becomes true, the controller switches
// autoplay off (play time over), or the desktop's connection is lost (the monitor's port
// finds that first: it asks the window system something on every poll). `monitorPort`
// belongs to the monitor thread; `hostPort` gives the pointer position and the clock on this
// thread. Progress goes to `out`. Each hand the monitor follows goes to `hands` when given
// (the hand history); it must outlive the call. The monitor reads the game with
// `references` when given, else with the compiled-in pictures.
PlayResult RunPlay(DesktopPort& monitorPort, DesktopPort& hostPort, const Settings& settings,
                   const PlayLimits& limits, const std::atomic<bool>& interrupt, std::FILE* out,
                   CHandSink* hands = nullptr, const ReferenceSet* references = nullptr);

}  // namespace quillon::play
