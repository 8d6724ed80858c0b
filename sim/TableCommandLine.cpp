#include "sim/TableCommandLine.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "cli/common/StandardOptions.h"
#include "core/OutsideFile.h"
#include "core/TerminalText.h"
#include "sim/TableArt.h"

namespace quillon::table {

namespace {

template <typename T>
bool ParseNumber(const std::string& text, T low, T high, T& out) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty() || value < low || value > high) return false;
  out = value;
  return true;
}

}  // namespace

#ifdef _WIN32

std::FILE* OpenHandLog(const std::string& path, std::string& message) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    message = "the hand log \"" + path + "\" is not a regular file";
    return nullptr;
  }
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) {
    message = "cannot open the hand log \"" + path + "\": " + std::strerror(errno);
  }
  return file;
}

#else

std::FILE* OpenHandLog(const std::string& path, std::string& message) {
  // Non-blocking, so that a FIFO cannot hold up the start; checked on the descriptor itself.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    // ENXIO: a FIFO that nobody reads.
    message = errno == ENXIO ? "the hand log \"" + path + "\" is not a regular file"
                             : "cannot open the hand log \"" + path + "\": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    message = "the hand log \"" + path + "\" is not a regular file";
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, O_APPEND);  // ordinary blocking writes from here on
  std::FILE* file = ::fdopen(fd, "a");
  if (file == nullptr) {
    message = "cannot open the hand log \"" + path + "\": " + std::strerror(errno);
    ::close(fd);
  }
  return file;
}

#endif

std::string UsageText() {
  return "Usage: quillon-table [options]\n"
         "A joker-wild video poker practice table. Click BET ONE or BET MAX, DEAL, click the\n"
         "cards to hold, then DRAW.\n"
         "\n"
         "  --seed N          shuffle with this seed (0..4294967295, default 1)\n"
         "  --tokens N        tokens at the start and after a refill (1..999999999, default 1000)\n"
         "  --fun             a play-money table: the word Fun in the window title\n"
         "  --shift-left      draw the table 6 pixels further left\n"
         "  --embedded        draw the table into the main window itself, as a web page's\n"
         "                    canvas, centred across it, with no window of the applet's class\n"
         "  --leave-every N   ask \"Leave Game?\" after every N hands (1..1000000)\n"
         "  --hand-log FILE   append one JSON line per finished hand to FILE\n"
         "  --deals FILE      deal these hands first: one hand per line, ten cards (the five\n"
         "                    dealt, then the replacements in order), e.g.\n"
         "                    As Ks Qs Js 9d Ts 2c 3c 4h 5d\n"
         "  --art DIR         draw with the art files of DIR (named as in sim/art: card_face.pam,\n"
         "                    rank_glyphs.pgm, ...) in place of the built-in ones, file by file\n"
         "  --help            show this text\n"
         "  --version         show the program's version\n";
}

std::string WindowTitle(bool fun) {
  return fun ? "Joker Poker Fun Play - Lumo Games - Browser"
             : "Joker Poker - Lumo Games - Browser";
}

CommandLineResult ParseCommandLine(const std::vector<std::string>& args,
                                   TableProgramOptions& options, std::string& message) {
  TableProgramOptions parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        message = arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      return CommandLineResult::kHelp;
    } else if (arg == "--version" || arg == "-V") {
      return CommandLineResult::kVersion;
    } else if (arg == "--fun") {
      parsed.fun = true;
    } else if (arg == "--shift-left") {
      parsed.shiftLeft = true;
    } else if (arg == "--embedded") {
      parsed.embedded = true;
    } else if (arg == "--seed") {
      if (!value(v)) return CommandLineResult::kError;
      if (!ParseNumber<std::uint32_t>(v, 0, std::numeric_limits<std::uint32_t>::max(),
                                      parsed.game.seed)) {
        message = "--seed wants a whole number from 0 to 4294967295, not \"" + v + "\"";
        return CommandLineResult::kError;
      }
    } else if (arg == "--tokens") {
      if (!value(v)) return CommandLineResult::kError;
      if (!ParseNumber<std::int64_t>(v, 1, 999999999, parsed.game.startTokens)) {
        message = "--tokens wants a whole number from 1 to 999999999, not \"" + v + "\"";
        return CommandLineResult::kError;
      }
    } else if (arg == "--leave-every") {
      if (!value(v)) return CommandLineResult::kError;
      if (!ParseNumber<int>(v, 1, 1000000, parsed.game.leaveEvery)) {
        message = "--leave-every wants a whole number from 1 to 1000000, not \"" + v + "\"";
        return CommandLineResult::kError;
      }
    } else if (arg == "--art") {
      if (!value(parsed.artFolder)) return CommandLineResult::kError;
      if (parsed.artFolder.empty()) {
        message = "--art wants a folder";
        return CommandLineResult::kError;
      }
    } else if (arg == "--hand-log") {
      if (!value(parsed.handLog)) return CommandLineResult::kError;
      if (parsed.handLog.empty()) {
        message = "--hand-log wants a file name";
        return CommandLineResult::kError;
      }
    } else if (arg == "--deals") {
      if (!value(v)) return CommandLineResult::kError;
      // A deals file is a few lines; anything huge is refused rather than read.
      std::string text;
      std::string why;
      if (ReadTextFile(v, kDealsFileLimit, text, why) != FileReadStatus::kOk) {
        message = "cannot read the deals file " + v + ": " + why;
        return CommandLineResult::kError;
      }
      std::string error;
      if (!ParseDeals(text, parsed.game.deals, error)) {
        message = "deals file \"" + v + "\", " + error;
        return CommandLineResult::kError;
      }
    } else {
      message = "unknown option \"" + arg + "\"";
      return CommandLineResult::kError;
    }
  }
  options = std::move(parsed);
  return CommandLineResult::kRun;
}

std::optional<int> PrepareTable(int argc, char** argv, TableProgramOptions& options) {
  std::string message;
  switch (ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, message)) {
    case CommandLineResult::kHelp:
      return cli::AnswerStandardOption(cli::StandardOption::kHelp, "quillon-table", UsageText());
    case CommandLineResult::kVersion:
      return cli::AnswerStandardOption(cli::StandardOption::kVersion, "quillon-table",
                                       UsageText());
    case CommandLineResult::kError:
      return cli::UsageError("quillon-table", message);
    case CommandLineResult::kRun:
      break;
  }
  if (!options.artFolder.empty() && !UseArtFolder(options.artFolder, message)) {
    std::fprintf(stderr, "quillon-table: --art: %s\n", Printable(message).c_str());
    return cli::kExitUsage;
  }
  return std::nullopt;
}

}  // namespace quillon::table
