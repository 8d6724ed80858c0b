#include "core/HoldStrategy.h"

#include <array>
#include <bit>

namespace quillon {
namespace {

// The rules read a hand many times over, so evaluate first turns the five slots into
// bit masks (bit i = slot i) and keeps the marks in one such mask; only the final marks
// are written back. Counts per rank and per suit are packed four bits to an entry, so a
// whole tally is one integer.

using SlotMask = std::uint32_t;
constexpr SlotMask kAllSlots = (1u << kHandSize) - 1;

constexpr int kNaturalRanks = 13;  // ranks 0..12; the joker's own entry is never examined
constexpr std::uint64_t kNibbleOnes = 0x1111111111111111ull;
constexpr std::uint64_t kNibbleTops = 0x8888888888888888ull;
constexpr std::uint64_t kRankTops = kNibbleTops & ((1ull << (4 * kNaturalRanks)) - 1);
constexpr std::uint64_t kSuitTops = kNibbleTops & ((1ull << (4 * kSuitCount)) - 1);

// Bit of a rank letter in a letter set: bit l for kRankLetters[l], l = 0..12; 'W' and
// anything else has none.
constexpr std::array<std::uint16_t, 256> kLetterBits = [] {
  std::array<std::uint16_t, 256> bits{};
  for (int l = 0; l < kNaturalRanks; ++l) {
    bits[static_cast<unsigned char>(kRankLetters[l])] = static_cast<std::uint16_t>(1u << l);
  }
  return bits;
}();

struct Pattern {
  std::uint16_t letters;  // letter set
  int length;
};

constexpr Pattern MakePattern(const char* text) {
  Pattern p{0, 0};
  for (; text[p.length] != '\0'; ++p.length) {
    p.letters |= kLetterBits[static_cast<unsigned char>(text[p.length])];
  }
  return p;
}

// Straights, highest first; the ace closes both ends.
constexpr Pattern kStraights[] = {MakePattern("AKQJT"), MakePattern("KQJT9"), MakePattern("QJT98"),
                                  MakePattern("JT987"), MakePattern("T9876"), MakePattern("98765"),
                                  MakePattern("87654"), MakePattern("76543"), MakePattern("65432"),
                                  MakePattern("5432A")};
constexpr Pattern kRoyal = kStraights[0];

// Runs of four, highest first; none contains the ace.
constexpr const char* kFourRuns[] = {"KQJT", "QJT9", "JT98", "T987", "9876",
                                     "8765", "7654", "6543", "5432"};
constexpr std::array<Pattern, 9> kFourRunPatterns = [] {
  std::array<Pattern, 9> p{};
  for (int i = 0; i < 9; ++i) p[i] = MakePattern(kFourRuns[i]);
  return p;
}();

constexpr std::uint16_t kHighLetters = MakePattern("JQKA").letters;

class Evaluation {
 public:
  explicit Evaluation(const GameSnapshot& h) {
    for (int i = 0; i < kHandSize; ++i) {
      const CardSlot& s = h.slots[i];
      const SlotMask bit = 1u << i;
      if (s.present == 0) continue;
      present_ |= bit;
      if (s.suitLetter == 'W') suitJokers_ |= bit;
      if (s.rankLetter == 'W') rankJokers_ |= bit;
      letters_[i] = kLetterBits[static_cast<unsigned char>(s.rankLetter)];
      rank_[i] = s.rankIndex;
      suit_[i] = s.suitIndex;
      if (s.rankIndex >= 0 && s.rankIndex < kNaturalRanks)
        rankCount_[i] = 1ull << (4 * s.rankIndex);
      if (s.suitIndex >= 0 && s.suitIndex < kSuitCount) suitCount_[i] = 1ull << (4 * s.suitIndex);
    }
    // Most rules start from no marks at all, when every present card is free.
    unmarked_ = {Sum(rankCount_, present_),
                 Sum(suitCount_, present_),
                 {std::popcount(present_ & suitJokers_), LettersOf(present_)}};
  }

  void writeMarks(GameSnapshot& h) const {
    for (int i = 0; i < kHandSize; ++i) h.slots[i].holdWanted = (marks_ >> i) & 1u;
  }

