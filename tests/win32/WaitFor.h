// Waiting in the Windows tests for another program or the desktop to get somewhere.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace quillon::test {

// Calls `done` every 20 ms until it returns true (then true) or `seconds` have passed (then
// false).
inline bool WaitFor(double seconds, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace quillon::test
