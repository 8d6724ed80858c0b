#include "tests/support/Eventually.h"

#include <chrono>
#include <thread>

namespace quillon::test {

bool Eventually(const std::function<bool()>& done, double seconds, int pollMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
  return true;
}

}  // namespace quillon::test
