// quillon-hold: the hold advice for hands written in card notation, one hand from the
// command line for a person, or a stream of hands on stdin for scripts and tests.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common/StandardOptions.h"
#include "core/CardNotation.h"
#include "core/HoldStrategy.h"
#include "core/HoldValues.h"
#include "core/PayTable.h"
#include "core/StrategyReturn.h"
#include "core/TerminalText.h"

namespace quillon {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitIoError = 1;
constexpr int kExitBadInput = 2;

constexpr char kUsage[] =
    "Usage: quillon-hold [OPTIONS] CARD CARD CARD CARD CARD\n"
    "   or: quillon-hold [OPTIONS] --batch < hands.txt\n"
    "   or: quillon-hold --ev [--paytable P] [--bet N] CARD CARD CARD CARD CARD\n"
    "   or: quillon-hold --return [OPTIONS] [--bankroll N [--hands H]]\n"
    "\n"
    "Tells which cards of a joker-wild draw poker hand to hold.\n"
    "\n"
    "A card is its rank (2-9, T, J, Q, K, A) then its suit (s, h, d, c; either case);\n"
    "Jk is the joker and -- a position without a card. Example:\n"
    "  quillon-hold As Ks Qs Js Jk\n"
    "\n"
    "--batch reads one hand per line from stdin (five tokens separated by whitespace;\n"
    "empty lines are skipped) and writes one line per hand: the hand code in decimal, a\n"
    "space, and five digits, 1 for each position to hold, from left to right. A line\n"
    "that cannot be read (or is longer than 256 bytes) stops the run with a message on\n"
    "stderr and exit status 2, after the answers for the lines before it have been\n"
    "written.\n"
    "\n"
    "Options:\n"
    "  --strategy rules|best  rules: the fixed hold rules (the default); best: the hold\n"
    "                         with the highest expected payout. With --batch, best\n"
    "                         writes the five digits, a space and the expected payout\n"
    "                         per coin (\"11110 1.234567\"); every position needs a card.\n"
    "  --paytable NAME|FILE   the pay table for values: full-pay (the default, the\n"
    "                         practice table's), 17-7-5, or a file with lines such as\n"
    "                         \"four of a kind: 20\", one per paying hand, and optionally\n"
    "                         the natural royal's total at five coins after its payout\n"
    "                         (\"natural royal flush: 250 4000\"); # starts a comment.\n"
    "  --bet N                coins bet, 1 to 5 (default 5; it matters for the royal).\n"
    "  --ev                   every hold of one hand with its expected payout per coin,\n"
    "                         best first, the best and the rules' hold marked.\n"
    "  --return               the exact long-run return of the strategy over all\n"
    "                         2,869,685 deals, the variance and standard deviation of\n"
    "                         a hand's result per unit bet, the hit rate (deals that\n"
    "                         end in a paying hand), and how often each final hand\n"
    "                         occurs.\n"
    "  --bankroll N           with --return: the risk of ruin, the chance of meeting a\n"
    "                         hand you cannot bet, starting with N tokens and playing\n"
    "                         at most --hands H hands (1 to 1000000, default 1000) at\n"
    "                         the bet. Estimated by simulation: runs of H hands, each\n"
    "                         hand's final hand drawn from the exact distribution above\n"
    "                         with a 64-bit Mersenne twister seeded with 5489; up to\n"
    "                         100,000 runs (fewer for long runs, at least 1,000). Its\n"
    "                         standard error, sqrt(p(1-p)/runs), is printed beside it.\n"
    "                         Ties between holds of equal value go to the hold keeping\n"
    "                         more cards, then to the one whose digits read first with\n"
    "                         1 before 0.\n"
    "\n"
    "--help shows this text, --version the program's version.\n"
    "\n"
    "Exit status: 0 done, 1 read or write error, 2 bad hand or bad usage.\n";

int UsageError(const std::string& message) {
  return cli::UsageError("quillon-hold", message);
}

std::string HandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) line += w + ' ';
  return line;
}

