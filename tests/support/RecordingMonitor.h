// A monitor surface for window tests: published words are plain fields the test sets, and
// every command, autoplay switch and delay the window hands over is recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "control/MonitorSurface.h"

namespace quillon::testing {

struct RecordedCommand {
  std::int32_t code = 0;
  std::int32_t arg = 0;
  bool operator==(const RecordedCommand&) const = default;
};

class RecordingMonitor final : public MonitorSurface {
 public:
  std::int32_t state() const override { return stateWord; }
  std::int32_t tokens() const override { return tokenCount; }
  std::int32_t bet() const override { return betShown; }
  std::int32_t handsPlayed() const override { return hands; }
  std::int32_t funTitle() const override { return fun; }
  void QueueCommand(std::int32_t code, std::int32_t arg) override {
    commands.push_back({code, arg});
    ++queued;
  }
  std::uint32_t commandsQueued() const override { return queued; }
  // Unless a test says otherwise, every notification comes from a poll after all commands.
  std::uint32_t commandsDoneBeforeState() const override {
    return doneBeforeState.value_or(commandsQueued());
  }
  void CopySnapshot(GameSnapshot& out) override {
    ++snapshotCopies;
    out = snapshot;
  }
  void SetAutoplayActive(std::int32_t on) override { autoplayActive = on; }
  void SetCommandDelayMs(std::int32_t ms) override { commandDelayMs = ms; }
  void Start(CGameMonitorSink* s) override {
    sink = s;
    ++starts;
  }
  void Stop() override {
    sink = nullptr;
    ++stops;
  }
  void SetHandSink(CHandSink* s) override { handSink = s; }

  std::int32_t stateWord = Stopped;
  std::int32_t tokenCount = -1;
  std::int32_t betShown = -1;
  std::int32_t hands = 0;
  std::int32_t fun = 0;
  GameSnapshot snapshot;
  std::vector<RecordedCommand> commands;
  std::uint32_t queued = 0;  // every command ever queued, also those a test took out
  std::optional<std::uint32_t> doneBeforeState;
  std::int32_t autoplayActive = 0;
  std::int32_t commandDelayMs = -1;
  CGameMonitorSink* sink = nullptr;
  CHandSink* handSink = nullptr;
  int starts = 0;
  int stops = 0;
  int snapshotCopies = 0;
};

}  // namespace quillon::testing
