// quillon-calibrate: builds a reference set from the user's own game, so that Quillon reads
// a skin of the game whose pictures it has never seen. The work is done by calibrate/; this
// is the terminal front: options, questions, pictures and the final report.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calibrate/Calibrator.h"
#include "calibrate/LineReader.h"
#include "cli/calibrate/Pictures.h"
#include "cli/calibrate/TempPictures.h"
#include "cli/common/StandardOptions.h"
#include "core/OutsideFile.h"
#include "core/TerminalText.h"
#include "monitor/CanvasLayout.h"
#include "platform/NativeDesktop.h"

namespace {

using namespace quillon;
using namespace quillon::calibrate;

#ifdef _WIN32
const char kUsage[] =
    "Usage: quillon-calibrate [--out DIR] [--answers FILE] [--bet-one-at X,Y]\n"
    "                         [--timeout SECONDS]\n"
#else
const char kUsage[] =
    "Usage: quillon-calibrate [--display NAME] [--out DIR] [--answers FILE]\n"
    "                         [--bet-one-at X,Y] [--timeout SECONDS]\n"
#endif
    "\n"
    "Builds Quillon's reference pictures from your own game, for a game whose pictures\n"
    "differ from the ones Quillon knows (\"Game not found\"). Open the game on its betting\n"
    "screen with no bet placed, run this, and keep the mouse still: it clicks the game\n"
    "itself. It plays at a bet of 1, dealing hands until it has seen every card mark and\n"
    "token digit, and asks you what the new cards are.\n"
    "\n"
    "A game shown in a web page has no window of its own: then it asks you to point at\n"
    "the game's BET ONE button with the mouse and press Enter (or takes that point from\n"
    "--bet-one-at), and finds the game's exact place from how it answers a few clicks\n"
    "around that point. Keep the page still (no scrolling) until it is done.\n"
    "\n"
#ifdef _WIN32
    "  --out DIR          where to write the set (default: %APPDATA%\\quillon\\references,\n"
    "                     which quillon, quillon-watch and quillon-play read when it exists)\n"
#else
    "  --display NAME     the X display of the game (default: $DISPLAY)\n"
    "  --out DIR          where to write the set (default: $XDG_DATA_HOME/quillon/references,\n"
    "                     which quillon, quillon-watch and quillon-play read when it exists)\n"
#endif
    "  --answers FILE     answers for scripts: one line per hand dealt, its five cards left\n"
    "                     to right and the token count shown, e.g. \"As Td 7c Jk 2h 999\"\n"
    "  --bet-one-at X,Y   the game is in a page: X,Y is a screen point anywhere on its BET ONE\n"
    "                     button (for scripts; otherwise you are asked to point at it)\n"
    "  --timeout SECONDS  give up after this long (default 600)\n"
    "  --help             show this text\n"
    "  --version          show the program's version\n";

// The terminal's width, also when the output goes through a pipe (| tee).
int TerminalColumns() {
#ifdef _WIN32
  for (const DWORD stream : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(stream), &info)) {
      const int columns = info.srWindow.Right - info.srWindow.Left + 1;
      if (columns > 0) return columns;
    }
  }
#else
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO}) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  }
#endif
  return 80;
}

#ifdef _WIN32
// The console shows the pictures' colours and half blocks once it reads escape sequences and
// UTF-8; a console too old for them shows the text answers' questions all the same.
void PrepareConsole() {
  SetConsoleOutputCP(CP_UTF8);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}
#endif

const char kProgram[] = "quillon-calibrate";
#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

// Asks the person at the terminal, showing the new cards there and in a PNG.
class TerminalAnswers : public AnswerSource {
 public:
  explicit TerminalAnswers(LineReader& input) : input_(input) {}