  void setAllHoldMarks(bool v) { marks_ = v ? kAllSlots : 0; }

  SlotMask freeSlots() const { return present_ & ~marks_; }

  int countFreeJokerCards() const { return std::popcount(freeSlots() & suitJokers_); }

  // What coversRanks needs of the free cards: the free joker count and the set of rank
  // letters among them. Taken once for a whole table of patterns, as the marks do not change
  // while the table is tried.
  struct Coverage {
    int jokers;
    std::uint16_t letters;
    bool covers(const Pattern& pattern) const {
      return jokers + std::popcount<std::uint16_t>(letters & pattern.letters) >= pattern.length;
    }
  };

  Coverage coverage() const {
    if (marks_ == 0) return unmarked_.coverage;
    return {countFreeJokerCards(), LettersOf(freeSlots())};
  }

  bool coversRanks(const Pattern& pattern) const { return coverage().covers(pattern); }

  // The highest rank whose count plus the free jokers reaches n wins; every present card of
  // that rank and every joker card are marked, whether marked before or not.
  bool markOfAKind(int n) {
    const int need = n - countFreeJokerCards();
    int rank = kNaturalRanks - 1;  // with jokers enough on their own, the ace entry qualifies
    if (need > 0) {
      const std::uint64_t qualified = Reaching(rankTally(), need) & kRankTops;
      if (qualified == 0) return false;
      rank = (std::bit_width(qualified) - 1) / 4;
    }
    for (int i = 0; i < kHandSize; ++i) {
      if (rank_[i] == rank) marks_ |= present_ & (1u << i);
    }
    marks_ |= present_ & rankJokers_;
    return true;
  }

  // Every suit whose count plus the free jokers reaches n (all five are looked at, the
  // joker's own included) has its present cards marked, along with every joker card.
  bool markFlush(int n) {
    const int need = n - countFreeJokerCards();
    const std::uint64_t qualified = need > 0 ? Reaching(suitTally(), need) & kSuitTops : kSuitTops;
    if (qualified == 0) return false;
    for (int i = 0; i < kHandSize; ++i) {
      if (suit_[i] >= 0 && suit_[i] < kSuitCount && ((qualified >> (4 * suit_[i] + 3)) & 1u)) {
        marks_ |= present_ & (1u << i);
      }
    }
    marks_ |= present_ & suitJokers_;
    return true;
  }

  bool isStraight() {
    setAllHoldMarks(false);
    const Coverage free = coverage();
    for (const Pattern& pattern : kStraights) {
      if (free.covers(pattern)) {
        setAllHoldMarks(true);
        return true;
      }
    }
    return false;
  }

  bool isFullHouse() {
    setAllHoldMarks(false);
    return markOfAKind(3) && markOfAKind(2);
  }

  bool isTwoPair() {
    setAllHoldMarks(false);
    return markOfAKind(2) && markOfAKind(2);
  }

  // Each letter of the run is looked for from the left: joker cards passed on the way are
  // marked, and the first card of that letter is marked and ends the search, so of two
  // cards of one rank only the leftmost is kept.
  bool markFourToStraight() {
    setAllHoldMarks(false);
    const Coverage free = coverage();
    for (const Pattern& run : kFourRunPatterns) {
      if (!free.covers(run)) continue;
      for (std::uint16_t letters = run.letters; letters != 0; letters &= letters - 1) {
        const auto letter = static_cast<std::uint16_t>(letters & (0u - letters));
        SlotMask matching = 0;
        for (int i = 0; i < kHandSize; ++i) {
          if (letters_[i] == letter) matching |= 1u << i;
        }
        matching &= present_;
        const SlotMask first = matching & (0u - matching);  // lowest set bit, or 0
        const SlotMask before = first != 0 ? first - 1 : kAllSlots;
        marks_ |= first | (present_ & rankJokers_ & before);
      }
      return true;
    }
    return false;
  }

  bool isHighPair() {
    setAllHoldMarks(false);
    if (!markOfAKind(2)) return false;
    for (SlotMask m = marks_ & present_; m != 0; m &= m - 1) {
      if (letters_[std::countr_zero(m)] & kHighLetters) return true;
    }
    return false;
  }

