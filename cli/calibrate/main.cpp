// quillon-calibrate: builds a reference set from the user's own game, so that Quillon reads
// a skin of the game whose pictures it has never seen. The work is done by calibrate/; this
// is the terminal front: options, questions, pictures and the final report.
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "calibrate/Calibrator.h"
#include "cli/common/StandardOptions.h"
#include "cli/calibrate/Pictures.h"
#include "platform/x11/X11Desktop.h"

namespace {

using namespace quillon;
using namespace quillon::calibrate;

const char kUsage[] =
    "Usage: quillon-calibrate [--display NAME] [--out DIR] [--answers FILE] [--timeout SECONDS]\n"
    "\n"
    "Builds Quillon's reference pictures from your own game, for a game whose pictures\n"
    "differ from the ones Quillon knows (\"Game not found\"). Open the game on its betting\n"
    "screen with no bet placed, run this, and keep the mouse still: it clicks the game\n"
    "itself. It plays at a bet of 1, dealing hands until it has seen every card mark and\n"
    "token digit, and asks you what the new cards are.\n"
    "\n"
    "  --display NAME     the X display of the game (default: $DISPLAY)\n"
    "  --out DIR          where to write the set (default: $XDG_DATA_HOME/quillon/references,\n"
    "                     which quillon and quillon-watch read when it exists)\n"
    "  --answers FILE     answers for scripts: one line per hand dealt, its five cards left\n"
    "                     to right and the token count shown, e.g. \"As Td 7c Jk 2h 999\"\n"
    "  --timeout SECONDS  give up after this long (default 600)\n"
    "  --help             show this text\n"
    "  --version          show the program's version\n";

// The terminal's width, also when the output goes through a pipe (| tee).
int TerminalColumns() {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO}) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  }
  return 80;
}

// Asks the person at the terminal, showing the new cards there and in a PNG.
class TerminalAnswers : public AnswerSource {
 public:
  explicit TerminalAnswers(std::string pictureFolder) : folder_(std::move(pictureFolder)) {}

  bool Answer(const HandQuestion& q, HandAnswer& answer, std::string& error) override {
    if (!q.cardsNeeded && !q.tokensNeeded) return true;
    const std::string hand = std::to_string(q.hand);
    if (q.cardsNeeded) {
      const PixelRows corners = CardCorners(q.cardBand, q.newCard);
      const std::string png = folder_ + "/hand-" + hand + ".png";
      std::printf("\nHand %s. New marks (the faded ones are known):\n%s", hand.c_str(),
                  TerminalPicture(corners, TerminalColumns()).c_str());
      if (WritePng(corners, 4, png)) std::printf("(enlarged: %s)\n", png.c_str());
      for (;;) {
        std::string line;
        if (!Ask("The five cards shown, left to right (e.g. As Td 7c Jk 2h): ", line, error)) {
          return false;
        }
        std::string why;
        std::array<Card, 5> cards{};
        if (ParseCardsLine(line, cards, why)) {
          answer.cards = cards;
          break;
        }
        std::printf("  %s; please try again.\n", why.c_str());
      }
    }
    if (q.tokensNeeded) {
      const std::string png = folder_ + "/tokens-" + hand + ".png";
      std::printf("\nHand %s. The token field:\n%s", hand.c_str(),
                  TerminalPicture(q.tokenField, TerminalColumns()).c_str());
      if (WritePng(q.tokenField, 4, png)) std::printf("(enlarged: %s)\n", png.c_str());
      for (;;) {
        std::string line;
        if (!Ask("The token count shown: ", line, error)) return false;
        const auto first = line.find_first_not_of(" \t");
        const auto last = line.find_last_not_of(" \t\r");
        const std::string count =
            first == std::string::npos ? "" : line.substr(first, last - first + 1);
        if (!count.empty() && count.size() <= 11 &&
            count.find_first_not_of("0123456789") == std::string::npos) {
          answer.tokens = std::stoll(count);
          break;
        }
        std::printf("  \"%s\" is not a count of tokens; please try again.\n", count.c_str());
      }
    }
    return true;
  }

