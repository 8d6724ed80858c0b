// quillon-play's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopChoice.h"

namespace quillon::play {

struct PlayOptions {
  std::int64_t hands = -1;    // stop after this many finished hands; -1: no limit
  std::int64_t seconds = -1;  // stop after this many seconds; -1: no limit
  std::string settingsFile;   // empty: the settings file the window uses
  std::string display;        // X display; empty: $DISPLAY (ignored on Windows)
  // --backend x11|wayland (not on Windows); kAuto: the session's own.
  DesktopBackend backend = DesktopBackend::kAuto;
  std::string references;     // --references DIR; empty: the default folder when it exists
  // In place of the settings' [STRATEGY] values when given: "rules" or "best", and a
  // built-in pay table name or a pay table file. Empty: as the settings say.
  std::string strategy;
  std::string payTable;
  // --history FILE or none; not given: the default hand history. Only in builds with the
  // hand history.
  std::optional<std::string> history;
};

enum class ParseResult { kRun, kHelp, kVersion, kError };

// Reads the arguments (without the program name). On kError `message` says what is wrong.
ParseResult ParsePlayOptions(const std::vector<std::string>& args, PlayOptions& options,
                             std::string& message);

std::string PlayUsage();

}  // namespace quillon::play
