#include "cli/play/PlayLoop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "cli/watch/WatchReport.h"
#include "control/AutoplayController.h"
#include "control/HoldAdvisor.h"
#include "control/MonitorSurface.h"
#include "monitor/GameMonitor.h"

namespace quillon::play {
namespace {

struct Notification {
  std::int32_t state = 0;
  std::int32_t changed = 0;
};

// The monitor calls OnGameState on its own thread; the loop takes the notifications on its
// thread, in order, as the window's queued calls would arrive.
class NotificationQueue : public CGameMonitorSink {
 public:
  void OnGameState(std::int32_t state, bool changed) override {
    {
      std::scoped_lock lock(mutex_);
      items_.push_back({state, changed ? 1 : 0});
    }
    cv_.notify_one();
  }

  bool Take(Notification& out, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, wait, [&] { return !items_.empty(); })) return false;
    out = items_.front();
    items_.pop_front();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Notification> items_;
};

// What the window would otherwise provide: the clock and the pointer. There is nothing to
// lay out or repaint, and timer 1 only repaints the elapsed time.
class ConsoleHost : public ControllerHost {
 public:
  explicit ConsoleHost(DesktopPort& port) : port_(port) {}
  std::uint32_t TickCount() override { return port_.TickCount(); }
  PortPoint CursorPos() override {
    PortPoint p;
    return port_.CursorPos(p) ? p : PortPoint{};
  }
  void StartTimer1() override {}
  void KillTimer1() override {}
  void UpdateLayout() override {}
  void InvalidateAll() override {}

 private:
  DesktopPort& port_;
};

std::string Cards(const GameSnapshot& hand) {
  std::string text;
  for (const CardSlot& slot : hand.slots) {
    if (!text.empty()) text += ' ';
    text += watch::CardText(slot);
  }
  return text;
}

std::string HeldMarks(const GameSnapshot& hand) {
  std::string marks;
  for (const CardSlot& slot : hand.slots)
    marks += slot.present != 0 && slot.notHeld == 0 ? '1' : '0';
  return marks;
}

}  // namespace

PlayResult RunPlay(DesktopPort& monitorPort, DesktopPort& hostPort, const Settings& settings,
                   const PlayLimits& limits, const std::atomic<bool>& interrupt, std::FILE* out,
                   CHandSink* hands, const ReferenceSet* references) {
  ReferenceSet compiled;
  if (references == nullptr) LoadCompiledReferences(compiled);
  CGameMonitor monitor(monitorPort, references != nullptr ? *references : compiled);
  monitor.SetHandSink(hands);
  MonitorSurfaceOf<CGameMonitor> surface(monitor);
  ConsoleHost host(hostPort);
  AutoplayController controller(surface, settings, host);
  NotificationQueue queue;
  // The holds come from the same advisor as the window's: the rules, or the best-value
  // tables, built before the first hand so that no hand is played by the rules meanwhile.
  HoldAdvisor advisor;
  advisor.Configure(settings);
  advisor.WaitUntilBuilt();
  controller.advisor = &advisor;

  monitor.SetCommandDelayMs(settings.PlaySpeed);
  monitor.Start(&queue);
  controller.OnStart();

  PlayResult result;
  const auto start = std::chrono::steady_clock::now();
  std::int32_t lastState = -1;
  std::int32_t handsSeen = 0;
  GameSnapshot lastDealt;  // the cards and HELD marks of the latest dealt screen
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };

  for (;;) {
    if (interrupt.load()) {
      result.end = PlayEnd::kInterrupted;
      break;
    }
    if (limits.seconds >= 0 && elapsed() >= static_cast<double>(limits.seconds)) {
      result.end = PlayEnd::kSeconds;
      break;
    }
    if (monitorPort.ConnectionLost() || hostPort.ConnectionLost()) {
      result.end = PlayEnd::kConnectionLost;
      break;
    }
    Notification n;
    if (!queue.Take(n, std::chrono::milliseconds(50))) continue;

    if (n.state == HandDealt) monitor.CopySnapshot(lastDealt);
    if (n.state != lastState) {
      std::fprintf(out, "[%8.2fs] %s\n", elapsed(), watch::StateName(n.state).c_str());
      lastState = n.state;
    }
    const std::int32_t hands = monitor.handsPlayed();
    if (hands != handsSeen) {
      handsSeen = hands;
      const std::int32_t tokens = monitor.tokens();
      std::fprintf(out, "[%8.2fs] hand %d: %s held %s tokens %s\n", elapsed(), hands,
                   Cards(lastDealt).c_str(), HeldMarks(lastDealt).c_str(),
                   tokens < 0 ? "-" : std::to_string(tokens).c_str());
    }
    std::fflush(out);
    // The last hand asked for is over: stop before the controller sees this screen, which
    // would bet and deal the next hand.
    if (limits.hands >= 0 && hands >= limits.hands) {
      result.end = PlayEnd::kHands;
      break;
    }
    controller.OnMonitorNotify(n.state, n.changed);
    if (!controller.autoplayRunning) {
      result.end = PlayEnd::kAutoplayOff;
      break;
    }
  }

  // No command may follow the stop: the controller queues nothing more, the thread ends
  // after its current batch, and what is still queued is dropped unsent.
  controller.OnStop();
  monitor.Stop();
  result.discarded = monitor.DiscardCommands();
  result.hands = monitor.handsPlayed();
  return result;
}

}  // namespace quillon::play