// One hand for a person: the cards, which of them to hold, and the rule that says so.
int AdviseOne(const std::string& line) {
  GameSnapshot hand;
  if (const auto error = ParseHand(line, hand)) {
    std::fprintf(stderr, "quillon-hold: %s\n", DescribeHandParseError(*error).c_str());
    return kExitBadInput;
  }
  const std::int32_t code = HoldStrategy::evaluate(hand);

  std::string cards, held, discarded;
  int heldCount = 0, presentCount = 0;
  for (const CardSlot& slot : hand.slots) {
    const std::string card = FormatSlot(slot);
    if (!cards.empty()) cards += ' ';
    cards += card;
    if (slot.present == 0) continue;
    ++presentCount;
    std::string& list = slot.holdWanted != 0 ? held : discarded;
    if (!list.empty()) list += ' ';
    list += card;
    heldCount += slot.holdWanted != 0 ? 1 : 0;
  }
  std::printf("Hand: %s\n", cards.c_str());
  if (presentCount == 0) {
    std::printf("Hold: nothing (no cards)\n");
  } else if (heldCount == 0) {
    std::printf("Hold: nothing, draw %d new cards\n", presentCount);
  } else if (discarded.empty()) {
    std::printf("Hold: all (%s)\n", held.c_str());
  } else {
    std::printf("Hold: %s (discard %s)\n", held.c_str(), discarded.c_str());
  }
  std::printf("Rule: %s\n", HoldStrategy::RuleName(code));
  return std::fflush(stdout) == 0 ? kExitOk : kExitIoError;
}

// The risk of ruin's runs: this many hands unless --hands says otherwise, and no more than
// the most.
constexpr std::int64_t kDefaultRuinHands = 1000;
constexpr std::int64_t kMaxRuinHands = 1'000'000;

// A hand takes 14 bytes; a line this long is not a hand, however it goes on.
constexpr std::size_t kMaxLineBytes = 256;

// Reads stdin in large blocks and hands out complete lines; the last line may lack its
// newline. The buffer never grows: a line longer than kMaxLineBytes is reported as soon as
// that much of it has been read, without reading the rest.
class LineReader {
 public:
  explicit LineReader(std::FILE* in) : in_(in), buffer_(1 << 16) {}

  // False at the end of input or on a read error (see failed()). When the line is too long
  // (see tooLong()), line holds its first kMaxLineBytes bytes.
  bool next(std::string_view& line) {
    while (true) {
      const std::size_t look = std::min(end_ - begin_, kMaxLineBytes + 1);
      if (const void* nl = std::memchr(buffer_.data() + begin_, '\n', look)) {
        const std::size_t at = static_cast<const char*>(nl) - buffer_.data();
        line = std::string_view(buffer_.data() + begin_, at - begin_);
        begin_ = at + 1;
        return true;
      }
      if (look > kMaxLineBytes) {
        line = std::string_view(buffer_.data() + begin_, kMaxLineBytes);
        tooLong_ = true;
        return true;
      }
      if (eof_) {
        if (begin_ == end_) return false;
        line = std::string_view(buffer_.data() + begin_, end_ - begin_);
        begin_ = end_;
        return true;
      }
      fill();
    }
  }

  bool failed() const { return failed_; }
  bool tooLong() const { return tooLong_; }

 private:
  void fill() {
    // Keep the unfinished line, which is shorter than the buffer by far.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, in_);
    end_ += got;
    if (got == 0) {
      eof_ = true;
      failed_ = std::ferror(in_) != 0;
    }
  }

  std::FILE* in_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  bool tooLong_ = false;
};

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

// Reads hands from stdin, one a line, and writes answer(hand) for each to stdout, buffered.
// answer appends the hand's line to out, or returns false with error set. The first line that
// is too long or not a hand stops the run, after the answers before it have been written.
int RunBatch(const std::function<bool(const GameSnapshot&, std::string& out, std::string& error)>&
                 answer) {
  LineReader reader(stdin);
  std::string out;
  out.reserve(1 << 17);
  const auto flush = [&out] {
    const bool ok =
        std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
    out.clear();
    if (!ok) {
      PrintMessage(stderr, "quillon-hold",
                   std::string("cannot write the answers: ") + std::strerror(errno));
    }
    return ok;
  };

  std::string_view line;
  long lineNumber = 0;
  GameSnapshot hand;
  while (reader.next(line)) {
    ++lineNumber;
    if (reader.tooLong()) {
      if (!flush()) return kExitIoError;
      std::fprintf(stderr, "quillon-hold: line %ld: longer than %zu bytes, not a hand\n",
                   lineNumber, kMaxLineBytes);
      return kExitBadInput;
    }
    if (IsBlank(line)) continue;
    std::string error;
    if (const auto parseError = ParseHand(line, hand)) {
      error = DescribeHandParseError(*parseError);
    } else {
      answer(hand, out, error);
    }
    if (!error.empty()) {
      if (!flush()) return kExitIoError;
      std::fprintf(stderr, "quillon-hold: line %ld: %s\n", lineNumber, error.c_str());
      return kExitBadInput;
    }
    if (out.size() >= (1 << 16) && !flush()) return kExitIoError;
  }
  if (!flush()) return kExitIoError;
  if (reader.failed()) {
    PrintMessage(stderr, "quillon-hold",
                 std::string("cannot read the hands: ") + std::strerror(errno));
    return kExitIoError;
  }
  return kExitOk;
}

