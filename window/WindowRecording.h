// What the assistant window records: each hand the monitor follows goes to the hand
// history's writer thread, in a session of the window's own, with who chose its hold, and
// comes back valued for the coach. Neither the monitor's thread nor the window's ever waits
// for the database.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "history/HandRow.h"
#include "history/HistoryWriter.h"
#include "monitor/GameMonitor.h"

namespace quillon {

class WindowRecording : public CHandSink {
 public:
  struct Options {
    std::filesystem::path file;  // the hand history; empty: nothing recorded, hands only valued
    std::string strategy;        // "rules" or "best", as the settings say at the start
    std::string payTable;        // the settings' pay table; full pay when it cannot be used
    std::int32_t playSpeedMs = 0;
    // The first problem with the hand history, once: one line without the program's name.
    // On the writer's thread.
    std::function<void(const std::string&)> report;
    // Each hand as valued, on the writer's thread.
    std::function<void(const history::HandRow&)> described;
    // False: the hand history is opened by Open() or for the first hand, not at once.
    bool openNow = true;
  };

  explicit WindowRecording(Options options);
  // Writes what is still queued and ends the session.
  ~WindowRecording() override;

  // Any thread: opens the hand history now, unless it is open already.
  void Open() { writer_->Open(); }
  // The monitor's thread: the hand goes to the writer, chosen by autoplay when the assistant
  // clicked its DRAW, else by the person. A hand lost before its draw is autoplay's when
  // autoplay ran at any time since the hand before (it dealt it, and was stopped after).
  void OnHandObserved(const ObservedHand& hand) override;
  // Any thread, before the DRAW click is queued: the hand now dealt is drawn by the assistant.
  void NoteAssistantDraw() { assistantDrew_.store(true); }
  void SetAutoplayRunning(bool on) {
    autoplayRunning_.store(on);
    if (on) autoplaySinceLastHand_.store(true);
  }

  // Waits until every hand handed over so far is written or given up (tests).
  void Flush();

 private:
  std::atomic<bool> assistantDrew_{false};
  std::atomic<bool> autoplayRunning_{false};
  std::atomic<bool> autoplaySinceLastHand_{false};
  std::atomic<bool> told_{false};
  std::unique_ptr<history::HistoryWriter> writer_;
};

}  // namespace quillon