  bool Answer(const HandQuestion& q, HandAnswer& answer, std::string& error) override {
    if (!q.cardsNeeded && !q.tokensNeeded) return true;
    const std::string hand = std::to_string(q.hand);
    if (q.cardsNeeded) {
      const PixelRows corners = CardCorners(q.cardBand, q.newCard);
      std::printf("\nHand %s. New marks (the faded ones are known):\n%s", hand.c_str(),
                  TerminalPicture(corners, TerminalColumns()).c_str());
      ShowPicture(corners, PicturePath("hand", q.hand));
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
        PrintLine(stdout, "  " + why + "; please try again.");
      }
    }
    if (q.tokensNeeded) {
      std::printf("\nHand %s. The token field:\n%s", hand.c_str(),
                  TerminalPicture(q.tokenField, TerminalColumns()).c_str());
      ShowPicture(q.tokenField, PicturePath("tokens", q.hand));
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
        PrintLine(stdout,
                  "  \"" + Clipped(count) + "\" is not a count of tokens; please try again.");
      }
    }
    return true;
  }

 private:
  static void ShowPicture(const PixelRows& picture, const std::string& file) {
    if (!file.empty() && WritePicture(picture, 4, file)) {
      PrintLine(stdout, "(enlarged: " + file + ")");
    }
  }

  // One typed line; a line too long to be an answer is dropped with a word and the question
  // asked again.
  bool Ask(const char* prompt, std::string& line, std::string& error) {
    for (;;) {
      std::fputs(prompt, stdout);
      std::fflush(stdout);
      std::string why;
      switch (input_.Next(line, why)) {
        case LineReader::Result::kLine:
          return true;
        case LineReader::Result::kTooLong:
          PrintLine(stdout, "  that answer is longer than " + std::to_string(input_.maxLine()) +
                                " bytes; please try again.");
          continue;
        case LineReader::Result::kEnd:
          error = "no answer: standard input was closed";
          return false;
        case LineReader::Result::kError:
          error = "no answer: standard input " + why;
          return false;
      }
    }
  }

  LineReader& input_;
};

std::string PointText(PortPoint p) {
  std::string text = std::to_string(p.x);
  text += ',';
  text += std::to_string(p.y);
  return text;
}

std::string NoClassWindow() {
  std::string text = "no game window (a window of class ";
  text += layout::kCanvasClass;
  text += ") is open, and ";
  return text;
}

// Parses "X,Y" (whole numbers, either may be negative); false on anything else.
bool ParsePoint(const std::string& text, PortPoint& point) {
  const auto comma = text.find(',');
  if (comma == std::string::npos) return false;
  long values[2] = {0, 0};
  const std::string parts[2] = {text.substr(0, comma), text.substr(comma + 1)};
  for (int i = 0; i < 2; ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part.size() > 7 ||
        part.find_first_not_of("-0123456789") != std::string::npos ||
        part.find('-', 1) != std::string::npos || part == "-") {
      return false;
    }
    values[i] = std::strtol(part.c_str(), nullptr, 10);
  }
  point = PortPoint{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1])};
  return true;
}

// The answers file, read whole before anything is played. False with `error` on a file that
// cannot be an answers file.
bool ReadAnswersFile(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  std::string text, why;
  const FileReadStatus status = ReadTextFile(path, kAnswersFileLimit, text, why);
  if (status != FileReadStatus::kOk) {
    // "... is a directory", but "...: line 3: holds a NUL byte, ..."
    error = "the answers file " + path + (status == FileReadStatus::kNotText ? ": " : " ") + why;
    return false;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

// Removes the question pictures on the way out, whichever return it is.
struct PicturesRemovedAtExit {
  ~PicturesRemovedAtExit() { RemovePictures(); }
};

}  // namespace

int main(int argc, char** argv) {
  RemovePicturesOnSignals();
  const PicturesRemovedAtExit removePictures;
  std::string display, out, answersFile;
  std::optional<PortPoint> betOneAt;
  long timeout = 600;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (const auto option = quillon::cli::ClassifyStandardOption(arg);
        option != quillon::cli::StandardOption::kNone) {
      return quillon::cli::AnswerStandardOption(option, kProgram, kUsage);
#ifndef _WIN32
    } else if (arg == "--display" && hasValue) {
      display = argv[++i];
#endif
    } else if (arg == "--out" && hasValue) {
      out = argv[++i];
    } else if (arg == "--answers" && hasValue) {
      answersFile = argv[++i];
    } else if (arg == "--bet-one-at" && hasValue) {
      PortPoint point;
      if (!ParsePoint(argv[++i], point)) {
        return quillon::cli::UsageError(
            kProgram, "--bet-one-at wants a screen point X,Y, e.g. 120,700, not '" +
                          Clipped(argv[i]) + "'");
      }
      betOneAt = point;
    } else if (arg == "--timeout" && hasValue) {
      char* end = nullptr;
      errno = 0;
      timeout = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || errno != 0 || timeout < 1 || timeout > 86400) {
        return quillon::cli::UsageError(
            kProgram, "--timeout wants seconds from 1 to 86400, not '" + Clipped(argv[i]) + "'");
      }
    } else if ((!kOnWindows && arg == "--display") || arg == "--out" || arg == "--answers" ||
               arg == "--bet-one-at" || arg == "--timeout") {
      return quillon::cli::UsageError(kProgram, arg + " needs a value");
    } else {
      return quillon::cli::UsageError(kProgram, "unknown option '" + Clipped(arg) + "'");
    }
  }
  if (out.empty()) out = DefaultReferenceFolder();
  if (out.empty()) {
    PrintMessage(stderr, kProgram,
                 "neither XDG_DATA_HOME nor HOME is set: name the folder with --out");
    return 2;
  }
  // Refused before anything is played: the folder may hold the person's own files.
  std::string error;
  if (!CheckReferenceTarget(out, error)) {
    PrintMessage(stderr, kProgram, error);
    return 2;
  }

  LineReader input(0);  // the person's answers and the Enter over BET ONE
  std::unique_ptr<AnswerSource> answers;
  if (!answersFile.empty()) {
    std::vector<std::string> lines;
    if (!ReadAnswersFile(answersFile, lines, error)) {
      PrintMessage(stderr, kProgram, error);
      return 2;
    }
    answers = std::make_unique<ScriptedAnswers>(std::move(lines));
  } else {
    answers = std::make_unique<TerminalAnswers>(input);
  }

