// The assistant's command line, the same for both fronts but for what each front's toolkit
// and build add. Plain C++: it is read before the toolkit starts, so that --help, --version
// and a misspelt option answer without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopChoice.h"

namespace quillon {

struct AssistantOptions {
  std::optional<std::string> tickerUrl;  // --ticker-url URL
  std::string references;                // --references DIR (empty: the usual folder)
  std::optional<std::string> history;    // --history FILE|none (history/HistoryLocation.h)
  DesktopBackend backend = DesktopBackend::kAuto;  // --backend B (kAuto: the session's own)
};

enum class AssistantCommand { kRun, kHelp, kVersion, kError };

// What a front's command line takes besides the common options.
struct AssistantCommandLineRules {
  bool toolkitOptions = true;  // Qt's own options, let through for Qt to read
  bool history = true;         // --history (only where the hand history is built)
  bool backend = true;         // --backend (Linux, where X11 and Wayland desktops are)
};
inline constexpr AssistantCommandLineRules kQtCommandLine{};
inline constexpr AssistantCommandLineRules kWin32CommandLine{false, true, false};
// quillon.exe built without the hand history (no SQLite to build it from).
inline constexpr AssistantCommandLineRules kWin32CommandLineWithoutHistory{false, false, false};

// Reads the arguments (without the program name). The toolkit's own options (-style,
// -platform, -display, -reverse, ... with one dash or two) are let through for it to read.
// On kError, message says what is wrong in one line.
// With other rules, what they leave out is an unknown option.
AssistantCommand ParseAssistantCommandLine(const std::vector<std::string>& args,
                                           AssistantOptions& options, std::string& message,
                                           const AssistantCommandLineRules& rules = kQtCommandLine);

// The --help text of the Qt front.
const char* AssistantUsage();
// The --help text of the Win32 front (quillon.exe); --history only where the build keeps the
// hand history.
std::string AssistantUsageWin32(bool history = true);

}  // namespace quillon
