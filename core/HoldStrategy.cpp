#include "core/HoldStrategy.h"

namespace quillon {
namespace {

constexpr const char* kStraights[] = {"AKQJT", "KQJT9", "QJT98", "JT987", "T9876",
                                      "98765", "87654", "76543", "65432", "5432A"};
constexpr const char* kFourRuns[] = {"KQJT", "QJT9", "JT98", "T987", "9876",
                                     "8765", "7654", "6543", "5432"};

bool IsFree(const CardSlot& s) { return s.present != 0 && s.holdWanted == 0; }

void setAllHoldMarks(GameSnapshot& h, std::uint8_t v) {
  for (CardSlot& s : h.slots) s.holdWanted = v;
}

int countFreeJokerCards(const GameSnapshot& h) {
  int j = 0;
  for (const CardSlot& s : h.slots) {
    if (IsFree(s) && s.suitLetter == 'W') ++j;
  }
  return j;
}

bool coversRanks(const GameSnapshot& h, const char* pattern) {
  int count = countFreeJokerCards(h);
  int length = 0;
  for (const char* p = pattern; *p != '\0'; ++p, ++length) {
    for (const CardSlot& s : h.slots) {
      if (IsFree(s) && s.rankLetter == *p) {
        ++count;
        break;
      }
    }
  }
  return count >= length;
}

bool markOfAKind(GameSnapshot& h, int n) {
  const int j = countFreeJokerCards(h);
  int tally[kRankCount];
  for (int& t : tally) t = j;
  for (const CardSlot& s : h.slots) {
    if (IsFree(s) && s.rankIndex >= 0 && s.rankIndex < kRankCount) ++tally[s.rankIndex];
  }
  for (int rank = 12; rank >= 0; --rank) {
    if (tally[rank] < n) continue;
    for (CardSlot& s : h.slots) {
      if (s.present != 0 && (s.rankIndex == rank || s.rankLetter == 'W')) s.holdWanted = 1;
    }
    return true;
  }
  return false;
}

bool markFlush(GameSnapshot& h, int n) {
  const int j = countFreeJokerCards(h);
  int tally[kSuitCount];
  for (int& t : tally) t = j;
  for (const CardSlot& s : h.slots) {
    if (IsFree(s) && s.suitIndex >= 0 && s.suitIndex < kSuitCount) ++tally[s.suitIndex];
  }
  bool any = false;
  for (int suit = 0; suit < kSuitCount; ++suit) {
    if (tally[suit] < n) continue;
    any = true;
    for (CardSlot& s : h.slots) {
      if (s.present != 0 && (s.suitIndex == suit || s.suitLetter == 'W')) s.holdWanted = 1;
    }
  }
  return any;
}

bool isStraight(GameSnapshot& h) {
  setAllHoldMarks(h, 0);
  for (const char* pattern : kStraights) {
    if (coversRanks(h, pattern)) {
      setAllHoldMarks(h, 1);
      return true;
    }
  }
  return false;
}

bool isFullHouse(GameSnapshot& h) {
  setAllHoldMarks(h, 0);
  return markOfAKind(h, 3) && markOfAKind(h, 2);
}

bool isTwoPair(GameSnapshot& h) {
  setAllHoldMarks(h, 0);
  return markOfAKind(h, 2) && markOfAKind(h, 2);
}

bool markFourToStraight(GameSnapshot& h) {
  setAllHoldMarks(h, 0);
  for (const char* run : kFourRuns) {
    if (!coversRanks(h, run)) continue;
    for (const char* p = run; *p != '\0'; ++p) {
      for (CardSlot& s : h.slots) {
        if (s.present == 0) continue;
        if (s.rankLetter == 'W') {
          s.holdWanted = 1;
        } else if (s.rankLetter == *p) {
          s.holdWanted = 1;
          break;
        }
      }
    }
    return true;
  }
  return false;
}

bool isHighPair(GameSnapshot& h) {
  setAllHoldMarks(h, 0);
  if (!markOfAKind(h, 2)) return false;
  for (const CardSlot& s : h.slots) {
    if (s.present != 0 && s.holdWanted != 0 &&
        (s.rankLetter == 'J' || s.rankLetter == 'Q' || s.rankLetter == 'K' ||
         s.rankLetter == 'A')) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::int32_t HoldStrategy::evaluate(GameSnapshot& h) {
  setAllHoldMarks(h, 0);
  if (markFlush(h, 5)) {
    setAllHoldMarks(h, 0);
    if (coversRanks(h, "AKQJT")) {
      setAllHoldMarks(h, 1);
      return kRoyalFlush;
    }
  }
  setAllHoldMarks(h, 0);
  if (markFlush(h, 5) && isStraight(h)) return kStraightFlush;
  setAllHoldMarks(h, 0);
  if (markOfAKind(h, 4)) return kFourOfAKind;
  if (isFullHouse(h)) return kFullHouse;
  setAllHoldMarks(h, 0);
  if (markFlush(h, 5)) return kFlush;
  if (isStraight(h)) return kStraight;
  setAllHoldMarks(h, 0);
  if (markOfAKind(h, 3)) return kThreeOfAKind;
  if (isTwoPair(h)) return kTwoPair;
  setAllHoldMarks(h, 0);
  if (markFlush(h, 4)) return kFourToFlush;
  if (markFourToStraight(h)) return kFourToStraight;
  if (isHighPair(h)) return kHighPair;
  setAllHoldMarks(h, 0);
  if (markOfAKind(h, 2)) return kPair;
  setAllHoldMarks(h, 0);
  return kNothing;
}

const char* HoldStrategy::RuleName(std::int32_t code) {
  switch (code) {
    case kRoyalFlush: return "royal flush";
    case kStraightFlush: return "straight flush";
    case kFourOfAKind: return "four of a kind";
    case kFullHouse: return "full house";
    case kFlush: return "flush";
    case kStraight: return "straight";
    case kThreeOfAKind: return "three of a kind";
    case kTwoPair: return "two pair";
    case kFourToStraight: return "four to a straight";
    case kHighPair: return "high pair";
    case kPair: return "pair";
    case kFourToFlush: return "four to a flush";
    case kNothing: return "nothing";
    default: return "not evaluated";
  }
}

}  // namespace quillon