#ifdef _WIN32
  PrepareConsole();
  std::unique_ptr<DesktopPort> desktop = CreateWin32DesktopPort(error);
#else
  std::unique_ptr<DesktopPort> desktop = X11Desktop::Create(display, error);
#endif
  if (!desktop) {
    PrintMessage(stderr, kProgram, error);
    return 1;
  }

  if (betOneAt) {
    std::int32_t width = 0, height = 0;
    desktop->ScreenSize(width, height);
    if (betOneAt->x < 0 || betOneAt->y < 0 || betOneAt->x >= width || betOneAt->y >= height) {
      std::string size = std::to_string(width);
      size += 'x';
      size += std::to_string(height);
      PrintMessage(stderr, kProgram,
                   std::string("--bet-one-at ") + PointText(*betOneAt) + " is off the screen (" +
                       size + ")");
      return 2;
    }
  }

  std::fputs(
      "quillon-calibrate: learning your game's pictures from its screen.\n"
      "It plays at a bet of 1: each hand it deals costs you 1 token (and pays what it wins).\n",
      stdout);
  PrintLine(stdout, "Keep the mouse still until it is done; the set goes to " + out);

  CalibrationOptions options;
  options.timeLimitMs = static_cast<std::uint32_t>(timeout) * 1000u;
  Calibrator calibrator(
      *desktop, *answers, [](const std::string& line) { PrintLine(stdout, line); }, options);
  if (betOneAt) calibrator.SetBetOneAt(*betOneAt);
  DesktopPort& port = *desktop;
  calibrator.SetAskForBetOne([&input, &port](PortPoint& at, std::string& why) {
    std::fputs(
        "\nNo window of the game's applet class is open: is the game in a web page?\n"
        "Point the mouse at the game's BET ONE button (anywhere on it), then press Enter\n"
        "here without moving the mouse: ",
        stdout);
    std::fflush(stdout);
    std::string line, read;
    const char* const hint =
        ": open the game on its betting screen, or name a point on its BET ONE button with "
        "--bet-one-at X,Y";
    switch (input.Next(line, read)) {
      case LineReader::Result::kLine:
      case LineReader::Result::kTooLong:
        break;
      case LineReader::Result::kEnd:
        why = NoClassWindow() + "standard input closed before Enter was pressed" + hint;
        return false;
      case LineReader::Result::kError:
        why = NoClassWindow() + "standard input " + read + hint;
        return false;
    }
    if (!port.CursorPos(at)) {
      why = "the pointer's position cannot be read";
      return false;
    }
    PrintLine(stdout, std::string("the pointer is at ") + PointText(at));
    return true;
  });
  ReferenceSet set;
  const bool built = calibrator.Run(set, error);
  RemovePictures();
  if (!built) {
    PrintMessage(stderr, kProgram, error);
    std::fputs("Nothing was written.\n", stderr);
    return 1;
  }
  std::string note;
  if (const WriteOutcome written = WriteReferenceFolder(set, out, error, note);
      written != WriteOutcome::kWritten) {
    PrintMessage(stderr, kProgram, error);
    std::fputs("Nothing was written.\n", stderr);
    return written == WriteOutcome::kRefused ? 2 : 1;  // refused: as the check at the start
  }
  if (!note.empty()) PrintMessage(stderr, kProgram, note);
  PrintLine(stdout, "wrote the nine reference pictures to " + out);
  for (const std::string& line : calibrator.readBack()) PrintLine(stdout, line);
  return 0;
}
