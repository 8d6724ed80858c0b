#include "calibrate/Calibrator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "calibrate/SetFolder.h"
#include "core/OutsideFile.h"
#include "core/TerminalText.h"

#include "monitor/CanvasLayout.h"
#include "monitor/GameMonitor.h"

namespace quillon::calibrate {

namespace {

constexpr int kBlack = 0;
constexpr int kRed = 1;
constexpr int kTokenCells = 11;  // the token field holds eleven 10-pixel cells

bool Same(const DibImage& a, const DibImage& b) {
  return !a.empty() && MatchWhole(a, b);
}

bool IsRed(const Card& card) {
  return card.suitIndex == 0 || card.suitIndex == 1;
}
bool IsJoker(const Card& card) {
  return card.rankIndex == kJokerRank;
}

std::string RankName(int rank, int band) {
  if (rank == kJokerRank) return "the joker";
  std::string name(1, kNotationRanks[rank]);
  if (name == "T") name = "10";
  return name + (band == kRed ? " (red)" : " (black)");
}

std::string SuitName(int suit) {
  static const char* const kNames[] = {"diamonds", "hearts", "spades", "clubs", "the joker mark"};
  return kNames[suit];
}

std::string FormatHand(const std::array<Card, 5>& cards) {
  std::string text;
  for (const Card& card : cards) {
    if (!text.empty()) text += ' ';
    text += FormatCard(card);
  }
  return text;
}

// The 10-pixel cell k of the token field counted from the right (k = 0 is the rightmost).
PortRect TokenCell(int k) {
  const PortRect& f = layout::kTokenField;
  return {f.width() - 10 * (k + 1), 0, f.width() - 10 * k, f.height()};
}

bool Cut(const DibImage& from, const PortRect& part, DibImage& out) {
  PixelRows rows;
  return ToPixelRows(from, rows) && LoadFromPixels(out, rows, part);
}

bool HasWhite(const DibImage& image) {
  PixelRows rows;
  if (!ToPixelRows(image, rows)) return false;
  for (std::size_t i = 0; i + 2 < rows.bgr.size(); i += 3) {
    if (rows.bgr[i] == 255 && rows.bgr[i + 1] == 255 && rows.bgr[i + 2] == 255) return true;
  }
  return false;
}

// The token field's digit cells, right to left, up to the first cell without white.
std::vector<DibImage> DigitCells(const DibImage& field) {
  std::vector<DibImage> cells;
  for (int k = 0; k < kTokenCells; ++k) {
    DibImage cell;
    if (!Cut(field, TokenCell(k), cell) || !HasWhite(cell)) break;
    cells.push_back(std::move(cell));
  }
  return cells;
}

void Paste(PixelRows& strip, const DibImage& part, int x, int y) {
  PixelRows rows;
  if (!ToPixelRows(part, rows)) return;
  for (int j = 0; j < rows.height; ++j) {
    std::memcpy(&strip.bgr[(static_cast<std::size_t>(y + j) * strip.width + x) * 3],
                &rows.bgr[static_cast<std::size_t>(j) * rows.width * 3],
                static_cast<std::size_t>(rows.width) * 3);
  }
}

PixelRows Blank(int width, int height) {
  return PixelRows{width, height,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 0)};
}

constexpr char kGameMoved[] =
    "the game moved in its window (was the page scrolled, or the window resized?); keep it "
    "still and run this again";

std::string PointText(PortPoint p) {
  std::string text = std::to_string(p.x);
  text += ',';
  text += std::to_string(p.y);
  return text;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Answers

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool ParseCards(const std::vector<std::string>& words, std::array<Card, 5>& out,
                std::string& error) {
  std::array<Card, 5> cards{};
  for (int i = 0; i < 5; ++i) {
    const auto card = ParseCard(words[i]);
    if (!card) {
      error = "\"" + Clipped(words[i]) +
              "\" is not a card (rank 2-9 T J Q K A and suit c d h s, or Jk)";
      return false;
    }
    for (int j = 0; j < i; ++j) {
      if (cards[j] == *card) {
        error = FormatCard(*card) + " appears twice";
        return false;
      }
    }
    cards[i] = *card;
  }
  out = cards;
  return true;
}

}  // namespace

bool ParseCardsLine(const std::string& line, std::array<Card, 5>& cards, std::string& error) {
  const std::vector<std::string> words = Words(line);
  if (words.size() != 5) {
    error = "wants the five cards, e.g. \"As Td 7c Jk 2h\", not \"" + Clipped(Trim(line)) + "\"";
    return false;
  }
  return ParseCards(words, cards, error);
}

bool ParseAnswerLine(const std::string& line, HandAnswer& answer, std::string& error) {
  const std::vector<std::string> words = Words(line);
  if (words.size() != 6) {
    error = "wants five cards and the token count, e.g. \"As Td 7c Jk 2h 999\", not \"" +
            Clipped(Trim(line)) + "\"";
    return false;
  }
  std::array<Card, 5> cards{};
  if (!ParseCards(words, cards, error)) return false;
  const std::string& count = words[5];
  if (count.empty() || count.size() > 11 ||
      count.find_first_not_of("0123456789") != std::string::npos) {
    error = "\"" + Clipped(count) + "\" is not a token count";
    return false;
  }
  answer.cards = cards;
  answer.tokens = std::stoll(count);
  return true;
}

bool ScriptedAnswers::Answer(const HandQuestion& question, HandAnswer& answer, std::string& error) {
  while (next_ < lines_.size() && Trim(lines_[next_]).empty()) ++next_;
  if (next_ >= lines_.size()) {
    error = "the answers ran out at hand " + std::to_string(question.hand) +
            ": add a line for it (its five cards and the token count)";
    return false;
  }
  const std::size_t lineNumber = ++next_;
  if (!ParseAnswerLine(lines_[lineNumber - 1], answer, error)) {
    error = "answers line " + std::to_string(lineNumber) + " (hand " +
            std::to_string(question.hand) + "): " + error;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Playing and watching

Calibrator::Calibrator(DesktopPort& port, AnswerSource& answers, Say say,
                       CalibrationOptions options)
    : port_(port), answers_(answers), say_(std::move(say)), options_(options) {}

bool Calibrator::Fail(std::string& error, const std::string& message) {
  error = message;
  return false;
}

bool Calibrator::CheckDeadline(std::string& error) {
  if (port_.TickCount() - start_ - answering_ > options_.timeLimitMs) {
    return Fail(error, "the time limit of " + std::to_string(options_.timeLimitMs / 1000) +
                           " seconds ran out before every picture was seen");
  }
  if (!port_.Exists(canvas_)) return Fail(error, "the game window disappeared");
  if (byPoint_ && !logo_.empty()) {
    // A game inside a page stays only as long as the page stays put.
    DibImage logo;
    const PortRect area{layout::kLogoAt.x, layout::kLogoAt.y, layout::kLogoAt.x + logo_.width(),
                        layout::kLogoAt.y + logo_.height()};
    if (!Grab(area, logo) || !Same(logo_, logo)) return Fail(error, kGameMoved);
  }
  return true;
}

bool Calibrator::FindCanvas(std::string& error) {
  for (const WindowId top : port_.TopLevelWindows()) {
    for (const WindowId window : port_.Descendants(top)) {
      std::string className;
      if (port_.ClassName(window, className) && className == layout::kCanvasClass) {
        canvas_ = window;
        return true;
      }
    }
  }
  return Fail(error, std::string("no game window (a window of class ") + layout::kCanvasClass +
                         ") is open: open the game on its betting screen first");
}

// ---------------------------------------------------------------------------------------
// Finding the game from a point on its BET ONE button

bool Calibrator::Settled(const PortRect& rect, DibImage& shown, std::string& error) {
  const std::uint32_t since = port_.TickCount();
  DibImage previous;
  for (;;) {
    if (!CheckDeadline(error)) return false;
    DibImage now;
    if (!Grab(rect, now)) return Fail(error, "the game's window cannot be captured");
    if (Same(previous, now)) {
      shown = std::move(now);
      return true;
    }
    previous = std::move(now);
    if (port_.TickCount() - since > options_.stuckLimitMs) {
      return Fail(error, "the window at the point given did not stop changing for " +
                             std::to_string(options_.stuckLimitMs / 1000) + " seconds");
    }
    port_.Sleep(options_.pollMs);
  }
}

bool Calibrator::Probe(PortPoint at, const PortRect& watch, DibImage& shown, bool& hit,
                       std::string& error) {
  hit = false;
  if (!CheckDeadline(error)) return false;
  GameWindow window(port_);
  window.SetWindow(canvas_);
  if (!window.ClickAt(at.x, at.y)) {
    return Fail(error, "could not click at " + PointText(at) + " in the game's window");
  }
  port_.Sleep(static_cast<std::uint32_t>(std::max(options_.commandDelayMs, 1)));
  const std::uint32_t since = port_.TickCount();
  for (;;) {
    DibImage now;
    if (!Grab(watch, now)) return Fail(error, "the game's window cannot be captured");
    if (!Same(shown, now)) {
      hit = true;
      return Settled(watch, shown, error);
    }
    if (port_.TickCount() - since > options_.reactMs) return true;
    port_.Sleep(options_.pollMs);
    if (!CheckDeadline(error)) return false;
  }
}

bool Calibrator::FindEdge(PortPoint at, bool alongX, std::int32_t lowest, std::int32_t cap,
                          const PortRect& watch, DibImage& shown, int& hits,
                          std::int32_t& edge, std::string& error) {
  std::int32_t& moving = alongX ? at.x : at.y;
  std::int32_t hitAt = moving;  // a click here is known to hit
  std::int32_t missAt = lowest - 1;
  // Steps that double from the last hit, then halving between a hit and a miss. A step never
  // goes further than `cap` past a hit, so no click lands beyond the canvas.
  for (std::int32_t step = 1; hitAt > lowest; step *= 2) {
    moving = std::max(hitAt - std::min(step, cap), lowest);
    bool hit = false;
    if (!Probe(at, watch, shown, hit, error)) return false;
    if (!hit) {
      missAt = moving;
      break;
    }
    ++hits;
    hitAt = moving;
  }
  while (hitAt - missAt > 1) {
    moving = missAt + (hitAt - missAt) / 2;
    bool hit = false;
    if (!Probe(at, watch, shown, hit, error)) return false;
    if (hit) {
      ++hits;
      hitAt = moving;
    } else {
      missAt = moving;
    }
  }
  edge = hitAt;
  return true;
}

bool Calibrator::FindByPoint(PortPoint screen, int& bet, std::string& error) {
  const std::string where = PointText(screen);
  std::int32_t screenWidth = 0, screenHeight = 0;
  port_.ScreenSize(screenWidth, screenHeight);
  if (screen.x < 0 || screen.y < 0 || screen.x >= screenWidth || screen.y >= screenHeight) {
    return Fail(error, "the point " + where + " is off the screen (" +
                           std::to_string(screenWidth) + "x" + std::to_string(screenHeight) +
                           ")");
  }
  // The topmost window whose client area holds the point.
  WindowId window = 0;
  PortRect client;
  PortPoint corner;
  for (const WindowId top : port_.TopLevelWindows()) {
    PortPoint c{0, 0};
    PortRect r;
    if (!port_.ClientRect(top, r) || !port_.ClientToScreen(top, c)) continue;
    if (screen.x >= c.x && screen.y >= c.y && screen.x < c.x + r.width() &&
        screen.y < c.y + r.height()) {
      window = top;
      client = r;
      corner = c;
      break;
    }
  }
  if (window == 0) {
    return Fail(error, "no window is at " + where + ": point at the game's BET ONE button");
  }
  const std::string named = "the window at " + where + " (\"" + Clipped(port_.Title(window)) + "\")";
  const PortRect& button = layout::kBetOneButton;
  const PortPoint at{screen.x - corner.x, screen.y - corner.y};
  // The canvas origins that put the point on BET ONE with the whole canvas in the window.
  const std::int32_t minX = std::max(0, at.x - (button.right - 1));
  const std::int32_t maxX = std::min(at.x - button.left, client.width() - layout::kCanvasWidth);
  const std::int32_t minY = std::max(0, at.y - (button.bottom - 1));
  const std::int32_t maxY =
      std::min(at.y - button.top, client.height() - layout::kCanvasHeight);
  if (minX > maxX || minY > maxY) {
    return Fail(error, named + " cannot show the game with its BET ONE button there: the game (" +
                           std::to_string(layout::kCanvasWidth) + "x" +
                           std::to_string(layout::kCanvasHeight) +
                           ") would not lie whole inside the window");
  }
  canvas_ = window;
  origin_ = PortPoint{0, 0};
  byPoint_ = true;
  // Every click is watched over every place the canvas can be.
  const PortRect watch{minX, minY, maxX + layout::kCanvasWidth, maxY + layout::kCanvasHeight};
  say_("looking for the game at " + where + ": clicking around that point to find BET ONE's edges");
  DibImage before, shown;
  if (!Settled(watch, before, error)) return false;
  CopyImage(before, shown);
  bool hit = false;
  if (!Probe(at, watch, shown, hit, error)) return false;
  if (!hit) {
    return Fail(error, "the game did not react to a click at " + where +
                           ": point at the BET ONE button of a game on its betting screen");
  }
  int hits = 1;
  std::int32_t left = 0, top = 0;
  // Above BET ONE and left of it, within the caps, there is still canvas.
  if (!FindEdge(at, true, minX + button.left, button.left - 1, watch, shown, hits, left, error) ||
      !FindEdge(PortPoint{left, at.y}, false, minY + button.top, 16, watch, shown, hits, top,
                error)) {
    return false;
  }
  const PortPoint origin{left - button.left, top - button.top};
  const std::string notBetOne = "the button at " + where +
                                " does not answer clicks as BET ONE does (a " +
                                std::to_string(button.width()) + "x" +
                                std::to_string(button.height()) +
                                " button at the game's bottom left): point at BET ONE itself";
  if (origin.x > maxX || origin.y > maxY) return Fail(error, notBetOne);
  // BET ONE's far corner hits; just right of it and just below it nothing does: the button
  // found has BET ONE's size.
  const struct {
    PortPoint at;
    bool hits;
  } checks[] = {
      {{left + button.width() - 1, top + button.height() - 1}, true},
      {{left + button.width(), top}, false},
      {{left, top + button.height()}, false},
  };
  for (const auto& check : checks) {
    if (!Probe(check.at, watch, shown, hit, error)) return false;
    hits += hit ? 1 : 0;
    if (hit != check.hits) return Fail(error, notBetOne);
  }
  // The bet field as it was before the first click.
  PixelRows rows;
  const PortRect field{origin.x + layout::kBetField.left - watch.left,
                       origin.y + layout::kBetField.top - watch.top,
                       origin.x + layout::kBetField.right - watch.left,
                       origin.y + layout::kBetField.bottom - watch.top};
  if (!ToPixelRows(before, rows) || !LoadFromPixels(betBefore_, rows, field)) {
    return Fail(error, "out of memory while cutting the bet field");
  }
  origin_ = origin;
  bet = (hits - 1) % 5 + 1;
  say_("found the game in " + named + " at canvas origin " + PointText(origin_) + " after " +
       std::to_string(hits) + " clicks on BET ONE; playing at a bet of 1 to learn its pictures");
  return true;
}

bool Calibrator::Grab(const PortRect& rect, DibImage& image) {
  GameWindow window(port_);
  window.SetWindow(canvas_);
  window.SetOffset(origin_.x, origin_.y);
  return window.Capture(&rect, image);
}

bool Calibrator::Click(std::int32_t code, std::int32_t arg, std::string& error) {
  if (!CheckDeadline(error)) return false;
  // The monitor's own command code clicks a random point of the button, as in play.
  CGameMonitor clicker(port_);
  clicker.SetCommandDelayMs(options_.commandDelayMs);
  clicker.gameWindow().SetWindow(canvas_);
  clicker.gameWindow().SetOffset(origin_.x, origin_.y);
  // In a page, a click goes only where the logo still is.
  ReferenceImage guard;
  if (byPoint_ && !logo_.empty() && CopyImage(logo_, guard.image)) {
    guard.x = layout::kLogoAt.x;
    guard.y = layout::kLogoAt.y;
    clicker.gameWindow().SetClickGuard(&guard);
  }
  clicker.QueueCommand(code, arg);
  clicker.ExecuteCommands();
  if (clicker.gameWindow().TakeGuardFailure()) return Fail(error, kGameMoved);
  return true;
}

bool Calibrator::WaitFor(const PortRect& rect, const std::function<bool(const DibImage&)>& accept,
                         DibImage& shown, const std::string& waitingFor, std::string& error) {
  std::uint32_t since = port_.TickCount();
  DibImage previous;
  for (;;) {
    if (!CheckDeadline(error)) return false;
    if (port_.FindTopLevel(layout::kDialogClass, layout::kLeaveGameTitle) != 0) {
      say_("the game asks \"Leave Game?\": answering that we stay");
      if (!Click(AnswerLeaveGame, 0, error)) return false;
      since = port_.TickCount();
      continue;
    }
    DibImage now;
    if (Grab(rect, now)) {
      // Taken only once two captures in a row agree, so a screen being redrawn is not cut.
      if (Same(previous, now) && accept(now)) {
        shown = std::move(now);
        return true;
      }
      previous = std::move(now);
    }
    if (port_.TickCount() - since > options_.stuckLimitMs) {
      return Fail(error, "the game did not show " + waitingFor + " within " +
                             std::to_string(options_.stuckLimitMs / 1000) + " seconds");
    }
    port_.Sleep(options_.pollMs);
  }
}

bool Calibrator::LearnBets(int bet, std::string& error) {
  auto any = [](const DibImage&) { return true; };
  DibImage before;
  const ReferenceSpec& logo = kReferenceSpecs[kRefLogo];
  const PortRect logoArea{layout::kLogoAt.x, layout::kLogoAt.y, layout::kLogoAt.x + logo.width,
                          layout::kLogoAt.y + logo.height};
  if (!WaitFor(logoArea, any, logo_, "a settled logo", error) ||
      !WaitFor(layout::kBetOneButton, any, betOne_, "a settled BET ONE button", error) ||
      !WaitFor(layout::kBetField, any, before, "a settled bet field", error)) {
    return false;
  }
  DibImage previous;
  CopyImage(before, previous);
  if (bet > 0) {
    // The clicks that found the game raised the bet: the field as it was before them is the
    // one without a bet, and what it shows now is that bet.
    CopyImage(before, bets_[bet - 1]);
    CopyImage(betBefore_, before);
    if (!WaitFor(layout::kDealDrawButton, any, deal_, "the DEAL button", error)) return false;
  }
  // BET ONE until every bet from 1 to 5 was seen, one came round again as it was first seen,
  // and the bet stands at 1.
  bool cameRound = false;
  auto seenAll = [&] {
    return std::none_of(std::begin(bets_), std::end(bets_),
                        [](const DibImage& b) { return b.empty(); });
  };
  while (!(seenAll() && cameRound && bet == 1)) {
    if (!Click(ClickBetOne, 0, error)) return false;
    const int next = bet % 5 + 1;
    const std::string what =
        bet == 0 ? "a new bet after BET ONE (is the game on its betting screen?)"
                 : "a new bet after BET ONE at bet " + std::to_string(bet);
    DibImage shown;
    if (!WaitFor(
            layout::kBetField, [&](const DibImage& d) { return !Same(previous, d); }, shown,
            what, error)) {
      return false;
    }
    if (bets_[next - 1].empty()) {
      CopyImage(shown, bets_[next - 1]);
    } else if (!Same(bets_[next - 1], shown)) {
      return Fail(error, "after bet " + std::to_string(bet) +
                             ", BET ONE did not bring the bet back to " + std::to_string(next));
    } else {
      cameRound = true;
    }
    CopyImage(shown, previous);
    if (bet == 0 && !WaitFor(layout::kDealDrawButton, any, deal_, "the DEAL button", error)) {
      return false;
    }
    bet = next;
  }
  for (int a = 0; a < 5; ++a) {
    if (Same(bets_[a], before)) {
      return Fail(error,
                  "the game already showed a bet when calibration began; reload the "
                  "game so that it opens with no bet, then run this again");
    }
    for (int b = 0; b < a; ++b) {
      if (Same(bets_[a], bets_[b])) {
        return Fail(error, "bets " + std::to_string(b + 1) + " and " + std::to_string(a + 1) +
                               " look the same in the bet field");
      }
    }
  }
  say_("learnt the logo, BET ONE, DEAL and the bet digits 1 to 5; the bet is back at 1");
  return true;
}

std::optional<Card> Calibrator::KnownCard(const DibImage& rank, const DibImage& suit) const {
  int suitIndex = -1;
  for (int s = 0; s < 5; ++s) {
    if (Same(suits_[s].image, suit)) suitIndex = s;
  }
  if (suitIndex < 0) return std::nullopt;
  const int band = suitIndex <= 1 ? kRed : kBlack;
  for (int r = 0; r < 14; ++r) {
    const int b = r == kJokerRank ? kBlack : band;
    if (Same(ranks_[r][b].image, rank)) {
      if ((r == kJokerRank) != (suitIndex == kJokerSuit)) return std::nullopt;
      return Card{r, suitIndex};
    }
  }
  return std::nullopt;
}

bool Calibrator::LearnCards(int hand, const std::array<DibImage, 5>& ranks,
                            const std::array<DibImage, 5>& suits, const std::array<Card, 5>& cards,
                            std::string& error) {
  const std::string here = "hand " + std::to_string(hand) + ", card ";
  for (int p = 0; p < 5; ++p) {
    const Card& card = cards[p];
    const std::string named = here + std::to_string(p + 1) + " named " + FormatCard(card);
    const int rank = card.rankIndex;
    const int band = IsJoker(card) ? kBlack : IsRed(card) ? kRed : kBlack;
    // One picture, one name.
    for (int r = 0; r < 14; ++r) {
      for (int b = 0; b < 2; ++b) {
        const Learnt& l = ranks_[r][b];
        const bool sameName = r == rank && (b == band || IsJoker(card));
        if (!sameName && Same(l.image, ranks[p])) {
          return Fail(error, named + ": its rank mark is the one named " + RankName(r, b) +
                                 " in hand " + std::to_string(l.hand));
        }
      }
    }
    const Learnt& rankSeen = ranks_[rank][band];
    if (!rankSeen.image.empty() && !Same(rankSeen.image, ranks[p])) {
      return Fail(error, named + ": its rank mark differs from the " + RankName(rank, band) +
                             " named in hand " + std::to_string(rankSeen.hand));
    }
    for (int s = 0; s < 5; ++s) {
      if (s != card.suitIndex && Same(suits_[s].image, suits[p])) {
        return Fail(error, named + ": its suit mark is the one named " + SuitName(s) + " in hand " +
                               std::to_string(suits_[s].hand));
      }
    }
    const Learnt& suitSeen = suits_[card.suitIndex];
    if (!suitSeen.image.empty() && !Same(suitSeen.image, suits[p])) {
      return Fail(error, named + ": its suit mark differs from the " + SuitName(card.suitIndex) +
                             " named in hand " + std::to_string(suitSeen.hand));
    }
    for (int b : {kBlack, kRed}) {
      if (b != band && !IsJoker(card)) continue;
      Learnt& slot = ranks_[rank][b];
      if (slot.image.empty()) {
        CopyImage(ranks[p], slot.image);
        slot.hand = hand;
      }
    }
    if (suits_[card.suitIndex].image.empty()) {
      CopyImage(suits[p], suits_[card.suitIndex].image);
      suits_[card.suitIndex].hand = hand;
    }
  }
  return true;
}

bool Calibrator::LearnDigits(int hand, const DibImage& field, std::int64_t tokens,
                             std::string& error) {
  const std::string digits = std::to_string(tokens);
  std::vector<DibImage> cells = DigitCells(field);
  const std::string here = "hand " + std::to_string(hand) + ": ";
  if (cells.size() != digits.size()) {
    return Fail(error, here + "the token field shows " + std::to_string(cells.size()) + " digit" +
                           (cells.size() == 1 ? "" : "s") + ", but the count given, " + digits +
                           ", has " + std::to_string(digits.size()));
  }
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const int d = digits[digits.size() - 1 - k] - '0';
    for (int other = 0; other < 10; ++other) {
      if (other != d && Same(digits_[other].image, cells[k])) {
        return Fail(error, here + "the token count " + digits + " puts a " + std::to_string(d) +
                               " where the field shows the " + std::to_string(other) +
                               " named in hand " + std::to_string(digits_[other].hand));
      }
    }
    Learnt& slot = digits_[d];
    if (!slot.image.empty() && !Same(slot.image, cells[k])) {
      return Fail(error, here + "the token count " + digits + " puts a " + std::to_string(d) +
                             " where the field shows another picture than the " +
                             std::to_string(d) + " of hand " + std::to_string(slot.hand));
    }
    if (slot.image.empty()) {
      CopyImage(cells[k], slot.image);
      slot.hand = hand;
    }
  }
  return true;
}

bool Calibrator::Complete() const {
  return StillToSee().empty();
}

std::string Calibrator::StillToSee() const {
  std::string parts;
  auto add = [&parts](const std::string& part) {
    if (!part.empty()) parts += (parts.empty() ? "" : "; ") + part;
  };
  std::string ranks;
  for (int band : {kRed, kBlack}) {
    std::string missing;
    for (int r = 0; r < 13; ++r) {
      if (ranks_[r][band].image.empty()) {
        missing += ' ';
        missing += RankName(r, band).substr(0, RankName(r, band).find(' '));
      }
    }
    if (!missing.empty())
      ranks += (ranks.empty() ? "ranks" : ",") + missing + (band == kRed ? " (red)" : " (black)");
  }
  if (ranks_[kJokerRank][kBlack].image.empty())
    ranks += (ranks.empty() ? "" : ", ") + std::string("the joker");
  add(ranks);
  std::string suits;
  for (int s = 0; s < 4; ++s) {
    if (suits_[s].image.empty()) suits += (suits.empty() ? "suits " : " ") + SuitName(s);
  }
  add(suits);
  std::string digits;
  for (int d = 0; d < 10; ++d) {
    if (digits_[d].image.empty()) digits += (digits.empty() ? "digits " : " ") + std::to_string(d);
  }
  add(digits);
  if (held_.empty()) add("the HELD marker");
  if (draw_.empty()) add("the DRAW button");
  return parts;
}

bool Calibrator::Assemble(ReferenceSet& set, std::string& error) const {
  PixelRows tokens = Blank(100, 13);
  for (int d = 0; d < 10; ++d) Paste(tokens, digits_[d].image, 10 * d, 0);
  PixelRows bets = Blank(30, 9);
  for (int b = 0; b < 5; ++b) Paste(bets, bets_[b], 6 * b, 0);
  PixelRows suits = Blank(75, 10);
  for (int s = 0; s < 5; ++s) Paste(suits, suits_[s].image, 15 * s, 0);
  // Black glyphs in the upper band, red in the lower; the joker's one mark in both.
  PixelRows ranks = Blank(140, 40);
  for (int r = 0; r < 14; ++r) {
    const int redBand = r == kJokerRank ? kBlack : kRed;
    Paste(ranks, ranks_[r][kBlack].image, 10 * r, 0);
    Paste(ranks, ranks_[r][redBand].image, 10 * r, 20);
  }
  const bool ok =
      CopyImage(logo_, set.images[kRefLogo]) && CopyImage(betOne_, set.images[kRefBetOne]) &&
      CopyImage(deal_, set.images[kRefDeal]) && CopyImage(draw_, set.images[kRefDraw]) &&
      CopyImage(held_, set.images[kRefHeld]) &&
      LoadFromPixels(set.images[kRefTokenDigits], tokens) &&
      LoadFromPixels(set.images[kRefBetDigits], bets) &&
      LoadFromPixels(set.images[kRefSuits], suits) && LoadFromPixels(set.images[kRefRanks], ranks);
  for (int i = 0; i < kReferenceCount; ++i) {
    set.origins[i] = "calibrated";
    if (ok && (set.images[i].width() != kReferenceSpecs[i].width ||
               set.images[i].height() != kReferenceSpecs[i].height)) {
      error = std::string("the ") + kReferenceSpecs[i].what + " came out at the wrong size";
      return false;
    }
  }
  if (!ok) error = "out of memory while assembling the reference set";
  return ok;
}

// ---------------------------------------------------------------------------------------
// One hand

bool Calibrator::PlayHand(int hand, bool& complete, std::string& error) {
  auto any = [](const DibImage&) { return true; };
  if (!Click(ClickDeal, 0, error)) return false;
  DibImage button;
  const bool firstDraw = draw_.empty();
  if (!WaitFor(
          layout::kDealDrawButton,
          [&](const DibImage& d) { return firstDraw ? !Same(deal_, d) : Same(draw_, d); }, button,
          "the DRAW button after DEAL", error)) {
    return false;
  }
  if (firstDraw) draw_ = std::move(button);

  DibImage band, field;
  if (!WaitFor(layout::kCardBand, any, band, "the dealt cards", error) ||
      !WaitFor(layout::kTokenField, any, field, "the token field", error)) {
    return false;
  }
  HandQuestion question;
  question.hand = hand;
  std::array<DibImage, 5> ranks, suits;
  std::array<Card, 5> known{};
  for (int p = 0; p < 5; ++p) {
    const std::int32_t x = layout::kCardX[p];
    // Areas of the canvas in the coordinates of the captured card band.
    auto local = [](PortRect r) {
      constexpr PortRect b = layout::kCardBand;
      return PortRect{r.left - b.left, r.top - b.top, r.right - b.left, r.bottom - b.top};
    };
    if (!Cut(band, local(layout::RankArea(x)), ranks[p]) ||
        !Cut(band, local(layout::SuitArea(x)), suits[p])) {
      return Fail(error, "out of memory while cutting the cards");
    }
    const auto card = KnownCard(ranks[p], suits[p]);
    question.newCard[p] = !card.has_value();
    question.cardsNeeded = question.cardsNeeded || !card;
    if (card) known[p] = *card;
  }
  std::vector<DibImage> cells = DigitCells(field);
  question.tokensNeeded = cells.empty();
  std::int64_t readTokens = 0;
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
    int digit = -1;
    for (int d = 0; d < 10; ++d) {
      if (Same(digits_[d].image, *it)) digit = d;
    }
    if (digit < 0) question.tokensNeeded = true;
    readTokens = readTokens * 10 + (digit < 0 ? 0 : digit);
  }
  ToPixelRows(band, question.cardBand);
  ToPixelRows(field, question.tokenField);

  // The HELD marker: hold the first card, then release it.
  if (held_.empty()) {
    const PortRect area = layout::HeldArea(layout::kCardX[0]);
    DibImage unheld;
    if (!WaitFor(area, any, unheld, "the first card", error) || !Click(ClickCard, 0, error) ||
        !WaitFor(
            area, [&](const DibImage& d) { return !Same(unheld, d); }, held_,
            "the HELD marker after a click on the first card", error) ||
        !Click(ClickCard, 0, error)) {
      return false;
    }
    DibImage released;
    if (!WaitFor(
            area, [&](const DibImage& d) { return Same(unheld, d); }, released,
            "the first card released after a second click", error)) {
      return false;
    }
    say_("learnt DRAW and the HELD marker");
  }

  HandAnswer answer;
  // The person's time to answer does not count against the time limit.
  const std::uint32_t asked = port_.TickCount();
  const bool answered = answers_.Answer(question, answer, error);
  answering_ += port_.TickCount() - asked;
  if (!answered) return false;
  std::array<Card, 5> cards = known;
  if (answer.cards) {
    if (!LearnCards(hand, ranks, suits, *answer.cards, error)) return false;
    cards = *answer.cards;
  } else if (question.cardsNeeded) {
    return Fail(error, "hand " + std::to_string(hand) + ": the cards were not given");
  }
  std::int64_t tokens = readTokens;
  if (answer.tokens) {
    if (!LearnDigits(hand, field, *answer.tokens, error)) return false;
    tokens = *answer.tokens;
  } else if (question.tokensNeeded) {
    return Fail(error, "hand " + std::to_string(hand) + ": the token count was not given");
  }
  const std::string left = StillToSee();
  say_("hand " + std::to_string(hand) + ": " + FormatHand(cards) + ", " + std::to_string(tokens) +
       " tokens" + (question.cardsNeeded || question.tokensNeeded ? "" : " (nothing new)") +
       (left.empty() ? "; everything seen" : "; still to see: " + left));

  complete = left.empty();
  if (complete) return ReadBack(cards, tokens, error);

  // Draw with nothing held, and wait for the betting screen with the bet kept.
  DibImage dealAgain;
  return Click(ClickDraw, 0, error) &&
         WaitFor(
             layout::kDealDrawButton, [&](const DibImage& d) { return Same(deal_, d); }, dealAgain,
             "the DEAL button after DRAW", error);
}

bool Calibrator::ReadBack(const std::array<Card, 5>& cards, std::int64_t tokens,
                          std::string& error) {
  ReferenceSet set;
  if (!Assemble(set, error)) return false;
  CGameMonitor monitor(port_, set);
  if (byPoint_) {
    const GameLocation found = monitor.FindGame() ? monitor.location() : GameLocation{};
    if (found.how != GameLocation::kByPicture || found.window != canvas_ ||
        !(found.origin == origin_)) {
      return Fail(error, "check failed: the new logo does not find the game at canvas origin " +
                             PointText(origin_) + " of its window");
    }
  } else if (!monitor.FindGameWindow() || monitor.gameWindow().window() != canvas_) {
    return Fail(error, "check failed: the new logo does not find the game window");
  }
  const std::int32_t state = monitor.ClassifyScreen();
  std::int32_t bet = -1;
  monitor.ReadBet(bet);
  GameSnapshot snapshot;
  monitor.CopySnapshot(snapshot);
  std::array<Card, 5> read{};
  std::string readText;
  bool cardsOk = true;
  for (int p = 0; p < 5; ++p) {
    const CardSlot& slot = snapshot.slots[p];
    read[p] = Card{slot.rankIndex, slot.suitIndex};
    readText += (p ? " " : "") + (slot.present ? FormatCard(read[p]) : std::string("--"));
    cardsOk = cardsOk && slot.present && slot.notHeld && read[p] == cards[p];
  }
  std::vector<std::string> lines;
  const std::string dealt =
      "read back with the new set: HandDealt=" + std::to_string(state == HandDealt) + ", tokens " +
      std::to_string(monitor.tokens()) + ", bet " + std::to_string(bet) + ", cards " + readText;
  lines.push_back(dealt);
  if (state != HandDealt || monitor.tokens() != tokens || bet != 1 || !cardsOk) {
    return Fail(error, "check failed: " + dealt + "; expected tokens " + std::to_string(tokens) +
                           ", bet 1, cards " + FormatHand(cards));
  }
  DibImage dealAgain;
  if (!Click(ClickDraw, 0, error) ||
      !WaitFor(
          layout::kDealDrawButton, [&](const DibImage& d) { return Same(deal_, d); }, dealAgain,
          "the DEAL button after DRAW", error)) {
    return false;
  }
  const std::int32_t after = monitor.ClassifyScreen();
  const std::string drawn = "after the draw: ReadyToDeal=" + std::to_string(after == ReadyToDeal) +
                            ", bet " + std::to_string(monitor.bet());
  lines.push_back(drawn);
  if (after != ReadyToDeal || monitor.bet() != 1) return Fail(error, "check failed: " + drawn);
  readBack_ = std::move(lines);
  return true;
}

bool Calibrator::Run(ReferenceSet& out, std::string& error) {
  start_ = port_.TickCount();
  answering_ = 0;
  int bet = 0;
  if (betOneAt_) {
    if (!FindByPoint(*betOneAt_, bet, error)) return false;
  } else if (FindCanvas(error)) {
    say_("found the game window; playing at a bet of 1 to learn its pictures");
  } else {
    if (!askForBetOne_) return false;
    PortPoint at;
    const std::uint32_t asked = port_.TickCount();
    const bool answered = askForBetOne_(at, error);
    answering_ += port_.TickCount() - asked;
    if (!answered || !FindByPoint(at, bet, error)) return false;
  }
  if (!LearnBets(bet, error)) return false;
  bool complete = false;
  for (int hand = 1; !complete; ++hand) {
    if (!PlayHand(hand, complete, error)) return false;
  }
  return Assemble(out, error);
}

// ---------------------------------------------------------------------------------------
// Writing

namespace {

namespace fs = std::filesystem;

constexpr char kMarkerText[] =
    "Quillon reference pictures, written by quillon-calibrate, which replaces this folder "
    "whole at the next calibration.\n";

// The entry the set goes to: "refs/" and "refs" are one folder, and "." is named by its own
// name, so that the check and the renames look at the same entry.
fs::path TargetPath(const std::string& folder) {
  fs::path path = fs::path(folder).lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  if (path.filename() == "." || path.filename() == "..") {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (!ec) path = absolute.lexically_normal();
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  }
  return path;
}

bool IsSetFile(const std::string& name) {
  if (name == kReferenceMarkerFile) return true;
  for (const ReferenceSpec& spec : kReferenceSpecs) {
    if (name == spec.file) return true;
  }
  return false;
}

std::vector<std::string> SetFileNames() {
  std::vector<std::string> names;
  for (const ReferenceSpec& spec : kReferenceSpecs) names.emplace_back(spec.file);
  names.emplace_back(kReferenceMarkerFile);
  return names;
}

// Why the folder is not a set of ours; empty when it is one.
std::string ForeignEntries(const fs::path& target) {
  std::vector<setfolder::Listed> entries;
  std::string unreadable;
  if (!setfolder::List(target, entries, unreadable)) {
    return "it cannot be listed (" + unreadable + ")";
  }
  std::vector<std::pair<std::string, std::string>> foreign;  // name, what it is
  for (const setfolder::Listed& e : entries) {
    const bool isFile = e.examined && e.entry.kind == setfolder::Kind::kFile;
    if (!e.examined) {
      foreign.emplace_back(e.name, "which cannot be examined (" + e.why + ")");
    } else if (!IsSetFile(e.name)) {
      foreign.emplace_back(e.name, isFile ? "" : e.entry.what);
    } else if (!isFile) {
      foreign.emplace_back(e.name, e.entry.what);
    } else if (e.name == kReferenceMarkerFile) {
      // A file of the person's that happens to have the marker's name is theirs.
      std::string text, why;
      if (ReadTextFile(target / e.name, sizeof kMarkerText, text, why) != FileReadStatus::kOk ||
          text != kMarkerText) {
        foreign.emplace_back(e.name, "which Quillon did not write");
      }
    }
  }
  if (foreign.empty()) return {};
  std::sort(foreign.begin(), foreign.end());
  const auto& [name, what] = foreign.front();
  std::string why = "it holds ";
  if (what.empty()) {
    why += "\"" + Clipped(name) + "\"";
  } else if (what.starts_with("which")) {
    why += "\"" + Clipped(name) + "\", " + what;
  } else {
    why += what + " \"" + Clipped(name) + "\"";
  }
  if (foreign.size() > 1) {
    why += " and " + std::to_string(foreign.size() - 1) +
           (foreign.size() == 2 ? " more entry" : " more entries");
  }
  return why + ", so it is not a reference set Quillon wrote";
}

// Empties a folder of the names a set holds and removes it; anything else in it stays, and
// so does the folder then. False with `why` when the folder is still there.
bool RemoveSetFolder(const fs::path& folder, std::string& why) {
  return setfolder::RemoveNamesAndFolder(folder, SetFileNames(), why);
}

}  // namespace

bool CheckReferenceTarget(const std::string& folder, std::string& error) {
  const fs::path target = TargetPath(folder);
  const auto refuse = [&](const std::string& why) {
    error = "will not write the set to " + folder + ": " + why +
            "; name a new or empty folder with --out";
    return false;
  };
  if (!target.has_filename()) return refuse("it is the root folder");
  setfolder::Entry entry;
  std::string why;
  switch (setfolder::Examine(target, entry, why)) {
    case setfolder::Look::kMissing:
      return true;
    case setfolder::Look::kError:
      return refuse("it cannot be examined (" + why + ")");
    case setfolder::Look::kFound:
      break;
  }
  if (entry.kind != setfolder::Kind::kFolder)
    return refuse("it is " + entry.what + ", not a folder");
  why = ForeignEntries(target);
  return why.empty() || refuse(why);
}

WriteOutcome WriteReferenceFolder(const ReferenceSet& set, const std::string& folder,
                                  std::string& error, std::string& note) {
  note.clear();
  if (!CheckReferenceTarget(folder, error)) return WriteOutcome::kRefused;
  std::error_code ec;
  const fs::path target = TargetPath(folder);
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::create_directories(parent, ec);
  if (ec) {
    error = parent.string() + ": cannot create the folder (" + ec.message() + ")";
    return WriteOutcome::kFailed;
  }
  const std::string name = target.filename().string();
  fs::path fresh;
  std::string why;
  if (!setfolder::MakeFreshFolder(parent, name, fresh, why)) {
    error = parent.string() + ": cannot write there (" + why + ")";
    return WriteOutcome::kFailed;
  }
  std::string ignored;
  for (int i = 0; i < kReferenceCount; ++i) {
    const std::string path = (fresh / kReferenceSpecs[i].file).string();
    if (!SaveBmp(set.images[i], path)) {
      RemoveSetFolder(fresh, ignored);
      error = path + ": cannot be written";
      return WriteOutcome::kFailed;
    }
  }
  if (!setfolder::CreateNewFile(fresh / kReferenceMarkerFile, kMarkerText, why)) {
    RemoveSetFolder(fresh, ignored);
    error = (fresh / kReferenceMarkerFile).string() + ": cannot be written (" + why + ")";
    return WriteOutcome::kFailed;
  }
  setfolder::MakeShared(fresh);
  // The play took minutes: what is there now may no longer be a set of ours.
  if (!CheckReferenceTarget(folder, error)) {
    RemoveSetFolder(fresh, ignored);
    return WriteOutcome::kRefused;
  }
  // An existing set is moved aside first and removed only once the new one is in place. The
  // aside name is as long as the new folder's, so that it fits wherever that one did.
  const fs::path old =
      parent / (name + ".old-" + fresh.filename().string().substr(name.size() + 5));
  setfolder::Entry entry;
  const bool hadOld = setfolder::Examine(target, entry, why) == setfolder::Look::kFound;
  if (hadOld) {
    fs::rename(target, old, ec);
    if (ec) {
      RemoveSetFolder(fresh, ignored);
      error = target.string() + ": cannot be replaced (" + ec.message() + ")";
      return WriteOutcome::kFailed;
    }
  }
  fs::rename(fresh, target, ec);
  if (ec) {
    error = target.string() + ": cannot be written (" + ec.message() + ")";
    std::error_code back;
    if (hadOld) fs::rename(old, target, back);
    if (hadOld && back) error += "; the earlier set is at " + old.string();
    RemoveSetFolder(fresh, ignored);
    return WriteOutcome::kFailed;
  }
  if (hadOld && !RemoveSetFolder(old, why)) {
    note = "the earlier set, moved aside to " + old.string() +
           ", was left there since it could not be removed whole (" + why + ")";
  }
  return WriteOutcome::kWritten;
}

}  // namespace quillon::calibrate
