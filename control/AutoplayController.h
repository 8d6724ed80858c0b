// The window side of the game monitor: turns state notifications into play, keeps the
// token statistics, enforces the play-time limit, gives way to the user's mouse, and builds
// the status and statistics texts. It owns no widget; the window hands it the monitor, the
// settings and a host for the cursor, the clock, timer 1 and the layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "monitor/RandomSource.h"
#include "platform/DesktopPort.h"
#include "control/BetTarget.h"
#include "control/MonitorSurface.h"
#include "settings/Settings.h"

namespace quillon {

class HoldAdvisor;

// The window operations the controller triggers.
class ControllerHost {
 public:
  virtual ~ControllerHost() = default;
  virtual std::uint32_t TickCount() = 0;  // milliseconds, wrapping at 2^32
  virtual PortPoint CursorPos() = 0;      // (0, 0) when it cannot be read
  virtual void StartTimer1() = 0;         // timer id 1, period 1000 ms
  virtual void KillTimer1() = 0;
  virtual void UpdateLayout() = 0;
  virtual void InvalidateAll() = 0;
};

inline constexpr int kTimerElapsed = 1;
inline constexpr int kTimerPeriodMs = 1000;
inline constexpr std::uint32_t kMsPerHour = 3600000u;

class AutoplayController {
 public:
  AutoplayController(MonitorSurface& monitor, const Settings& settings, ControllerHost& host);

  // The monitor's notification, on the window thread.
  void OnMonitorNotify(std::int32_t state, std::int32_t changed);
  void DecideNextAction();
  void DecideHoldOrDraw();

  void OnHint();
  void OnPlay();
  void OnStart();
  void OnStop();
  void OnTimer(int timerId);

  std::int32_t betTarget() const { return BetTarget(settings_.BetValue, randomBet); }

  std::string GetStatusText() const;
  std::string GetHandsText() const;
  std::string GetTokensText() const;
  std::string GetBestText() const;
  std::string GetElapsedText();  // refreshes elapsedText while autoplay runs

  // The window's own generator, used only for randomBet.
  RandomSource random;
  std::int32_t randomBet = 1;
  PortPoint lastCursorPos;
  bool autoplayRunning = false;
  bool hintRequested = false;
  std::int32_t lastTokens = 0;
  std::int32_t startTokens = 0;
  std::int32_t bestGain = 0;
  std::uint32_t playStartTick = 0;  // 0: never started
  std::string elapsedText;
  // Where the holds come from when the best-value strategy is chosen; null: the rules.
  const HoldAdvisor* advisor = nullptr;
  // Called just before a DRAW click is queued: the hand is drawn with the assistant's hold.
  std::function<void()> onDrawQueued;

 private:
  void TakeOverTokens();
  void SwitchOff();
  void Queue(std::int32_t code, std::int32_t arg);
  // True while an action queued here has not run yet, or has run but no screen read since.
  bool ActionPending() const;

  MonitorSurface& monitor_;
  const Settings& settings_;
  ControllerHost& host_;
  std::uint32_t actionQueuedUpTo_ = 0;  // the monitor's command count after the last action
};

// Status text for a monitor state word, as the status strip shows it.
std::string StatusText(std::int32_t state, bool autoplayRunning, std::uint32_t playStartTick);
// "hh:mm:ss" of whole seconds in `elapsedMs`; hours are not wrapped.
std::string FormatElapsed(std::uint32_t elapsedMs);

}  // namespace quillon
