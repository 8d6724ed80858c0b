// What the monitor benchmarks do first: poll the practice table until it shows its betting
// screen, bet and deal, and poll until the hand is dealt, so that the dealt-screen poll can
// be measured. Header only, so that the X11 and the Win32 benchmarks share it as they are.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "monitor/GameMonitor.h"

namespace quillon::bench {

// Polls every 100 ms, for 20 s at most, until the monitor reads `want`.
inline bool PollUntil(CGameMonitor& monitor, std::int32_t want) {
  for (int i = 0; i < 200; ++i) {
    monitor.Poll();
    if (monitor.state() == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Brings the table from its betting screen to a dealt hand at BET MAX; false, with a line
// on stderr naming `program`, when it does not get there.
inline bool DealAHand(CGameMonitor& monitor, const char* program) {
  if (!PollUntil(monitor, AwaitingBet)) {
    std::fprintf(stderr, "%s: the table did not come up\n", program);
    return false;
  }
  monitor.QueueCommand(ClickBetMax, 0);
  monitor.QueueCommand(ClickDeal, 0);
  monitor.ExecuteCommands();
  if (!PollUntil(monitor, HandDealt)) {
    std::fprintf(stderr, "%s: no dealt screen\n", program);
    return false;
  }
  return true;
}

}  // namespace quillon::bench