 private:
  static std::uint64_t Sum(const std::uint64_t (&counts)[kHandSize], SlotMask slots) {
    std::uint64_t t = 0;
    for (; slots != 0; slots &= slots - 1) t += counts[std::countr_zero(slots)];
    return t;
  }

  std::uint16_t LettersOf(SlotMask slots) const {
    std::uint16_t found = 0;
    for (; slots != 0; slots &= slots - 1) found |= letters_[std::countr_zero(slots)];
    return found;
  }

  // Bit 3 of every 4-bit entry whose count plus the free jokers reaches n, that is whose
  // own count reaches need (1..5): entries stay below 16, so nothing carries over.
  static std::uint64_t Reaching(std::uint64_t tally, int need) {
    return (tally + static_cast<std::uint64_t>(8 - need) * kNibbleOnes) & kNibbleTops;
  }

  std::uint64_t rankTally() const {
    return marks_ == 0 ? unmarked_.rankTally : Sum(rankCount_, freeSlots());
  }

  std::uint64_t suitTally() const {
    return marks_ == 0 ? unmarked_.suitTally : Sum(suitCount_, freeSlots());
  }

  SlotMask present_ = 0;
  SlotMask suitJokers_ = 0;  // suit letter 'W': counted as jokers, marked in the flush rules
  SlotMask rankJokers_ = 0;  // rank letter 'W': marked with a rank
  SlotMask marks_ = 0;
  std::uint16_t letters_[kHandSize] = {};
  std::int32_t rank_[kHandSize] = {-1, -1, -1, -1, -1};
  std::int32_t suit_[kHandSize] = {-1, -1, -1, -1, -1};
  std::uint64_t rankCount_[kHandSize] = {};
  std::uint64_t suitCount_[kHandSize] = {};
  struct {
    std::uint64_t rankTally = 0;
    std::uint64_t suitTally = 0;
    Coverage coverage{0, 0};
  } unmarked_;
};

std::int32_t Decide(Evaluation& e) {
  e.setAllHoldMarks(false);
  if (e.markFlush(5)) {
    e.setAllHoldMarks(false);
    if (e.coversRanks(kRoyal)) {
      e.setAllHoldMarks(true);
      return kRoyalFlush;
    }
  }
  e.setAllHoldMarks(false);
  if (e.markFlush(5) && e.isStraight()) return kStraightFlush;
  e.setAllHoldMarks(false);
  if (e.markOfAKind(4)) return kFourOfAKind;
  if (e.isFullHouse()) return kFullHouse;
  e.setAllHoldMarks(false);
  if (e.markFlush(5)) return kFlush;
  if (e.isStraight()) return kStraight;
  e.setAllHoldMarks(false);
  if (e.markOfAKind(3)) return kThreeOfAKind;
  if (e.isTwoPair()) return kTwoPair;
  e.setAllHoldMarks(false);
  if (e.markFlush(4)) return kFourToFlush;
  if (e.markFourToStraight()) return kFourToStraight;
  if (e.isHighPair()) return kHighPair;
  e.setAllHoldMarks(false);
  if (e.markOfAKind(2)) return kPair;
  e.setAllHoldMarks(false);
  return kNothing;
}

}  // namespace

std::int32_t HoldStrategy::evaluate(GameSnapshot& h) {
  Evaluation e(h);
  const std::int32_t code = Decide(e);
  e.writeMarks(h);
  return code;
}

const char* HoldStrategy::RuleName(std::int32_t code) {
  switch (code) {
    case kRoyalFlush:
      return "royal flush";
    case kStraightFlush:
      return "straight flush";
    case kFourOfAKind:
      return "four of a kind";
    case kFullHouse:
      return "full house";
    case kFlush:
      return "flush";
    case kStraight:
      return "straight";
    case kThreeOfAKind:
      return "three of a kind";
    case kTwoPair:
      return "two pair";
    case kFourToStraight:
      return "four to a straight";
    case kHighPair:
      return "high pair";
    case kPair:
      return "pair";
    case kFourToFlush:
      return "four to a flush";
    case kNothing:
      return "nothing";
    default:
      return "not evaluated";
  }
}

}  // namespace quillon
