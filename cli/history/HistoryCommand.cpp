#include "cli/history/HistoryCommand.h"

#include <charconv>
#include <regex>

#include "cli/common/StandardOptions.h"
#include "core/TerminalText.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryLocation.h"
#include "history/HistoryReport.h"

namespace quillon::historycli {
namespace {

constexpr const char* kProgram = "quillon-history";

bool PositiveNumber(const std::string& text, std::int64_t& value) {
  std::int64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end || v < 1) return false;
  value = v;
  return true;
}

bool Write(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace

std::string HistoryUsage() {
  return "Usage: quillon-history sessions [--history FILE]\n"
         "  or:  quillon-history summary [--session N | --since DATE] [--history FILE]\n"
         "  or:  quillon-history hands [--mistakes] [--csv | --json] [--session N | --since DATE]\n"
         "\n"
         "Shows the hand history that quillon-play and quillon-watch record: every hand seen\n"
         "from its deal to its result, with the hold it was drawn with, the best hold and\n"
         "what a worse hold cost in expected tokens.\n"
         "\n"
         "Commands:\n"
         "  sessions         one line per run of a recording program: its start and end,\n"
         "                   strategy, play speed, hands and pay table\n"
         "  summary          hands, tokens bet and won, the return, the expected return of\n"
         "                   the holds made beside best play's, the mistakes and their cost,\n"
         "                   and how often each final hand came\n"
         "  hands            the hands, one a line\n"
         "\n"
         "Options:\n"
         "  --history FILE   the hand history to read, with any command (default: the one the\n"
         "                   programs record into: history.sqlite beside the program when it\n"
         "                   is there or that folder is writable, else\n"
#ifdef _WIN32
         "                   %APPDATA%\\quillon\\)\n"
#else
         "                   $XDG_DATA_HOME/quillon/, that is ~/.local/share/quillon/)\n"
#endif
         "  --session N      only session N (see sessions)\n"
         "  --since DATE     only hands from DATE on, local time: YYYY-MM-DD or\n"
         "                   'YYYY-MM-DD HH:MM[:SS]'\n"
         "  --mistakes       hands: only those whose hold was worse than the best one\n"
         "  --csv            hands: CSV (RFC 4180, a header line, times in UTC)\n"
         "  --json           hands: a JSON array of objects (times in UTC)\n"
         "  --help           show this text\n"
         "  --version        show the program's version\n"
         "\n"
         "Values are expected payouts in tokens at the hand's bet, from the exact\n"
         "expected-value engine for the session's pay table; the cost of a hand is the best\n"
         "hold's value minus the value of the hold made. A hand whose end was not seen (the\n"
         "game lost mid-hand, the program stopped) is listed as incomplete and not counted in\n"
         "the returns.\n"
         "\n"
         "Exit status: 0 shown, 1 the history cannot be read, 2 bad usage, an unknown session\n"
         "or a date that cannot be read.\n";
}

ParseResult ParseHistoryOptions(const std::vector<std::string>& args, HistoryOptions& options,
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
    if (arg == "--history" || arg == "--session" || arg == "--since") {
      if (!hasValue || args[i + 1].empty()) {
        message = arg + " needs a value";
        return ParseResult::kError;
      }
      const std::string& value = args[++i];
      if (arg == "--history") {
        options.history = value;
      } else if (arg == "--since") {
        options.since = value;
      } else {
        std::int64_t n = 0;
        if (!PositiveNumber(value, n)) {
          message = "--session needs a session number, not '" + value + "'";
          return ParseResult::kError;
        }
        options.session = n;
      }
    } else if (arg == "--mistakes") {
      options.mistakes = true;
    } else if (arg == "--csv" || arg == "--json") {
      const Format format = arg == "--csv" ? Format::kCsv : Format::kJson;
      if (options.format != Format::kText && options.format != format) {
        message = "--csv and --json cannot be given together";
        return ParseResult::kError;
      }
      options.format = format;
    } else if (!arg.empty() && arg[0] != '-' && options.command == Command::kNone) {
      if (arg == "sessions") {
        options.command = Command::kSessions;
      } else if (arg == "summary") {
        options.command = Command::kSummary;
      } else if (arg == "hands") {
        options.command = Command::kHands;
      } else {
        message = "unknown command '" + arg + "' (sessions, summary or hands)";
        return ParseResult::kError;
      }
    } else if (!arg.empty() && arg[0] != '-') {
      message = "one command only, not also '" + arg + "'";
      return ParseResult::kError;
    } else {
      message = "unknown option '" + arg + "'";
      return ParseResult::kError;
    }
  }
  if (options.command == Command::kNone) {
    message = "a command is needed: sessions, summary or hands";
    return ParseResult::kError;
  }
  if (options.session && options.since) {
    message = "--session and --since cannot be given together";
    return ParseResult::kError;
  }
  if (options.command == Command::kSessions && (options.session || options.since)) {
    message = "sessions takes no --session or --since";
    return ParseResult::kError;
  }
  if (options.command != Command::kHands && (options.mistakes || options.format != Format::kText)) {
    message = "--mistakes, --csv and --json belong to the hands command";
    return ParseResult::kError;
  }
  return ParseResult::kRun;
}

int RunHistoryCommand(const HistoryOptions& options, std::FILE* out, std::FILE* err) {
  const history::HistoryChoice choice = history::ChooseHistory(options.history);
  if (choice.none) {
    PrintMessage(err, kProgram, "--history none: there is no hand history to show");
    return cli::kExitUsage;
  }
  std::string error;
  std::unique_ptr<history::HistoryDatabase> db =
      history::HistoryDatabase::Open(choice.file, history::HistoryDatabase::Mode::kRead, error);
  if (!db) {
    PrintMessage(err, kProgram, "the hand history " + choice.file.string() + ": " + error);
    return 1;
  }
  if (options.since) {
    static const std::regex kDate(R"(\d{4}-\d{2}-\d{2}([ T]\d{2}:\d{2}(:\d{2})?)?)");
    if (!std::regex_match(*options.since, kDate) || !db->ValidTime(*options.since)) {
      PrintMessage(err, kProgram,
                   "--since needs a date, YYYY-MM-DD or 'YYYY-MM-DD HH:MM[:SS]', not '" +
                       Clipped(*options.since) + "'");
      return cli::kExitUsage;
    }
  }
  if (options.session && !db->HasSession(*options.session, error)) {
    PrintMessage(err, kProgram,
                 "the hand history " + choice.file.string() + " has no session " +
                     std::to_string(*options.session) + " (see quillon-history sessions)");
    return cli::kExitUsage;
  }

  std::string text;
  if (options.command == Command::kSessions) {
    std::vector<history::SessionListing> sessions;
    if (!db->Sessions(sessions, error)) {
      PrintMessage(err, kProgram, "the hand history " + choice.file.string() + ": " + error);
      return 1;
    }
    text = history::FormatSessions(sessions);
  } else {
    history::HandFilter filter;
    filter.session = options.session;
    filter.since = options.since;
    filter.mistakesOnly = options.mistakes;
    std::vector<history::HandRow> hands;
    if (!db->Hands(filter, hands, error)) {
      PrintMessage(err, kProgram, "the hand history " + choice.file.string() + ": " + error);
      return 1;
    }
    if (options.command == Command::kSummary) {
      text = history::FormatSummary(history::Summarize(hands));
    } else if (options.format == Format::kCsv) {
      text = history::FormatHandsCsv(hands);
    } else if (options.format == Format::kJson) {
      text = history::FormatHandsJson(hands);
    } else {
      text = history::FormatHandsText(hands);
    }
  }
  return Write(out, text) ? 0 : 1;
}

}  // namespace quillon::historycli
