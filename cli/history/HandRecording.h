// What quillon-play and quillon-watch record: each hand the monitor follows goes to the hand
// history's writer thread, in a session of the program's own. Messages go to stderr under
// the program's name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "history/HistoryLocation.h"
#include "history/HistoryWriter.h"
#include "monitor/GameMonitor.h"

namespace quillon::historycli {

class HandRecording : public CHandSink {
 public:
  // Records nothing when `choice` says none. The session is `program`'s, with its strategy
  // and play speed (none where nothing plays); the values are for the pay table `payTable`
  // names, full pay when it cannot be used (as the hold advisor falls back). `chooser`:
  // history::kChooserAutoplay or kChooserPerson, for every hand of the session.
  HandRecording(const history::HistoryChoice& choice, const std::string& program,
                const std::string& strategy, const std::string& payTable,
                std::optional<std::int32_t> playSpeedMs, const char* chooser);
  // Writes what is still queued and ends the session.
  ~HandRecording() override;

  void OnHandObserved(const ObservedHand& hand) override;
  bool recording() const { return writer_ != nullptr; }

 private:
  const char* chooser_;
  std::unique_ptr<history::HistoryWriter> writer_;
};

}  // namespace quillon::historycli
