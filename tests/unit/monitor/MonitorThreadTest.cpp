// The monitor thread's life and its notifications when no game is open: the thread runs for
// real, time-outs are real 100 ms waits, and every pause runs on the fake's virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "monitor/AutoResetEvents.h"
#include "monitor/GameMonitor.h"
#include "platform/fake/FakeDesktop.h"
#include "tests/unit/monitor/SinkRecorder.h"

namespace quillon {
namespace {

using testing::Note;
using testing::SinkRecorder;
using Notes = std::vector<Note>;

// Polls `done` every few milliseconds for at most 20 s.
template <typename Done>
bool Eventually(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class MonitorThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A desktop with windows but no game: every poll searches it and pauses 1 ms per window.
    const WindowId editor = desk.CreateWindow(0, "Editor", "notes", 0, 0, 300, 300);
    desk.CreateWindow(editor, "Canvas", "", 0, 0, 100, 100);
    desk.CreateWindow(editor, "sunawtcanvas", "", 0, 0, 100, 100);
    desk.SetForeground(editor);
    desk.SetSleepHook([this](std::uint32_t ms) {
      if (ms < 100) searchPauseMs += ms;  // shorter than any pause after a command
    });
  }

  FakeDesktop desk;
  std::atomic<int> searchPauseMs{0};
  SinkRecorder sink;
};

TEST_F(MonitorThreadTest, WithoutAGameTheSinkHearsNoGameThenNothingUntilStopped) {
  CGameMonitor monitor(desk);
  EXPECT_EQ(monitor.state(), Stopped);
  monitor.Start(&sink);
  ASSERT_TRUE(sink.WaitForCount(1));
  // Three windows searched plus one pause per top-level window: 4 ms of pauses a poll.
  ASSERT_TRUE(Eventually([&] { return searchPauseMs.load() >= 5 * 4; }));
  EXPECT_EQ(monitor.state(), NoGame);
  monitor.Stop();
  // (0, true) arrives before Stop returns.
  EXPECT_EQ(sink.Notes(), (Notes{{NoGame, true}, {Stopped, true}}));
  EXPECT_EQ(monitor.state(), Stopped);
  // A second Stop only clears the already clear sink.
  monitor.Stop();
  EXPECT_EQ(sink.Notes().size(), 2u);
}

TEST_F(MonitorThreadTest, SecondStartReplacesTheSinkButRunsOneThread) {
  CGameMonitor monitor(desk);
  SinkRecorder second;
  monitor.Start(&sink);
  ASSERT_TRUE(sink.WaitForCount(1));
  monitor.Start(&second);
  monitor.Stop();
  EXPECT_EQ(sink.Notes(), (Notes{{NoGame, true}}));
  EXPECT_EQ(second.Notes(), (Notes{{Stopped, true}}));
}

TEST_F(MonitorThreadTest, RestartAfterStopStartsAFreshThread) {
  CGameMonitor monitor(desk);
  monitor.Start(&sink);
  monitor.Stop();
  SinkRecorder again;
  monitor.Start(&again);
  ASSERT_TRUE(again.WaitForCount(1));
  monitor.Stop();
  EXPECT_EQ(again.Notes(), (Notes{{NoGame, true}, {Stopped, true}}));
}

TEST_F(MonitorThreadTest, DestructorStopsARunningThread) {
  {
    CGameMonitor monitor(desk);
    monitor.Start(&sink);
    ASSERT_TRUE(sink.WaitForCount(1));
  }
  EXPECT_EQ(sink.Notes(), (Notes{{NoGame, true}, {Stopped, true}}));
}

TEST(AutoResetEvents, TheLowerIndexWinsWhenBothAreSignalled) {
  AutoResetEvents<2> events;
  events.Set(1);
  events.Set(0);
  EXPECT_EQ(events.WaitAny(std::chrono::milliseconds(0)), 0);
  EXPECT_EQ(events.WaitAny(std::chrono::milliseconds(0)), 1);  // the other one stays signalled
  EXPECT_EQ(events.WaitAny(std::chrono::milliseconds(0)), -1);
  events.Set(1);
  events.Set(1);  // auto-reset: two sets before a wait wake it once
  EXPECT_EQ(events.WaitAny(std::chrono::milliseconds(0)), 1);
  EXPECT_EQ(events.WaitAny(std::chrono::milliseconds(0)), -1);
}

TEST_F(MonitorThreadTest, ACommandQueuedBeforeTheStopRequestStillRuns) {
  CGameMonitor monitor(desk);
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::atomic<bool> waited{false};
  desk.SetSleepHook([&](std::uint32_t ms) {
    if (ms < 100 && !held.exchange(true)) {  // the search's pause
      // The thread stays inside this poll while both events are signalled.
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (ms == 250) waited = true;
  });
  monitor.Start(&sink);
  ASSERT_TRUE(Eventually([&] { return held.load(); }));
  monitor.QueueCommand(Wait, 250);
  std::atomic<bool> stopping{false};
  std::thread stopper([&] {
    stopping = true;
    monitor.Stop();  // signals the stop event, then waits for the thread
  });
  ASSERT_TRUE(Eventually([&] { return stopping.load(); }));
  // Give the stopper time to signal before the poll ends (a set-up pause, nothing measured).
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  release = true;
  stopper.join();
  EXPECT_TRUE(waited.load());
  EXPECT_EQ(sink.Notes().back(), (Note{Stopped, true}));
}

TEST_F(MonitorThreadTest, CommandsQueuedDuringABatchRunInThatBatchInOrder) {
  CGameMonitor monitor(desk);
  std::vector<std::uint32_t> sleeps;
  std::mutex sleepsMutex;
  std::atomic<bool> queuedMore{false};
  std::atomic<int> batchPauses{0};
  desk.SetSleepHook([&](std::uint32_t ms) {
    {
      std::scoped_lock lock(sleepsMutex);
      sleeps.push_back(ms);
    }
    if (ms == 300 && !queuedMore.exchange(true)) {
      // While the first command's pause runs, more commands arrive.
      monitor.QueueCommand(Wait, 7);
      monitor.QueueCommand(Wait, 8);
    }
    if (ms == 100) ++batchPauses;
  });
  monitor.Start(&sink);
  ASSERT_TRUE(sink.WaitForCount(1));
  monitor.QueueCommand(Wait, 300);
  ASSERT_TRUE(Eventually([&] { return batchPauses.load() >= 3; }));
  monitor.Stop();
  std::scoped_lock lock(sleepsMutex);
  // The three waits and their pauses follow each other with no search (1 ms sleeps) between.
  const std::vector<std::uint32_t> batch = {300, 100, 7, 100, 8, 100};
  const auto at = std::search(sleeps.begin(), sleeps.end(), batch.begin(), batch.end());
  EXPECT_NE(at, sleeps.end());
}

}  // namespace
}  // namespace quillon
