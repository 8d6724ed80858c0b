#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/CardNotation.h"
#include "core/HoldStrategy.h"

namespace quillon {
namespace {

// A hand in card notation, the code it must give and the marks it must leave (slot 0 first).
struct HoldCase {
  const char* hand;
  std::int32_t code;
  const char* marks;
  // Which of two cards of the same rank a four-card run keeps depends on their positions,
  // so these rows are checked only in the order written.
  bool orderMatters = false;
};

std::ostream& operator<<(std::ostream& os, const HoldCase& c) {
  return os << c.hand;
}

const HoldCase kCases[] = {
    // Royal flush: natural, with the joker for any of the five ranks, in any order.
    {"As Ks Qs Js Ts", kRoyalFlush, "11111"},
    {"Td Jd Qd Kd Ad", kRoyalFlush, "11111"},
    {"Ah Kh Qh Jh Jk", kRoyalFlush, "11111"},
    {"Kc Qc Jc Tc Jk", kRoyalFlush, "11111"},
    // Straight flush, including the low straight and one the joker completes.
    {"9c 8c 7c 6c 5c", kStraightFlush, "11111"},
    {"5h 4h 3h 2h Ah", kStraightFlush, "11111"},
    {"9d 8d Jk 6d 5d", kStraightFlush, "11111"},
    {"Ad 2d Jk 4d 5d", kStraightFlush, "11111"},
    // Four of a kind keeps the four and the joker, not the kicker; five of a kind keeps all.
    {"Ks Kh Kd Kc 5s", kFourOfAKind, "11110"},
    {"As Ah Ad Ac Jk", kFourOfAKind, "11111"},
    {"Qs Qh 4c Qd Jk", kFourOfAKind, "11011"},
    // Full house, natural and from two pair with the joker.
    {"8s 8h 8d 3c 3s", kFullHouse, "11111"},
    {"Kh Kd 5s 5c Jk", kFullHouse, "11111"},
    // Flush: five suited cards that are no straight, also A K Q J 9 (no royal).
    {"As Ks Qs Js 9s", kFlush, "11111"},
    {"2h 7h 9h Jk Qh", kFlush, "11111"},
    // Straight in mixed suits: high, low (ace low), and with the joker filling a gap.
    {"Ah Kd Qc Js Ts", kStraight, "11111"},
    {"Ah 2d 3c 4s 5h", kStraight, "11111"},
    {"9h 8d Jk 6c 5s", kStraight, "11111"},
    {"Ah 2d 3c Jk 5s", kStraight, "11111"},
    // Three of a kind: natural, and a pair with the joker.
    {"7s 7h 7d Kc 2s", kThreeOfAKind, "11100"},
    {"5s 5h Jk 9c 2d", kThreeOfAKind, "11100"},
    // Two pair keeps the four paired cards.
    {"Qs Qh 8d 8c 3s", kTwoPair, "11110"},
    {"3s 9h Ad 3c 9s", kTwoPair, "11011"},
    // Four to a flush beats a pair, a high pair and four to a straight.
    {"7h 7d 2h 9h Kh", kFourToFlush, "10111"},
    {"Kh Kd 2h 9h 5h", kFourToFlush, "10111"},
    {"9h 8h 7h Kh 6s", kFourToFlush, "11110"},
    {"Jk 2h 9h 5h Kd", kFourToFlush, "11110"},
    // Four to a straight beats a high pair; the joker fills a gap; of two cards of one rank
    // only the leftmost is kept.
    {"Kh Qd Jc Ts 3h", kFourToStraight, "11110"},
    {"Kh Qd Jc Ts Kd", kFourToStraight, "11110", true},
    {"Jh Td 9c 8s 8h", kFourToStraight, "11110", true},
    {"8c Js Td 9h 8d", kFourToStraight, "11110", true},
    {"Jk 9s 8d 7c 2h", kFourToStraight, "11110"},
    {"Jk As 9d 8c 7h", kFourToStraight, "10111"},
    {"5c 4d 3h 2s 9c", kFourToStraight, "11110"},
    // High pair, natural or a high card with the joker (the highest one beside it).
    {"Jh Jd 9c 6s 2h", kHighPair, "11000"},
    {"Ah Jk 9s 6d 3c", kHighPair, "11000"},
    {"2c 7d Qh Jk 4s", kHighPair, "00110"},
    {"Jh Qd 4c Jk 2s", kHighPair, "01010"},
    // Any other pair, natural or the highest low card with the joker.
    {"5h 5d Kc 9s 2h", kPair, "11000"},
    {"Jk 9s 7d 4c 2h", kPair, "11000"},
    {"3c 9d 5h Ts Jk", kPair, "00011"},
    // Nothing: A K Q J and A 2 3 4 are no four-card run; a lone joker has nothing to pair.
    {"Ah Kd Qc Js 3h", kNothing, "00000"},
    {"Ah 2d 3c 4s 9h", kNothing, "00000"},
    {"-- -- -- -- --", kNothing, "00000"},
    {"Jk -- -- -- --", kNothing, "00000"},
    // Positions without a card count for nothing.
    {"As Ks Qs Js --", kFourToFlush, "11110"},
    {"-- Ah Jk -- --", kHighPair, "01100"},
    {"Kh Kd -- 5c 5s", kTwoPair, "11011"},
};

GameSnapshot Parse(const std::string& text) {
  GameSnapshot hand;
  const auto error = ParseHand(text, hand);
  EXPECT_FALSE(error) << text << ": " << DescribeHandParseError(*error);
  return hand;
}

std::string Marks(const GameSnapshot& hand) {
  std::string marks;
  for (const CardSlot& slot : hand.slots) marks += slot.holdWanted != 0 ? '1' : '0';
  return marks;
}

std::vector<std::string> Tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  return tokens;
}

class HoldRules : public testing::TestWithParam<HoldCase> {};

// Each row in every order of its cards (the joker at every position) and from every
// pattern of marks left over from an earlier evaluation: the code and the marks follow the
// cards, and evaluate writes nothing but holdWanted.
TEST_P(HoldRules, CodeAndMarksFollowTheCards) {
  const HoldCase& c = GetParam();
  const std::vector<std::string> tokens = Tokens(c.hand);
  ASSERT_EQ(tokens.size(), 5u);
  std::array<int, 5> order = {0, 1, 2, 3, 4};
  do {
    std::string text, expectedMarks;
    for (int i : order) {
      text += tokens[i] + " ";
      expectedMarks += c.marks[i];
    }
    const GameSnapshot fresh = Parse(text);
    for (int prior = 0; prior < 32; ++prior) {
      GameSnapshot hand = fresh;
      for (int i = 0; i < 5; ++i) hand.slots[i].holdWanted = (prior >> i) & 1;
      SCOPED_TRACE(testing::Message() << text << "with prior marks " << prior);
      EXPECT_EQ(HoldStrategy::evaluate(hand), c.code);
      EXPECT_EQ(Marks(hand), expectedMarks);
      EXPECT_EQ(hand.handCode, 0);
      for (int i = 0; i < 5; ++i) {
        CardSlot expected = fresh.slots[i];
        expected.holdWanted = hand.slots[i].holdWanted;
        EXPECT_EQ(std::memcmp(&expected, &hand.slots[i], sizeof expected), 0) << "slot " << i;
      }
    }
  } while (!c.orderMatters && std::next_permutation(order.begin(), order.end()));
}

INSTANTIATE_TEST_SUITE_P(Table, HoldRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HoldCase>& info) {
                           return "Row" + std::to_string(info.index);
                         });

