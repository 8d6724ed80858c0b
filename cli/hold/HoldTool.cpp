// quillon-hold: the hold advice for hands written in card notation, one hand from the
// command line for a person, or a stream of hands on stdin for scripts and tests.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common/StandardOptions.h"
#include "core/CardNotation.h"
#include "core/HoldStrategy.h"

namespace quillon {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitIoError = 1;
constexpr int kExitBadInput = 2;

constexpr char kUsage[] =
    "Usage: quillon-hold CARD CARD CARD CARD CARD\n"
    "   or: quillon-hold --batch < hands.txt\n"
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
    "that cannot be read stops the run with a message on stderr and exit status 2,\n"
    "after the answers for the lines before it have been written.\n"
    "\n"
    "--help shows this text, --version the program's version.\n"
    "\n"
    "Exit status: 0 done, 1 read or write error, 2 bad hand or bad usage.\n";

int UsageError(const std::string& message) {
  return cli::UsageError("quillon-hold", message);
}

// One hand for a person: the cards, which of them to hold, and the rule that says so.
int AdviseOne(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    line += argv[i];
    line += ' ';
  }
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
    cards += (cards.empty() ? "" : " ") + card;
    if (slot.present == 0) continue;
    ++presentCount;
    std::string& list = slot.holdWanted != 0 ? held : discarded;
    list += (list.empty() ? "" : " ") + card;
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

// Reads stdin in large blocks and hands out complete lines; the last line may lack its
// newline.
class LineReader {
 public:
  explicit LineReader(std::FILE* in) : in_(in), buffer_(1 << 16) {}

  // False at the end of input or on a read error (see failed()).
  bool next(std::string_view& line) {
    while (true) {
      if (const void* nl = std::memchr(buffer_.data() + begin_, '\n', end_ - begin_)) {
        const std::size_t at = static_cast<const char*>(nl) - buffer_.data();
        line = std::string_view(buffer_.data() + begin_, at - begin_);
        begin_ = at + 1;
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

 private:
  void fill() {
    // Keep the unfinished line; grow only when a single line fills the whole buffer.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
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
};

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

int AdviseBatch() {
  LineReader reader(stdin);
  std::string out;
  out.reserve(1 << 17);
  const auto flush = [&out] {
    const bool ok =
        std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
    out.clear();
    if (!ok) {
      std::fprintf(stderr, "quillon-hold: cannot write the answers: %s\n", std::strerror(errno));
    }
    return ok;
  };

  std::string_view line;
  long lineNumber = 0;
  GameSnapshot hand;
  while (reader.next(line)) {
    ++lineNumber;
    if (IsBlank(line)) continue;
    if (const auto error = ParseHand(line, hand)) {
      if (!flush()) return kExitIoError;
      std::fprintf(stderr, "quillon-hold: line %ld: %s\n", lineNumber,
                   DescribeHandParseError(*error).c_str());
      return kExitBadInput;
    }
    const std::int32_t code = HoldStrategy::evaluate(hand);
    char text[24];
    char* p = std::to_chars(text, text + 12, code).ptr;
    *p++ = ' ';
    for (const CardSlot& slot : hand.slots) *p++ = slot.holdWanted != 0 ? '1' : '0';
    *p++ = '\n';
    out.append(text, p);
    if (out.size() >= (1 << 16) && !flush()) return kExitIoError;
  }
  if (!flush()) return kExitIoError;
  if (reader.failed()) {
    std::fprintf(stderr, "quillon-hold: cannot read the hands: %s\n", std::strerror(errno));
    return kExitIoError;
  }
  return kExitOk;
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
  if (first == "--batch") {
    if (argc > 2) return UsageError("--batch reads the hands from stdin and takes no cards");
    return AdviseBatch();
  }
  if (first.size() > 1 && first[0] == '-' && first != "--") {  // "--" is an empty position
    return UsageError("unknown option " + std::string(first));
  }
  return AdviseOne(argc, argv);
}
