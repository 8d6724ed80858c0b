// One player per user and display. The assistant (quillon) and the terminal player
// (quillon-play) both click into the game, and two of them would click into each other's
// hands: whichever starts first holds the guard, and a later start of either finds it held
// and learns which program holds it and, for the assistant, its window. The guard goes with
// the process that holds it, however that process ends, so a crash never blocks a start.
#pragma once

#include <memory>
#include <string>

#include "platform/DesktopPort.h"

namespace quillon {

class PlayerGuard {
 public:
  enum class Outcome {
    kFirst,           // this process holds the guard now
    kAlreadyRunning,  // another process holds it
    kFailed,          // it could not be told (the display could not be used)
  };
  // Who holds the guard, as far as it has said: its program name ("quillon",
  // "quillon-play") and its main window (0 when it has none, or has not shown it yet).
  struct Holder {
    std::string program;
    WindowId window = 0;
  };

  virtual ~PlayerGuard() = default;
  // Publishes the program's main window for a later start to bring to the front.
  virtual void PublishWindow(WindowId window) = 0;
};

// Tries to become the one player for this user on `display` (empty: $DISPLAY; on Windows
// the session). The guard comes back only with kFirst and must live as long as the program
// plays. With kAlreadyRunning, `holder` says who holds it.
std::unique_ptr<PlayerGuard> ClaimPlayerGuard(const std::string& display,
                                              const std::string& program,
                                              PlayerGuard::Outcome& outcome,
                                              PlayerGuard::Holder& holder, std::string& error);

}  // namespace quillon