// The rules' advice: the hand code, a space and the five marks.
int AdviseBatch() {
  return RunBatch([](const GameSnapshot& dealt, std::string& out, std::string&) {
    GameSnapshot hand = dealt;
    const std::int32_t code = HoldStrategy::evaluate(hand);
    char text[24];
    char* p = std::to_chars(text, text + 12, code).ptr;
    *p++ = ' ';
    for (const CardSlot& slot : hand.slots) *p++ = slot.holdWanted != 0 ? '1' : '0';
    *p++ = '\n';
    out.append(text, p);
    return true;
  });
}

struct Options {
  bool batch = false;
  bool ev = false;
  bool returnRate = false;
  StrategyKind strategy = StrategyKind::kRules;
  bool strategyGiven = false;
  std::string payTable = "full-pay";
  int bet = kMaxBet;
  std::int64_t bankroll = -1;  // tokens; -1: no risk of ruin asked for
  std::int64_t hands = -1;     // hands for the risk of ruin; -1: not given
  std::vector<std::string> cards;
};

std::string Marks(HoldMask hold) {
  std::string marks;
  for (int i = 0; i < kHandSize; ++i) marks += (hold >> i) & 1 ? '1' : '0';
  return marks;
}

// The cards a hold keeps, in slot order, or "nothing".
std::string KeptCards(const GameSnapshot& hand, HoldMask hold) {
  std::string kept;
  for (int i = 0; i < kHandSize; ++i) {
    if (((hold >> i) & 1) == 0) continue;
    if (!kept.empty()) kept += ' ';
    kept += FormatSlot(hand.slots[i]);
  }
  return kept.empty() ? "nothing" : kept;
}

HoldMask RulesHold(GameSnapshot hand) {
  HoldStrategy::evaluate(hand);
  HoldMask hold = 0;
  for (int i = 0; i < kHandSize; ++i) hold |= hand.slots[i].holdWanted != 0 ? (1u << i) : 0;
  return hold;
}

// Why a hand has no value (an empty position), in the words of the other line errors.
std::string ValueError(const GameSnapshot& hand) {
  for (int i = 0; i < kHandSize; ++i) {
    if (hand.slots[i].present == 0) {
      return "position " + std::to_string(i + 1) +
             " has no card (\"--\"); the value needs all five cards";
    }
  }
  return "the hand has no value";
}

bool LoadTable(const Options& o, PayTable& table) {
  std::string error;
  if (!LoadPayTable(o.payTable, table, error)) {
    PrintMessage(stderr, "quillon-hold", error);
    return false;
  }
  return true;
}

// The hand of the command line valued under the chosen table and bet; false, with the
// reason on stderr, when the hand, the table or an empty position stands in the way.
bool ValueHand(const Options& o, GameSnapshot& hand, PayTable& table, HoldAdvice& advice) {
  if (const auto error = ParseHand(HandLine(o.cards), hand)) {
    std::fprintf(stderr, "quillon-hold: %s\n", DescribeHandParseError(*error).c_str());
    return false;
  }
  if (!LoadTable(o, table)) return false;
  const HoldValueTable values(table, o.bet);
  if (!values.advise(hand, advice)) {
    std::fprintf(stderr, "quillon-hold: %s\n", ValueError(hand).c_str());
    return false;
  }
  return true;
}

