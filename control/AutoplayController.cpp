#include "control/AutoplayController.h"

#include <cstdio>

#include "control/HoldAdvisor.h"
#include "core/HoldStrategy.h"
#include "monitor/GameMonitor.h"
#include "res/Strings.h"

namespace quillon {

AutoplayController::AutoplayController(MonitorSurface& monitor, const Settings& settings,
                                       ControllerHost& host)
    : monitor_(monitor), settings_(settings), host_(host) {}

void AutoplayController::OnMonitorNotify(std::int32_t state, std::int32_t changed) {
  // 1. A new random bet at every dealt hand, autoplay or not.
  if (state == HandDealt) {
    randomBet = static_cast<std::int32_t>(random.Next() % 5u) + 1;
  }
  // 2. Token statistics.
  if (state == HandDealt || state == AwaitingBet) TakeOverTokens();
  // 3. Automatic stop; harmless when autoplay is already off. The time since START is taken
  // as a difference of ticks so that a tick count wrapping during play does not end it early.
  const std::uint32_t sinceStart = host_.TickCount() - playStartTick;
  if (settings_.AlwaysPlayAgain == 0 ||
      (settings_.PlayTime > 0 &&
       sinceStart > static_cast<std::uint64_t>(settings_.PlayTime) * kMsPerHour)) {
    SwitchOff();
  }
  // 4. A changed screen retires the hint of the previous one.
  if (changed != 0) hintRequested = false;
  // 5.
  host_.UpdateLayout();
  // 6.
  if (!autoplayRunning) return;
  // 7. Give way to the user: act only when the cursor has rested since the last notification.
  const PortPoint cursor = host_.CursorPos();
  if (cursor.x == lastCursorPos.x && cursor.y == lastCursorPos.y) {
    // Notifications that piled up while this thread was busy were read before the last
    // action ran: acting on them would repeat it (two DEAL clicks make a DRAW).
    if (ActionPending()) return;
    monitor_.QueueCommand(Wait, 0);
    DecideNextAction();
  } else {
    lastCursorPos = cursor;
  }
}

void AutoplayController::TakeOverTokens() {
  const std::int32_t t = monitor_.tokens();
  if (t <= 0) return;
  if (startTokens <= 0) {
    startTokens = t;
  } else if (t - lastTokens > bestGain) {
    bestGain = t - lastTokens;
  }
  lastTokens = t;
}

void AutoplayController::SwitchOff() {
  host_.KillTimer1();
  autoplayRunning = false;
  monitor_.SetAutoplayActive(0);
}

void AutoplayController::Queue(std::int32_t code, std::int32_t arg) {
  hintRequested = false;
  if (code == ClickDraw && onDrawQueued) onDrawQueued();
  monitor_.QueueCommand(code, arg);
  actionQueuedUpTo_ = monitor_.commandsQueued();
}

bool AutoplayController::ActionPending() const {
  // Counts wrap; their difference does not care.
  return static_cast<std::int32_t>(monitor_.commandsDoneBeforeState() - actionQueuedUpTo_) < 0;
}

void AutoplayController::DecideNextAction() {
  const std::int32_t betMaxOrOne = settings_.BetValue < 0 ? ClickBetMax : ClickBetOne;
  switch (monitor_.state()) {
    case AwaitingBet:
      // The deal screen decides whether the bet is complete; never deal from here.
      Queue(betMaxOrOne, 0);
      break;
    case ReadyToDeal:
      Queue(monitor_.bet() == betTarget() ? ClickDeal : betMaxOrOne, 0);
      break;
    case HandDealt:
      DecideHoldOrDraw();
      break;
    case LeaveGameDialog:
      Queue(AnswerLeaveGame, 0);  // the right-hand answer: stay
      break;
    default:
      break;
  }
}

void AutoplayController::DecideHoldOrDraw() {
  hintRequested = false;
  GameSnapshot hand;
  monitor_.CopySnapshot(hand);
  if (advisor != nullptr && advisor->bestChosen()) {
    advisor->Advise(hand, monitor_.bet());
  } else if (hand.handCode == 0) {
    hand.handCode = HoldStrategy::evaluate(hand);
  }
  // One toggle per action: holds first, then releases, each from the left.
  for (std::int32_t i = 0; i < kHandSize; ++i) {
    const CardSlot& s = hand.slots[i];
    if (s.present && s.notHeld == 1 && s.holdWanted == 1) {
      Queue(ClickCard, i);
      return;
    }
  }
  for (std::int32_t i = 0; i < kHandSize; ++i) {
    const CardSlot& s = hand.slots[i];
    if (s.present && s.holdWanted == 0 && s.notHeld == 0) {
      Queue(ClickCard, i);
      return;
    }
  }
  Queue(ClickDraw, 0);
}

void AutoplayController::OnHint() {
  hintRequested = true;
  host_.InvalidateAll();
}

void AutoplayController::OnPlay() {
  monitor_.QueueCommand(FocusGame, 0);
  DecideNextAction();
}

void AutoplayController::OnStart() {
  playStartTick = host_.TickCount();
  autoplayRunning = true;
  hintRequested = false;
  host_.StartTimer1();
  monitor_.QueueCommand(FocusGame, 0);
  monitor_.SetAutoplayActive(1);
  host_.UpdateLayout();
}

void AutoplayController::OnStop() {
  SwitchOff();
  host_.UpdateLayout();
}

void AutoplayController::OnTimer(int timerId) {
  if (timerId == kTimerElapsed) host_.InvalidateAll();
}

namespace {

std::string Formatted(const char* format, std::int32_t value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string StatusText(std::int32_t state, bool autoplayRunning, std::uint32_t playStartTick) {
  int id = IDS_UNKNOWN;
  if (state == Stopped) {
    id = IDS_READY;
  } else if (state == NoGame) {
    id = IDS_GAME_NOT_FOUND;
  } else if (state >= UnknownScreen && state <= LeaveGameDialog) {
    id = autoplayRunning ? IDS_PLAYING : (playStartTick != 0 ? IDS_STOPPED : IDS_MONITORING);
  }
  return std::string(LoadString(id));
}

std::string FormatElapsed(std::uint32_t elapsedMs) {
  const std::uint32_t t = elapsedMs / 1000u;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", t / 3600u, (t % 3600u) / 60u,
                t % 60u);
  return buffer;
}

std::string AutoplayController::GetStatusText() const {
  return StatusText(monitor_.state(), autoplayRunning, playStartTick);
}

std::string AutoplayController::GetHandsText() const {
  return Formatted("Hands: %0d", monitor_.handsPlayed());
}

std::string AutoplayController::GetTokensText() const {
  if (monitor_.funTitle() != 0) return "Tokens: N/A";
  return Formatted("Tokens: %0d", lastTokens - startTokens);
}

std::string AutoplayController::GetBestText() const {
  if (monitor_.funTitle() != 0) return "Best: N/A";
  return Formatted("Best: %0d", bestGain);
}

std::string AutoplayController::GetElapsedText() {
  if (autoplayRunning && playStartTick != 0) {
    elapsedText = FormatElapsed(host_.TickCount() - playStartTick);
  }
  return elapsedText;
}

}  // namespace quillon
