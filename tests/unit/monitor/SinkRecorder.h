// A sink that records every notification, and a way to wait (with a generous bound) until
// the record satisfies a condition.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "monitor/GameMonitor.h"

namespace quillon::testing {

using Note = std::pair<std::int32_t, bool>;

class SinkRecorder : public CGameMonitorSink {
 public:
  void OnGameState(std::int32_t state, bool changed) override {
    {
      std::scoped_lock lock(mutex_);
      notes_.emplace_back(state, changed);
      if (onNote_) onNote_(state, changed);
    }
    cv_.notify_all();
  }

  std::vector<Note> Notes() {
    std::scoped_lock lock(mutex_);
    return notes_;
  }

  // Runs on the monitor thread inside OnGameState, with the recorder's lock held.
  void SetOnNote(std::function<void(std::int32_t, bool)> onNote) {
    std::scoped_lock lock(mutex_);
    onNote_ = std::move(onNote);
  }

  // True once `done(notes)` holds; false after the bound (the test then fails on its own terms).
  bool WaitFor(const std::function<bool(const std::vector<Note>&)>& done,
               std::chrono::seconds bound = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, bound, [&] { return done(notes_); });
  }

  // Waits until at least `count` notifications have arrived.
  bool WaitForCount(std::size_t count) {
    return WaitFor([count](const std::vector<Note>& n) { return n.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Note> notes_;
  std::function<void(std::int32_t, bool)> onNote_;
};

}  // namespace quillon::testing