// One hand: all 32 holds by value, for a person.
int ListValues(const Options& o) {
  GameSnapshot hand;
  PayTable table;
  HoldAdvice advice;
  if (!ValueHand(o, hand, table, advice)) return kExitBadInput;
  const HoldMask rules = RulesHold(hand);
  std::vector<HoldMask> order;
  for (int h = 0; h < kHoldCount; ++h) order.push_back(static_cast<HoldMask>(h));
  // The tie rule orders every hold, so the best comes first.
  std::sort(order.begin(), order.end(),
            [&](HoldMask a, HoldMask b) { return advice.Better(a, b); });
  std::printf("Hand: %s\n", KeptCards(hand, (1 << kHandSize) - 1).c_str());  // all five
  std::printf("Pay table: %s, bet %d; expected payout per coin of every hold:\n",
              Printable(table.name).c_str(), o.bet);
  for (const HoldMask h : order) {
    std::string note;
    if (h == advice.best) note += "  <- best";
    if (h == rules) note += h == advice.best ? ", rules" : "  <- rules";
    std::printf("  %s  %11.6f  %s%s\n", Marks(h).c_str(), advice.Value(h),
                KeptCards(hand, h).c_str(), note.c_str());
  }
  const double cost = advice.Value(advice.best) - advice.Value(rules);
  if (rules == advice.best) {
    std::printf("The rules hold the best: they cost nothing on this hand.\n");
  } else {
    std::printf("The rules' hold costs %.6f per coin on this hand.\n", cost);
  }
  return std::fflush(stdout) == 0 ? kExitOk : kExitIoError;
}

// One hand, best strategy, for a person.
int AdviseOneBest(const Options& o) {
  GameSnapshot hand;
  PayTable table;
  HoldAdvice advice;
  if (!ValueHand(o, hand, table, advice)) return kExitBadInput;
  std::printf("Hand: %s\n", KeptCards(hand, (1 << kHandSize) - 1).c_str());  // all five
  std::printf("Hold: %s\n", KeptCards(hand, advice.best).c_str());
  std::printf("Value: %.6f per coin (best expected value; %s, bet %d)\n", advice.Value(advice.best),
              Printable(table.name).c_str(), o.bet);
  return std::fflush(stdout) == 0 ? kExitOk : kExitIoError;
}

// The best hold: its five marks, a space and its value per coin.
int AdviseBatchBest(const Options& o) {
  PayTable table;
  if (!LoadTable(o, table)) return kExitBadInput;
  const HoldValueTable values(table, o.bet);
  HoldAdvice advice;
  return RunBatch([&](const GameSnapshot& hand, std::string& out, std::string& error) {
    if (!values.advise(hand, advice)) {
      error = ValueError(hand);
      return false;
    }
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%s %.6f\n", Marks(advice.best).c_str(),
                                advice.Value(advice.best));
    out.append(text, static_cast<std::size_t>(n));
    return true;
  });
}

int PrintReturn(const Options& o) {
  PayTable table;
  if (!LoadTable(o, table)) return kExitBadInput;
  // A progress bar only for a person watching a terminal.
  const bool bar = isatty(STDERR_FILENO) != 0;
  int shown = -1;
  const auto progress = [&](double done) {
    const int percent = static_cast<int>(done * 100);
    if (!bar || percent == shown) return;
    shown = percent;
    const int width = 40, filled = percent * width / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(), percent);
  };
  progress(0);
  const HoldValueTable values(table, o.bet);
  const StrategyReturn r = ComputeStrategyReturn(values, o.strategy, progress);
  if (bar) std::fprintf(stderr, "\r%*s\r", 48, "");
  std::printf("Strategy: %s\n",
              o.strategy == StrategyKind::kBest ? "best expected value" : "fixed rules");
  std::printf("Pay table: %s, bet %d\n", Printable(table.name).c_str(), o.bet);
  std::printf("Return: %s %%\n", r.PercentText(6).c_str());
  std::printf("Variance: %.6f per unit bet (standard deviation %.6f)\n", r.Variance(),
              r.StandardDeviation());
  std::printf("Hit rate: %.6f (a paying hand every %.3f deals)\n", r.HitRate(),
              1.0 / r.HitRate());
  std::printf("Final hands (probability per deal):\n");
  for (int c = kCategoryCount - 1; c >= 0; --c) {
    const auto category = static_cast<HandCategory>(c);
    std::printf("  %-20s %.9f\n", CategoryLogName(category), r.Probability(category));
  }
  if (o.bankroll >= 0) {
    const std::int64_t hands = o.hands > 0 ? o.hands : kDefaultRuinHands;
    // About 2e8 simulated hands at most: a second or two.
    const std::int64_t trials = std::clamp<std::int64_t>(200'000'000 / hands, 1'000, 100'000);
    const RuinEstimate ruin = EstimateRiskOfRuin(r, o.bankroll, hands, trials);
    std::printf(
        "Risk of ruin with %lld tokens over %lld hands at bet %d: %.2f %% (standard error "
        "%.2f %%; %lld simulated runs, seed 5489)\n",
        static_cast<long long>(o.bankroll), static_cast<long long>(hands), o.bet,
        100 * ruin.probability, 100 * ruin.standardError, static_cast<long long>(ruin.trials));
  }
  return std::fflush(stdout) == 0 ? kExitOk : kExitIoError;
}

