// What the assistant window needs of the game monitor, as a small interface so that the
// autoplay controller and the painter can be driven by a recording monitor in tests.
#pragma once

#include <cstdint>

#include "core/Cards.h"
#include "monitor/GameMonitor.h"

namespace quillon {

class MonitorSurface {
 public:
  virtual ~MonitorSurface() = default;
  virtual std::int32_t state() const = 0;
  virtual std::int32_t tokens() const = 0;       // -1 until read
  virtual std::int32_t bet() const = 0;          // -1 until read
  virtual std::int32_t handsPlayed() const = 0;
  virtual std::int32_t funTitle() const = 0;
  virtual void QueueCommand(std::int32_t code, std::int32_t arg) = 0;
  virtual std::uint32_t commandsQueued() const = 0;
  virtual std::uint32_t commandsDoneBeforeState() const = 0;
  virtual void CopySnapshot(GameSnapshot& out) = 0;
  virtual void SetAutoplayActive(std::int32_t on) = 0;
  virtual void SetCommandDelayMs(std::int32_t ms) = 0;
  virtual void Start(CGameMonitorSink* sink) = 0;
  virtual void Stop() = 0;
  // Follows each hand for `sink` (null: no more); a surface that cannot does nothing.
  virtual void SetHandSink(CHandSink* sink) { (void)sink; }
};

// Adapts any monitor with the window-thread surface of CGameMonitor.
template <class Monitor>
class MonitorSurfaceOf final : public MonitorSurface {
 public:
  explicit MonitorSurfaceOf(Monitor& monitor) : monitor_(monitor) {}
  std::int32_t state() const override { return monitor_.state(); }
  std::int32_t tokens() const override { return monitor_.tokens(); }
  std::int32_t bet() const override { return monitor_.bet(); }
  std::int32_t handsPlayed() const override { return monitor_.handsPlayed(); }
  std::int32_t funTitle() const override { return monitor_.funTitle(); }
  void QueueCommand(std::int32_t code, std::int32_t arg) override {
    monitor_.QueueCommand(code, arg);
  }
  std::uint32_t commandsQueued() const override { return monitor_.commandsQueued(); }
  std::uint32_t commandsDoneBeforeState() const override {
    return monitor_.commandsDoneBeforeState();
  }
  void CopySnapshot(GameSnapshot& out) override { monitor_.CopySnapshot(out); }
  void SetAutoplayActive(std::int32_t on) override { monitor_.SetAutoplayActive(on); }
  void SetCommandDelayMs(std::int32_t ms) override { monitor_.SetCommandDelayMs(ms); }
  void Start(CGameMonitorSink* sink) override { monitor_.Start(sink); }
  void Stop() override { monitor_.Stop(); }
  void SetHandSink(CHandSink* sink) override { monitor_.SetHandSink(sink); }

 private:
  Monitor& monitor_;
};

}  // namespace quillon
