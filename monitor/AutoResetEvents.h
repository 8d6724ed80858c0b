// A fixed set of auto-reset events that one thread can wait on together, like a
// wait-for-any over Win32 events: Set() signals one event; WaitAny() returns the lowest
// signalled index (resetting that event) or -1 when the time-out passes first.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace quillon {

template <std::size_t N>
class AutoResetEvents {
 public:
  void Set(std::size_t index) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      signalled_[index] = true;
    }
    changed_.notify_all();
  }

  int WaitAny(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    int found = -1;
    changed_.wait_for(lock, timeout, [&] {
      for (std::size_t i = 0; i < N; ++i) {
        if (signalled_[i]) {
          found = static_cast<int>(i);
          return true;
        }
      }
      return false;
    });
    if (found >= 0) signalled_[static_cast<std::size_t>(found)] = false;
    return found;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_[N] = {};
};

}  // namespace quillon
