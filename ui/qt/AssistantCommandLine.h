// The assistant's command line. Plain C++: it is read before the toolkit starts, so that
// --help, --version and a misspelt option answer without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillon {

struct AssistantOptions {
  std::optional<std::string> tickerUrl;  // --ticker-url URL
  std::string references;                // --references DIR (empty: the usual folder)
  std::optional<std::string> history;    // --history FILE|none (history/HistoryLocation.h)
};

enum class AssistantCommand { kRun, kHelp, kVersion, kError };

// Reads the arguments (without the program name). The toolkit's own options (-style,
// -platform, -display, -reverse, ... with one dash or two) are let through for it to read.
// On kError, message says what is wrong in one line.
AssistantCommand ParseAssistantCommandLine(const std::vector<std::string>& args,
                                           AssistantOptions& options, std::string& message);

// The --help text.
const char* AssistantUsage();

}  // namespace quillon
