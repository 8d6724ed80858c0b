#include "cli/play/PlayOptions.h"

#include <charconv>

#include "cli/common/StandardOptions.h"
#ifdef QUILLON_HAS_HISTORY
#include "history/HistoryLocation.h"
#endif

namespace quillon::play {
namespace {

bool WholeNumber(const std::string& text, std::int64_t& value) {
  std::int64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end || v < 0) return false;
  value = v;
  return true;
}

}  // namespace

std::string PlayUsage() {
#ifdef QUILLON_HAS_HISTORY
  const std::string historyUsage = " [--history FILE|none]";
  const std::string historyHelp = history::HistoryOptionHelp(19);
#else
  const std::string historyUsage;
  const std::string historyHelp;
#endif
#ifdef _WIN32
  const std::string backendUsage;
  const std::string backendHelp;
#else
  const std::string backendUsage = " [--backend x11|wayland]";
  const std::string backendHelp =
      "  --backend B      the desktop to play on: x11, or wayland through the desktop's\n"
      "                   screen cast and remote desktop (default: the session's own; an X\n"
      "                   display named with --display is an X11 one); on Wayland the\n"
      "                   desktop portal is asked, else mutter's own interfaces answer;\n"
      "                   wayland-portal or wayland-mutter takes only that one\n";
#endif
  return "Usage: quillon-play [--hands N] [--seconds N] [--settings FILE] [--display NAME]\n"
         "                   [--strategy rules|best] [--paytable NAME|FILE] [--references DIR]\n"
         "                  " +
         backendUsage + historyUsage +
         "\n"
         "\n"
         "Plays the joker poker game on the desktop without the assistant's window: finds the\n"
         "game, bets, holds as the strategy advises and draws, like START in the window. It\n"
         "prints each change of the game state and each finished hand, and gives way to the\n"
         "mouse: while you move the pointer it waits.\n"
         "\n"
         "  --hands N        stop after N finished hands\n"
         "  --seconds N      stop after N seconds\n"
         "  --settings FILE  read the options from FILE (default: the window's Brisolt.ini,\n"
         "                   beside the program or in $XDG_CONFIG_HOME/quillon)\n"
         "  --display NAME   the X display to play on (default: $DISPLAY)\n" +
         backendHelp +
         "  --strategy S     rules: the fixed hold rules; best: the hold of best expected\n"
         "                   value (default: the settings' [STRATEGY] Strategy:)\n"
         "  --paytable P     the pay table best play values: full-pay, 17-7-5 or a pay table\n"
         "                   file, see quillon-hold --help (default: the settings' PayTable:)\n"
         "  --references DIR reference pictures made by quillon-calibrate (default:\n"
#ifdef _WIN32
         "                   %APPDATA%\\quillon\\references when it exists)\n" +
#else
         "                   $XDG_DATA_HOME/quillon/references when it exists)\n" +
#endif
         historyHelp +
         "  --help           show this text\n"
         "  --version        show the program's version\n"
         "\n"
         "Without --hands or --seconds it plays until Ctrl-C (or SIGTERM, SIGHUP). It also\n"
         "stops when the play time of the settings has run out. Only one player runs on a\n"
         "display: it refuses to start beside quillon or another quillon-play. Exit status: 0\n"
         "stopped as asked, 1 the desktop could not be used or another player runs there, 2\n"
         "bad usage, an unreadable settings file or an unusable pay table.\n";
}

ParseResult ParsePlayOptions(const std::vector<std::string>& args, PlayOptions& options,
                             std::string& message) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    switch (cli::ClassifyStandardOption(arg)) {
      case cli::StandardOption::kHelp:
        return ParseResult::kHelp;
      case cli::StandardOption::kVersion:
        return ParseResult::kVersion;
      case cli::StandardOption::kNone:
        break;
    }
    const bool hasValue = i + 1 < args.size();
    if (arg == "--hands" || arg == "--seconds") {
      if (!hasValue) {
        message = arg + " needs a value";
        return ParseResult::kError;
      }
      std::int64_t& target = arg == "--hands" ? options.hands : options.seconds;
      if (!WholeNumber(args[++i], target)) {
        message = arg + " needs a whole number, not '" + args[i] + "'";
        return ParseResult::kError;
      }
    } else if (arg == "--settings" || arg == "--display" || arg == "--paytable" ||
               arg == "--references") {
      if (!hasValue || args[i + 1].empty()) {
        message = arg + " needs a value";
        return ParseResult::kError;
      }
      (arg == "--settings"     ? options.settingsFile
       : arg == "--display"    ? options.display
       : arg == "--references" ? options.references
                               : options.payTable) = args[++i];
#ifdef QUILLON_HAS_HISTORY
    } else if (arg == "--history") {
      if (!hasValue || args[i + 1].empty()) {
        message = "--history needs a file name or none";
        return ParseResult::kError;
      }
      options.history = args[++i];
#endif
#ifndef _WIN32
    } else if (arg == "--backend") {
      if (!hasValue) {
        message = std::string("--backend needs ") + DesktopBackendChoices();
        return ParseResult::kError;
      }
      if (!ParseDesktopBackend(args[++i], options.backend)) {
        message = "unknown desktop '" + args[i] + "' (" + DesktopBackendChoices() + ")";
        return ParseResult::kError;
      }
#endif
    } else if (arg == "--strategy") {
      if (!hasValue) {
        message = "--strategy needs rules or best";
        return ParseResult::kError;
      }
      options.strategy = args[++i];
      if (options.strategy != "rules" && options.strategy != "best") {
        message = "unknown strategy '" + options.strategy + "' (rules or best)";
        return ParseResult::kError;
      }
    } else {
      message = "unknown option '" + arg + "'";
      return ParseResult::kError;
    }
  }
  return ParseResult::kRun;
}

}  // namespace quillon::play