// Reads the options; the remaining words are the cards. Returns an error message or "".
std::string ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // "--" is an empty position, and a word with spaces is several cards at once.
    if (arg.size() < 2 || arg[0] != '-' || arg == "--" ||
        arg.find_first_of(" \t") != std::string_view::npos) {
      o.cards.emplace_back(arg);
      continue;
    }
    const auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--batch") {
      o.batch = true;
    } else if (arg == "--ev") {
      o.ev = true;
    } else if (arg == "--return") {
      o.returnRate = true;
    } else if (arg == "--strategy") {
      if (!value(v)) return "--strategy needs rules or best";
      if (v == "rules") {
        o.strategy = StrategyKind::kRules;
      } else if (v == "best") {
        o.strategy = StrategyKind::kBest;
      } else {
        return "unknown strategy \"" + v + "\" (rules or best)";
      }
      o.strategyGiven = true;
    } else if (arg == "--paytable") {
      if (!value(o.payTable)) return "--paytable needs a name or a file";
    } else if (arg == "--bankroll" || arg == "--hands") {
      std::int64_t n = 0;
      const std::int64_t max = arg == "--bankroll" ? 1'000'000'000 : kMaxRuinHands;
      const std::int64_t min = arg == "--bankroll" ? 0 : 1;
      if (!value(v) || std::from_chars(v.data(), v.data() + v.size(), n).ptr != v.data() + v.size() ||
          v.empty() || n < min || n > max) {
        return std::string(arg) + " needs a whole number from " + std::to_string(min) + " to " +
               std::to_string(max);
      }
      (arg == "--bankroll" ? o.bankroll : o.hands) = n;
    } else if (arg == "--bet") {
      if (!value(v) || v.size() != 1 || v[0] < '1' || v[0] > '5') {
        return "--bet needs a number from 1 to 5";
      }
      o.bet = v[0] - '0';
    } else {
      return "unknown option " + std::string(arg);
    }
  }
  if (o.batch + o.ev + o.returnRate > 1) return "--batch, --ev and --return go alone";
  if ((o.bankroll >= 0 || o.hands > 0) && !o.returnRate) {
    return "--bankroll and --hands go with --return";
  }
  if (o.hands > 0 && o.bankroll < 0) return "--hands goes with --bankroll";
  if ((o.batch || o.returnRate) && !o.cards.empty()) {
    return std::string(o.batch ? "--batch reads the hands from stdin" : "--return") +
           " and takes no cards";
  }
  if (!o.batch && !o.returnRate && o.cards.empty()) return "no hand given";
  return "";
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  using namespace quillon;
  if (argc < 2) return UsageError("no hand given");
  const std::string_view first = argv[1];
  if (const auto option = cli::ClassifyStandardOption(first);
      option != cli::StandardOption::kNone) {
    return cli::AnswerStandardOption(option, "quillon-hold", kUsage);
  }
  Options o;
  if (const std::string error = ParseOptions(argc, argv, o); !error.empty()) {
    return UsageError(error);
  }
  // A table given but not used (the rules' advice) is still checked, so a typing error
  // in it does not pass unnoticed.
  PayTable table;
  if (!LoadTable(o, table)) return kExitBadInput;
  if (o.returnRate) return PrintReturn(o);
  if (o.ev) return ListValues(o);
  if (o.strategy == StrategyKind::kBest) return o.batch ? AdviseBatchBest(o) : AdviseOneBest(o);
  if (o.batch) return AdviseBatch();
  return AdviseOne(HandLine(o.cards));
}