 private:
  static bool Ask(const char* prompt, std::string& line, std::string& error) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    if (!std::getline(std::cin, line)) {
      error = "no answer: standard input was closed";
      return false;
    }
    return true;
  }
  std::string folder_;
};

bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the answers file " + path + ": " + std::strerror(errno);
    return false;
  }
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (in.bad()) {
    error = "cannot read the answers file " + path;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string display, out, answersFile;
  long timeout = 600;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (const auto option = quillon::cli::ClassifyStandardOption(arg);
        option != quillon::cli::StandardOption::kNone) {
      return quillon::cli::AnswerStandardOption(option, "quillon-calibrate", kUsage);
    } else if (arg == "--display" && hasValue) {
      display = argv[++i];
    } else if (arg == "--out" && hasValue) {
      out = argv[++i];
    } else if (arg == "--answers" && hasValue) {
      answersFile = argv[++i];
    } else if (arg == "--timeout" && hasValue) {
      char* end = nullptr;
      errno = 0;
      timeout = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || errno != 0 || timeout < 1 || timeout > 86400) {
        return quillon::cli::UsageError(
            "quillon-calibrate",
            "--timeout wants seconds from 1 to 86400, not '" + std::string(argv[i]) + "'");
      }
    } else if (arg == "--display" || arg == "--out" || arg == "--answers" || arg == "--timeout") {
      return quillon::cli::UsageError("quillon-calibrate", arg + " needs a value");
    } else {
      return quillon::cli::UsageError("quillon-calibrate", "unknown option '" + arg + "'");
    }
  }
  if (out.empty()) out = DefaultReferenceFolder();
  if (out.empty()) {
    std::fprintf(stderr,
                 "quillon-calibrate: neither XDG_DATA_HOME nor HOME is set: name the "
                 "folder with --out\n");
    return 2;
  }

  std::unique_ptr<AnswerSource> answers;
  std::string pictures;
  if (!answersFile.empty()) {
    std::vector<std::string> lines;
    std::string error;
    if (!ReadLines(answersFile, lines, error)) {
      std::fprintf(stderr, "quillon-calibrate: %s\n", error.c_str());
      return 2;
    }
    answers = std::make_unique<ScriptedAnswers>(std::move(lines));
  } else {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillon-calibrate-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) pictures = pattern;
    answers = std::make_unique<TerminalAnswers>(pictures.empty() ? "/nonexistent" : pictures);
  }

  std::string error;
  std::unique_ptr<X11Desktop> desktop = X11Desktop::Create(display, error);
  if (!desktop) {
    std::fprintf(stderr, "quillon-calibrate: %s\n", error.c_str());
    return 1;
  }

  std::printf(
      "quillon-calibrate: learning your game's pictures from its screen.\n"
      "It plays at a bet of 1: each hand it deals costs you 1 token (and pays what it wins).\n"
      "Keep the mouse still until it is done; the set goes to %s\n",
      out.c_str());
  std::fflush(stdout);

  CalibrationOptions options;
  options.timeLimitMs = static_cast<std::uint32_t>(timeout) * 1000u;
  Calibrator calibrator(
      *desktop, *answers,
      [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
      },
      options);
  ReferenceSet set;
  const bool built = calibrator.Run(set, error);
  if (!pictures.empty()) std::filesystem::remove_all(pictures);
  if (!built) {
    std::fprintf(stderr, "quillon-calibrate: %s\nNothing was written.\n", error.c_str());
    return 1;
  }
  if (!WriteReferenceFolder(set, out, error)) {
    std::fprintf(stderr, "quillon-calibrate: %s\nNothing was written.\n", error.c_str());
    return 1;
  }
  std::printf("wrote the nine reference pictures to %s\n", out.c_str());
  for (const std::string& line : calibrator.readBack()) std::printf("%s\n", line.c_str());
  return 0;
}
