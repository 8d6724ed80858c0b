#include "window/AssistantCommandLine.h"

#include <algorithm>
#include <string_view>

#include "cli/common/StandardOptions.h"

namespace quillon {
namespace {

// Options that QGuiApplication, QApplication and the xcb platform read from the command line.
constexpr std::string_view kToolkitOptionsWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowicon",
    "icon",
    "qwindowtitle",
    "title",
    "session",
    "display",
    "name",
    "style",
    "stylesheet",
    "visual",
};
constexpr std::string_view kToolkitFlags[] = {
    "reverse", "widgetcount", "nograb", "dograb", "sync", "testability",
};
// Also given as -name=value.
constexpr std::string_view kToolkitEqualsForm[] = {"style", "stylesheet", "qmljsdebugger"};

template <std::size_t N>
bool Contains(const std::string_view (&list)[N], std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

}  // namespace

const char* AssistantUsage() {
  return "Usage: quillon [--ticker-url URL] [--references DIR] [--history FILE|none]\n"
         "               [--backend x11|wayland] [Qt options]\n"
         "Advises the holds of a joker-wild video poker game on this desktop and can play it.\n"
         "\n"
         "  --ticker-url URL  read the news ticker's file from URL (a mirror, a local server)\n"
         "  --references DIR  reference bitmaps made by quillon-calibrate (default:\n"
         "                    $XDG_DATA_HOME/quillon/references when it exists)\n"
         "  --history FILE    record every hand seen in the hand history FILE, or nothing with\n"
         "                    'none' (default: history.sqlite beside the program when it is there\n"
         "                    or that folder is writable, else $XDG_DATA_HOME/quillon/, that is\n"
         "                    ~/.local/share/quillon/); see quillon-history\n"
         "  --backend B       the desktop to play on: x11, or wayland through the desktop's\n"
         "                    screen cast and remote desktop (default: the session's own); on\n"
         "                    Wayland the desktop portal is asked, else mutter's own interfaces\n"
         "                    answer; wayland-portal or wayland-mutter takes only that one\n"
         "  --help            show this text\n"
         "  --version         show the program's version\n"
         "\n"
         "The Qt toolkit's own options (-style NAME, -platform NAME, -display NAME, -reverse,\n"
         "...) are accepted too.\n"
         "\n"
         "Options are kept in Brisolt.ini beside the program when that file exists or the\n"
         "program's folder is writable, otherwise in $XDG_CONFIG_HOME/quillon/Brisolt.ini\n"
         "(~/.config/quillon/Brisolt.ini).\n";
}

std::string AssistantUsageWin32(bool history) {
  std::string text;
  text += history ? "Usage: quillon [--ticker-url URL] [--references DIR] [--history FILE|none]\n"
                  : "Usage: quillon [--ticker-url URL] [--references DIR]\n";
  text +=
      "Advises the holds of a joker-wild video poker game on this desktop and can play it.\n"
      "\n"
      "  --ticker-url URL  read the news ticker's file from URL (a mirror, a local server)\n"
      "  --references DIR  reference bitmaps made by quillon-calibrate (default: a\n"
      "                    'references' folder beside the program, else\n"
      "                    %APPDATA%\\quillon\\references when it exists)\n";
  if (history) {
    text +=
        "  --history FILE    record every hand seen in the hand history FILE, or nothing with\n"
        "                    'none' (default: history.sqlite beside the program when it is there\n"
        "                    or that folder is writable, else %APPDATA%\\quillon\\); see\n"
        "                    quillon-history\n";
  }
  text +=
      "  --help            show this text\n"
      "  --version         show the program's version\n"
      "\n"
      "Options are kept in Brisolt.ini beside the program when that file exists or the\n"
      "program's folder is writable, otherwise in %APPDATA%\\quillon\\Brisolt.ini.\n";
  return text;
}

AssistantCommand ParseAssistantCommandLine(const std::vector<std::string>& args,
                                           AssistantOptions& options, std::string& message,
                                           const AssistantCommandLineRules& rules) {
  AssistantOptions parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    switch (cli::ClassifyStandardOption(arg)) {
      case cli::StandardOption::kHelp:
        return AssistantCommand::kHelp;
      case cli::StandardOption::kVersion:
        return AssistantCommand::kVersion;
      case cli::StandardOption::kNone:
        break;
    }
    if (arg == "--ticker-url") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        message = "--ticker-url needs an address";
        return AssistantCommand::kError;
      }
      parsed.tickerUrl = args[++i];
      continue;
    }
    if (arg == "--references") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        message = "--references needs a folder";
        return AssistantCommand::kError;
      }
      parsed.references = args[++i];
      continue;
    }
    if (arg == "--history" && rules.history) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        message = "--history needs a file, or none";
        return AssistantCommand::kError;
      }
      parsed.history = args[++i];
      continue;
    }
    if (arg == "--backend" && rules.backend) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        message = std::string("--backend needs ") + DesktopBackendChoices();
        return AssistantCommand::kError;
      }
      if (!ParseDesktopBackend(args[++i], parsed.backend)) {
        message = "unknown desktop '" + args[i] + "' (" + DesktopBackendChoices() + ")";
        return AssistantCommand::kError;
      }
      continue;
    }
    // The toolkit takes its options with one dash or two.
    std::string_view name = arg;
    if (name.size() > 1 && name[0] == '-') {
      if (!rules.toolkitOptions) {
        message = "unknown option \"" + arg + "\"";
        return AssistantCommand::kError;
      }
      name.remove_prefix(name.size() > 2 && name[1] == '-' ? 2 : 1);
      std::string_view base = name.substr(0, name.find('='));
      const bool hasValue = base.size() != name.size();
      if (Contains(kToolkitFlags, name)) continue;
      if (hasValue && Contains(kToolkitEqualsForm, base)) continue;
      if (!hasValue && Contains(kToolkitOptionsWithValue, name)) {
        if (i + 1 >= args.size()) {
          message = arg + " needs a value";
          return AssistantCommand::kError;
        }
        ++i;
        continue;
      }
      message = "unknown option \"" + arg + "\"";
      return AssistantCommand::kError;
    }
    message = "unexpected argument \"" + arg + "\"";
    return AssistantCommand::kError;
  }
  options = std::move(parsed);
  return AssistantCommand::kRun;
}

}  // namespace quillon