// A slot that is not present keeps the card it showed before; that card must count for
// nothing, joker included.
TEST(HoldStrategy, StaleCardsOfAbsentSlotsAreIgnored) {
  const struct {
    const char* hand;
    const char* absent;
    std::int32_t code;
    const char* marks;
  } cases[] = {
      {"As Ks Qs Js Ts", "00001", kFourToFlush, "11110"},
      {"Kh Kd 5s 5c Jk", "00001", kTwoPair, "11110"},
      {"Ah Jk 9s 6d 3c", "01000", kNothing, "00000"},
      {"Kh Kd 5s 5c Jk", "11111", kNothing, "00000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hand << " absent " << c.absent);
    GameSnapshot hand = Parse(c.hand);
    for (int i = 0; i < 5; ++i) {
      if (c.absent[i] == '1') hand.slots[i].present = 0;
      hand.slots[i].holdWanted = 1;
    }
    EXPECT_EQ(HoldStrategy::evaluate(hand), c.code);
    EXPECT_EQ(Marks(hand), c.marks);
  }
}

// Every five-card hand of the 53-card deck, counted by the made hand the rules name; the
// counts are worked out from the deck, independently of the rules.
TEST(HoldStrategy, MadeHandCountsOverTheWholeDeck) {
  std::vector<Card> deck;
  for (int rank = 0; rank < 13; ++rank) {
    for (int suit = 0; suit < 4; ++suit) deck.push_back(Card{rank, suit});
  }
  deck.push_back(kJokerCard);
  std::array<long, kRoyalFlush + 1> counts{};
  long total = 0;
  GameSnapshot hand;
  int c[5];
  for (c[0] = 0; c[0] < 53; ++c[0])
    for (c[1] = c[0] + 1; c[1] < 53; ++c[1])
      for (c[2] = c[1] + 1; c[2] < 53; ++c[2])
        for (c[3] = c[2] + 1; c[3] < 53; ++c[3])
          for (c[4] = c[3] + 1; c[4] < 53; ++c[4]) {
            for (int i = 0; i < 5; ++i) {
              SetCard(hand.slots[i], deck[c[i]].rankIndex, deck[c[i]].suitIndex, false);
            }
            const std::int32_t code = HoldStrategy::evaluate(hand);
            ASSERT_TRUE(code >= kNothing && code <= kRoyalFlush) << code;
            ++counts[code];
            ++total;
          }
  EXPECT_EQ(total, 2869685);
  // Four-card subsets of the ten straights' rank sets: 10 x 5, less the 9 runs of four
  // that two neighbouring straights share = 41; 5 of them lie in A K Q J T.
  constexpr long kJokerStraightRankSets = 41;
  // 4 natural royals; the joker with 4 of the 5 royal cards of a suit: 4 x 5.
  EXPECT_EQ(counts[kRoyalFlush], 4 + 4 * 5);
  // 9 natural per suit; the joker with 4 suited cards in a straight but not a royal.
  EXPECT_EQ(counts[kStraightFlush], 4 * 9 + 4 * (kJokerStraightRankSets - 5));
  // Four of a rank with any of the 49 other cards; three of a rank, the joker and one of
  // the 48 cards of other ranks.
  EXPECT_EQ(counts[kFourOfAKind], 13 * 49 + 13 * 4 * 48);
  // Natural: 13 x 4 threes x 12 x 6 pairs; the joker with two pair: C(13,2) x 6 x 6.
  EXPECT_EQ(counts[kFullHouse], 13 * 4 * 12 * 6 + 78 * 6 * 6);
  // Suited five that are no straight: C(13,5) - 10; the joker with suited four that are
  // no straight: C(13,4) - 41.
  EXPECT_EQ(counts[kFlush], 4 * (1287 - 10) + 4 * (715 - kJokerStraightRankSets));
  // Ten straights in 4^5 - 4 unsuited ways; the joker with 41 rank sets in 4^4 - 4.
  EXPECT_EQ(counts[kStraight], 10 * (1024 - 4) + kJokerStraightRankSets * (256 - 4));
  // Natural: 13 x 4 x C(12,2) x 4 x 4; the joker with a pair and two other ranks.
  EXPECT_EQ(counts[kThreeOfAKind], 13 * 4 * 66 * 16 + 13 * 6 * 66 * 16);
  // Two pairs and a natural fifth card of a third rank (with the joker it is a full house).
  EXPECT_EQ(counts[kTwoPair], 78 * 6 * 6 * 44);
}

TEST(CardModel, JokerAtAnyPositionAndToggles) {
  for (int i = 0; i < kHandSize; ++i) {
    GameSnapshot hand;
    SetCard(hand.slots[i], kJokerRank, kJokerSuit, false);
    EXPECT_EQ(hand.slots[i].present, 1);
    EXPECT_EQ(hand.slots[i].rankLetter, 'W');
    EXPECT_EQ(hand.slots[i].suitLetter, 'W');
  }
  // present, notHeld, holdWanted -> needs a toggle
  const struct {
    std::uint8_t present, notHeld, holdWanted;
    bool toggle;
  } cases[] = {
      {1, 1, 1, true},  {1, 0, 0, true},  {1, 1, 0, false}, {1, 0, 1, false},
      {0, 1, 1, false}, {0, 0, 0, false}, {0, 1, 0, false}, {0, 0, 1, false},
  };
  for (const auto& c : cases) {
    CardSlot slot;
    slot.present = c.present;
    slot.notHeld = c.notHeld;
    slot.holdWanted = c.holdWanted;
    EXPECT_EQ(NeedsToggle(slot), c.toggle) << int(c.present) << int(c.notHeld) << int(c.holdWanted);
  }
}

TEST(HoldStrategy, RuleNamesAreDistinct) {
  const std::int32_t codes[] = {
      kNothing,  kFourToFlush, kPair,      kHighPair,    kFourToStraight, kTwoPair,   kThreeOfAKind,
      kStraight, kFlush,       kFullHouse, kFourOfAKind, kStraightFlush,  kRoyalFlush};
  std::map<std::string, std::int32_t> seen;
  for (std::int32_t code : codes) {
    EXPECT_TRUE(seen.emplace(HoldStrategy::RuleName(code), code).second)
        << HoldStrategy::RuleName(code);
  }
  EXPECT_STREQ(HoldStrategy::RuleName(kFourToFlush), "four to a flush");
}

}  // namespace
}  // namespace quillon
