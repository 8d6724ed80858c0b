// Builds a reference set from a live game: plays it at a bet of 1 through the monitor's own
// click code, cuts every reference at the canvas coordinates where the monitor compares it,
// and learns what each card mark and token digit is from the person's answers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/CardNotation.h"
#include "monitor/ReferenceSet.h"
#include "platform/DesktopPort.h"

namespace quillon::calibrate {

// What the calibrator wants to know about one dealt hand.
struct HandQuestion {
  int hand = 0;                   // 1 for the first hand dealt
  std::array<bool, 5> newCard{};  // positions whose rank or suit mark was not seen before
  bool cardsNeeded = false;       // some position is new
  bool tokensNeeded = false;      // the token field shows a digit not learnt yet
  PixelRows cardBand;             // the five cards' corners, as on screen
  PixelRows tokenField;           // the token field, as on screen
};

struct HandAnswer {
  std::optional<std::array<Card, 5>> cards;  // left to right
  std::optional<std::int64_t> tokens;
};

// Where answers come from: the person at the terminal, or a file.
class AnswerSource {
 public:
  virtual ~AnswerSource() = default;
  // Called for every hand dealt. A source may answer more than was asked. False, with
  // `error` set, stops the calibration.
  virtual bool Answer(const HandQuestion& question, HandAnswer& answer, std::string& error) = 0;
};

// One line of an answers file: "As Td 7c Jk 2h 999". False with `error` on anything else.
bool ParseAnswerLine(const std::string& line, HandAnswer& answer, std::string& error);
// Five distinct cards alone: "As Td 7c Jk 2h".
bool ParseCardsLine(const std::string& line, std::array<Card, 5>& cards, std::string& error);

// Reads answers from lines, one per hand dealt, in order; running out is an error.
class ScriptedAnswers : public AnswerSource {
 public:
  explicit ScriptedAnswers(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool Answer(const HandQuestion& question, HandAnswer& answer, std::string& error) override;

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

struct CalibrationOptions {
  // For the whole calibration, not counting the time the person takes to answer.
  std::uint32_t timeLimitMs = 10 * 60 * 1000;
  // How long the screen may stay unclassified (no expected change) before giving up.
  std::uint32_t stuckLimitMs = 5000;
  std::uint32_t pollMs = 50;
  std::int32_t commandDelayMs = 100;
  // How long a click made to find the game's place is given to change the screen; a click
  // that changes nothing in that time is taken as one beside the button.
  std::uint32_t reactMs = 1000;
};

class Calibrator {
 public:
  using Say = std::function<void(const std::string& line)>;
  // Asks the person to point at the game's BET ONE button; true with the pointer's screen
  // position, false with `error` when no answer came.
  using AskForBetOne = std::function<bool(PortPoint& screen, std::string& error)>;

  Calibrator(DesktopPort& port, AnswerSource& answers, Say say, CalibrationOptions options = {});

  // The game is where this screen point lies on its BET ONE button (a game drawn into a
  // page, with no window of the applet's class); its canvas's exact place is found from what
  // the game does on clicks around that point.
  void SetBetOneAt(PortPoint screen) { betOneAt_ = screen; }
  // Where no window of the applet's class is open (and no point was given), the person is
  // asked to point at BET ONE; without this the calibration stops there.
  void SetAskForBetOne(AskForBetOne ask) { askForBetOne_ = std::move(ask); }

  // Plays and learns until every reference is complete and reads the screen back correctly.
  // True with `out` holding all nine pictures; false with `error` saying what went wrong.
  bool Run(ReferenceSet& out, std::string& error);

  // What is still missing, e.g. "ranks 3 Q (red), the joker; digits 7"; empty when nothing.
  std::string StillToSee() const;
  // After a successful Run: what the new set read from the screen, to show the person.
  const std::vector<std::string>& readBack() const { return readBack_; }

 private:
  struct Learnt {
    DibImage image;
    int hand = 0;  // where it was named
  };
  bool Fail(std::string& error, const std::string& message);
  bool FindCanvas(std::string& error);
  // Finds the game's window and canvas origin from a point on its BET ONE button. `bet` gets
  // the bet shown afterwards (the clicks that hit BET ONE raised it).
  bool FindByPoint(PortPoint screen, int& bet, std::string& error);
  // Captures `rect` of the window (client coordinates) until two captures agree.
  bool Settled(const PortRect& rect, DibImage& shown, std::string& error);
  // One click at client point `at`; `hit` tells whether the game changed `watch` (then
  // `shown` is its new settled picture).
  bool Probe(PortPoint at, const PortRect& watch, DibImage& shown, bool& hit,
             std::string& error);
  // The lowest coordinate from `known` down to `lowest` where a click still hits, along x
  // (`alongX`) or y through `at`; steps never go further than `cap` beyond a known hit.
  bool FindEdge(PortPoint at, bool alongX, std::int32_t lowest, std::int32_t cap,
                const PortRect& watch, DibImage& shown, int& hits, std::int32_t& edge,
                std::string& error);
  bool Grab(const PortRect& rect, DibImage& image);
  bool Click(std::int32_t code, std::int32_t arg, std::string& error);
  // Waits until `rect` shows a settled picture that `accept` takes; false on a stuck screen,
  // the time limit or a vanished canvas.
  bool WaitFor(const PortRect& rect, const std::function<bool(const DibImage&)>& accept,
               DibImage& shown, const std::string& waitingFor, std::string& error);
  bool CheckDeadline(std::string& error);
  // `bet`: the bet the game shows now, 0 for none.
  bool LearnBets(int bet, std::string& error);
  bool PlayHand(int hand, bool& complete, std::string& error);
  bool LearnCards(int hand, const std::array<DibImage, 5>& ranks,
                  const std::array<DibImage, 5>& suits, const std::array<Card, 5>& cards,
                  std::string& error);
  bool LearnDigits(int hand, const DibImage& field, std::int64_t tokens, std::string& error);
  std::optional<Card> KnownCard(const DibImage& rank, const DibImage& suit) const;
  bool Complete() const;
  bool Assemble(ReferenceSet& set, std::string& error) const;
  bool ReadBack(const std::array<Card, 5>& cards, std::int64_t tokens, std::string& error);

  DesktopPort& port_;
  AnswerSource& answers_;
  Say say_;
  CalibrationOptions options_;
  WindowId canvas_ = 0;
  PortPoint origin_;          // the canvas's origin in canvas_'s client area
  bool byPoint_ = false;      // canvas_ is a top-level window that shows the game somewhere
  std::optional<PortPoint> betOneAt_;
  AskForBetOne askForBetOne_;
  DibImage betBefore_;        // the bet field before the first click, when found by a point
  std::uint32_t start_ = 0;
  std::uint32_t answering_ = 0;  // time spent waiting for answers

  DibImage logo_, betOne_, deal_, draw_, held_;
  DibImage bets_[5];
  // Rank cells by rank index 0..13 and band (0 black, 1 red); the joker fills both bands.
  Learnt ranks_[14][2];
  Learnt suits_[5];
  Learnt digits_[10];
  std::vector<std::string> readBack_;
};

// Every set written here holds this file beside its nine pictures, so that a later
// calibration knows the folder is one of its own to replace.
inline constexpr char kReferenceMarkerFile[] = ".quillon-references";

// Whether a new set may take the place of what is at `folder`: nothing, an empty folder, or a
// folder holding only regular files named as the nine pictures and the marker (a set written
// here, also one from before the marker). Anything else may hold the person's own files and
// is refused: false with `error` naming the path and why.
bool CheckReferenceTarget(const std::string& folder, std::string& error);

enum class WriteOutcome {
  kWritten,
  kRefused,  // the folder is not one that may be replaced (see CheckReferenceTarget)
  kFailed,   // the file system said no
};

// Writes the set's nine files and the marker into a new folder beside `folder`, then renames
// it into place; an existing set is replaced only once the new one is whole, and only while it
// still passes CheckReferenceTarget. Not kWritten: nothing was changed, `error` says why.
// kWritten with a `note`: the earlier set could not be removed whole and was left beside it.
WriteOutcome WriteReferenceFolder(const ReferenceSet& set, const std::string& folder,
                                  std::string& error, std::string& note);

}  // namespace quillon::calibrate
