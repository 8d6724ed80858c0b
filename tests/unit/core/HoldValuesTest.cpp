// The hand ranking, pay tables and expected values against plain enumerations written
// here: a brute-force ranking that tries every card for the joker, and a draw-by-draw
// walk over the 48 unseen cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/CardNotation.h"
#include "core/HandRank.h"
#include "core/HoldValues.h"
#include "core/PayTable.h"
#include "core/StrategyReturn.h"

namespace quillon {
namespace {

using C = HandCategory;

// Ranking of five natural cards written out plainly; a card may repeat (the joker standing
// in for a card already in the hand), which is how five of a kind arises.
C PlainNatural(const int rank[5], const int suit[5], bool wild) {
  int count[13] = {};
  for (int i = 0; i < 5; ++i) ++count[rank[i]];
  const bool flush = std::all_of(suit, suit + 5, [&](int s) { return s == suit[0]; });
  int most = 0, pairs = 0, distinct = 0;
  for (int r = 0; r < 13; ++r) {
    most = std::max(most, count[r]);
    pairs += count[r] == 2;
    distinct += count[r] > 0;
  }
  bool straight = false, royal = false;
  if (distinct == 5) {
    int low = 0, high = 12;
    while (count[low] == 0) ++low;
    while (count[high] == 0) --high;
    straight = high - low == 4 || (count[12] && count[0] && count[1] && count[2] && count[3]);
    royal = low == 8 && high == 12;
  }
  if (most == 5) return C::kFiveOfAKind;
  if (straight && flush)
    return royal ? (wild ? C::kWildRoyal : C::kNaturalRoyal) : C::kStraightFlush;
  if (most == 4) return C::kFourOfAKind;
  if (most == 3 && pairs == 1) return C::kFullHouse;
  if (flush) return C::kFlush;
  if (straight) return C::kStraight;
  if (most == 3) return C::kThreeOfAKind;
  if (pairs == 2) return C::kTwoPair;
  if (pairs == 1 && (count[11] == 2 || count[12] == 2)) return C::kKingsOrBetter;
  return C::kNothing;
}

C PlainRank(const std::uint8_t cards[5]) {
  int rank[5], suit[5], joker = -1;
  for (int i = 0; i < 5; ++i) {
    if (cards[i] == kJokerCardIndex) joker = i;
    rank[i] = cards[i] / 4;
    suit[i] = cards[i] % 4;
  }
  if (joker < 0) return PlainNatural(rank, suit, false);
  C best = C::kNothing;
  for (int c = 0; c < 52; ++c) {
    rank[joker] = c / 4;
    suit[joker] = c % 4;
    best = std::max(best, PlainNatural(rank, suit, true));
  }
  return best;
}

// PlainRank of every hand once, by colex index (the order NextColexSet walks them in).
const std::vector<C>& PlainTable() {
  static const std::vector<C> table = [] {
    std::vector<C> t;
    t.reserve(kAllDeals);
    std::uint8_t h[5] = {0, 1, 2, 3, 4};
    do {
      t.push_back(PlainRank(h));
    } while (NextColexSet(h, 5));
    return t;
  }();
  return table;
}

C PlainRankSorted(std::uint8_t cards[5]) {
  std::sort(cards, cards + 5);
  return PlainTable()[HoldValueTable::SubsetIndex(std::span<const std::uint8_t>(cards, 5))];
}

std::array<std::uint8_t, 5> Cards(const std::string& text) {
  GameSnapshot hand;
  EXPECT_FALSE(ParseHand(text, hand).has_value()) << text;
  std::array<std::uint8_t, 5> cards{};
  EXPECT_TRUE(SnapshotCards(hand, cards)) << text;
  return cards;
}

HoldMask Marks(const std::string& marks) {
  HoldMask m = 0;
  for (int i = 0; i < 5; ++i) m |= marks[i] == '1' ? (1u << i) : 0;
  return m;
}

TEST(HandRankTest, EveryHandMatchesTheBruteForceRanking) {
  std::uint8_t h[5] = {0, 1, 2, 3, 4};
  std::int64_t hands = 0, mismatches = 0;
  const std::vector<std::uint8_t>& table = AllHandCategories();
  const std::vector<C>& plain = PlainTable();
  ASSERT_EQ(plain.size(), static_cast<std::size_t>(kAllDeals));
  do {
    const C want = plain[hands];
    const C got = RankHand(std::span<const std::uint8_t, 5>(h));
    if (got != want && ++mismatches <= 5) {
      ADD_FAILURE() << "cards " << int(h[0]) << " " << int(h[1]) << " " << int(h[2]) << " "
                    << int(h[3]) << " " << int(h[4]) << ": " << CategoryLogName(got)
                    << " != " << CategoryLogName(want);
    }
    // The precomputed table is indexed in the same colex order.
    if (static_cast<C>(table[hands]) != got) ++mismatches;
    ++hands;
  } while (NextColexSet(h, 5));
  EXPECT_EQ(hands, kAllDeals);
  EXPECT_EQ(mismatches, 0);
}

TEST(HandRankTest, OutOfRangeAndDoubleJokerRankAsNothing) {
  const std::uint8_t twoJokers[5] = {52, 52, 48, 49, 50};
  const std::uint8_t outside[5] = {60, 0, 1, 2, 3};
  EXPECT_EQ(RankHand(std::span<const std::uint8_t, 5>(twoJokers)), C::kNothing);
  EXPECT_EQ(RankHand(std::span<const std::uint8_t, 5>(outside)), C::kNothing);
}

class HoldValuesTest : public testing::Test {
 protected:
  static const HoldValueTable& FullPay() {
    static const HoldValueTable table(FullPayTable(), 5);
    return table;
  }
};

// Every hold of a few hands, draw by draw: exact totals must agree.
TEST_F(HoldValuesTest, AllHoldsMatchAWalkOverEveryDraw) {
  const PayTable& pay = FullPayTable();
  const struct {
    const char* hand;
    int bet;  // the bet matters for the natural royal only
  } cases[] = {{"As Ks Qs Js Jk", 5},
               {"As Ks Qs Js Jk", 1},
               {"2c 7d 9h Js 4s", 5},
               {"Kd Kh Jk 5c 5s", 5},
               {"Th 9h 6h 5h Ac", 5}};
  for (const auto& [text, bet] : cases) {
    const HoldValueTable table(pay, bet);
    {
      const auto dealt = Cards(text);
      HoldAdvice advice;
      ASSERT_TRUE(table.advise(std::span<const std::uint8_t, 5>(dealt), advice));
      std::vector<std::uint8_t> unseen;
      for (int c = 0; c < kDeckCards; ++c) {
        if (std::find(dealt.begin(), dealt.end(), c) == dealt.end()) unseen.push_back(c);
      }
      ASSERT_EQ(unseen.size(), 48u);
      for (unsigned hold = 0; hold < 32; ++hold) {
        std::uint8_t final[5];
        int kept = 0;
        for (int i = 0; i < 5; ++i) {
          if (hold & (1u << i)) final[kept++] = dealt[i];
        }
        const int need = 5 - kept;
        std::int64_t total = 0, draws = 0;
        // Every choice of `need` of the 48, by index tuples in increasing order.
        std::vector<int> pick(need);
        for (int i = 0; i < need; ++i) pick[i] = i;
        while (true) {
          for (int i = 0; i < need; ++i) final[kept + i] = unseen[pick[i]];
          std::uint8_t sorted[5];
          std::copy(final, final + 5, sorted);
          total += pay.Payout(PlainRankSorted(sorted), bet);
          ++draws;
          int i = need - 1;
          while (i >= 0 && pick[i] == 48 - need + i) --i;
          if (i < 0) break;
          ++pick[i];
          for (int j = i + 1; j < need; ++j) pick[j] = pick[j - 1] + 1;
        }
        EXPECT_EQ(draws, HoldAdvice::Draws(static_cast<HoldMask>(hold)));
        EXPECT_EQ(advice.totals[hold], total) << text << " hold " << hold << " bet " << bet;
      }
    }
  }
}

TEST_F(HoldValuesTest, ValuesWorkedOutByHand) {
  const struct {
    const char* hand;
    const char* hold;
    double perCoin;
  } cases[] = {
      // Pat hands pay what they are: a wild royal 100, a natural royal 4000 / 5 coins.
      {"As Ks Qs Js Jk", "11111", 100.0},
      {"As Ks Qs Js Ts", "11111", 800.0},
      // An open-ended 2-3-4-5: four aces, four sixes and the joker make a straight.
      {"2c 3d 4h 5s 9c", "11110", 9.0 * 3 / 48},
      // Four to the royal with the joker gone: only the ten of spades completes it (800), any
      // other spade a flush (5), another ten a straight (3), a king or an ace
      // pairs for 1.
      {"As Ks Qs Js Jk", "11110", (800.0 + 8 * 5 + 3 * 3 + 6 * 1) / 48},
  };
  for (const auto& c : cases) {
    HoldAdvice advice;
    ASSERT_TRUE(FullPay().advise(std::span<const std::uint8_t, 5>(Cards(c.hand)), advice));
    EXPECT_NEAR(advice.Value(Marks(c.hold)), c.perCoin, 1e-12) << c.hand << " " << c.hold;
  }
}

TEST_F(HoldValuesTest, BestHoldAndSnapshotInput) {
  GameSnapshot hand;
  ASSERT_FALSE(ParseHand("3c Jk 8d Kh 2s", hand).has_value());
  HoldAdvice advice;
  ASSERT_TRUE(FullPay().advise(hand, advice));
  for (unsigned h = 0; h < 32; ++h) {
    EXPECT_GE(advice.Value(advice.best), advice.Value(static_cast<HoldMask>(h)));
  }
  EXPECT_TRUE(advice.best & 2) << "the joker is always worth keeping here";

  // Empty slots and repeated cards have no value; the advice is left alone.
  const HoldAdvice before = advice;
  for (const char* bad : {"3c Jk -- Kh 2s", "3c Jk 3c Kh 2s"}) {
    ParseHand(bad, hand);  // the repeat is refused by the parser; write it in by hand
    if (std::string(bad).find("3c Jk 3c") == 0) SetCard(hand.slots[2], 1, 3, false);
    EXPECT_FALSE(FullPay().advise(hand, advice)) << bad;
    EXPECT_EQ(advice.totals, before.totals);
  }
  const std::uint8_t outside[5] = {0, 1, 2, 3, 53};
  EXPECT_FALSE(FullPay().advise(std::span<const std::uint8_t, 5>(outside), advice));
}

TEST(HoldTieRuleTest, EqualValuesPreferMoreCardsThenTheLeftmost) {
  const struct {
    std::vector<std::pair<const char*, std::int64_t>> perDraw;  // marks, value per draw
    const char* best;
  } cases[] = {
      {{{"00000", 0}}, "11111"},                              // all equal (nothing): hold all
      {{{"11000", 3}, {"10100", 3}, {"00000", 0}}, "11000"},  // same size: leftmost marks
      {{{"10000", 2}, {"01100", 2}}, "01100"},                // more cards beat leftmost
      {{{"10000", 2}, {"01100", 1}}, "10000"},                // value first
      {{{"00001", 7}, {"11110", 7}, {"11101", 6}}, "11110"},
  };
  for (const auto& c : cases) {
    std::array<std::int64_t, kHoldCount> totals{};
    for (const auto& [marks, value] : c.perDraw) {
      totals[Marks(marks)] = value * HoldAdvice::Draws(Marks(marks));
    }
    EXPECT_EQ(HoldAdvice::ChooseBest(totals), Marks(c.best)) << c.best;
  }
}

// Real hands with tied best holds follow the rule. Ties come with the joker (holding it
// with one of two equivalent cards), so the deals searched are those with the joker.
TEST_F(HoldValuesTest, TiedHandsFollowTheRule) {
  std::uint8_t d[5] = {0, 1, 2, 3, kJokerCardIndex};
  int ties = 0;
  HoldAdvice advice;
  for (bool more = true; more && ties < 100; more = NextColexSet(d, 4, kJokerCardIndex)) {
    FullPay().advise(std::span<const std::uint8_t, 5>(d), advice);
    std::vector<HoldMask> tied;
    for (unsigned h = 0; h < 32; ++h) {
      // Equal exact values: totals / draws compared by cross-multiplying.
      if (advice.totals[h] * HoldAdvice::Draws(advice.best) ==
          advice.totals[advice.best] * HoldAdvice::Draws(static_cast<HoldMask>(h))) {
        tied.push_back(static_cast<HoldMask>(h));
      }
    }
    if (tied.size() > 1) {
      ++ties;
      // The rule's pick written out: most cards, then the marks string largest.
      const auto text = [](HoldMask m) {
        std::string s;
        for (int i = 0; i < 5; ++i) s += (m >> i) & 1 ? '1' : '0';
        return s;
      };
      const HoldMask want =
          *std::max_element(tied.begin(), tied.end(), [&](HoldMask a, HoldMask b) {
            const int ka = __builtin_popcount(a), kb = __builtin_popcount(b);
            return ka != kb ? ka < kb : text(a) < text(b);
          });
      EXPECT_EQ(advice.best, want);
    }
  }
  EXPECT_GT(ties, 0) << "no tied hand found to check";
}

TEST(PayTableTest, TextFormReadsBackAndBuiltInsAreFound) {
  for (const PayTable& builtIn : BuiltInPayTables()) {
    PayTable read;
    ASSERT_FALSE(ParsePayTable(FormatPayTable(builtIn), read).has_value()) << builtIn.name;
    EXPECT_EQ(read, builtIn);
    EXPECT_EQ(FindBuiltInPayTable(builtIn.name), &builtIn);
  }
  EXPECT_EQ(FullPayTable().name, "full-pay");
  EXPECT_EQ(FullPayTable().Payout(C::kNaturalRoyal, 5), 4000);
  EXPECT_EQ(FullPayTable().Payout(C::kNaturalRoyal, 4), 1000);
  EXPECT_EQ(FullPayTable().Payout(C::kFourOfAKind, 3), 60);
  EXPECT_EQ(FullPayTable().Payout(C::kNothing, 5), 0);
  EXPECT_EQ(FindBuiltInPayTable("no-such-table"), nullptr);
}

TEST(PayTableTest, MalformedFilesNameTheLine) {
  const std::string good = FormatPayTable(FullPayTable());
  const auto replace = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    std::string text;
    int line;
    const char* message;
  } cases[] = {
      {replace("flush: 5\n", "flush 5\n"), 8, "expected \"hand: payout\""},
      {replace("flush: 5\n", "flusher: 5\n"), 8, "unknown hand \"flusher\""},
      {replace("flush: 5\n", "flush: five\n"), 8, "payout \"five\" is not a whole number"},
      {replace("flush: 5\n", "flush: -5\n"), 8, "is not a whole number"},
      {replace("flush: 5\n", "flush: 5 25\n"), 8, "only the natural royal flush"},
      {replace("flush: 5\n", "flush: 99999999999\n"), 8, "is not a whole number"},
      {replace("flush: 5\n", ""), 12, "no payout for \"flush\""},
      {replace("flush: 5\n", "flush: 5\nfull house: 7\n"), 9,
       "\"full house\" given twice (first on line 7)"},
      {replace("flush: 5\n", "flush: 8\n"), 7, "\"full house\" pays less than \"flush\""},
      {replace("4000", "900"), 2, "below five of a kind's"},
      {"", 1, "no payout for \"natural royal flush\""},
  };
  for (const auto& c : cases) {
    PayTable table = FullPayTable();
    const auto error = ParsePayTable(c.text, table);
    ASSERT_TRUE(error.has_value()) << c.text;
    EXPECT_EQ(error->line, c.line) << c.text;
    EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
    EXPECT_EQ(table, FullPayTable()) << "a failed read leaves the table alone";
  }
  // Comments, blank lines, spaces and CRLF are fine.
  PayTable table;
  EXPECT_FALSE(ParsePayTable("# mine\r\n\r\n" + replace("flush: 5\n", "  flush :  6 \r\n"), table));
  EXPECT_EQ(table.perCoin[static_cast<int>(C::kFlush)], 6);
}

TEST(PayTableTest, LoadsANameOrAFile) {
  PayTable table;
  std::string error;
  EXPECT_TRUE(LoadPayTable("17-7-5", table, error));
  EXPECT_EQ(table.perCoin[static_cast<int>(C::kFourOfAKind)], 17);

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("quillon-paytable-" + std::to_string(std::random_device{}()));
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  const std::string dir = folder.string();
  const std::string path = dir + "/mine.txt";
  std::ofstream(path) << "natural royal flush: 250\nfive of a kind: 200\nwild royal flush: 100\n"
                         "straight flush: 50\nfour of a kind: 20\nfull house: 7\nflush: 5\n"
                         "straight: 3\nthree of a kind: 2\ntwo pair: 1\nkings or better: 2\n";
  EXPECT_FALSE(LoadPayTable(path, table, error));
  EXPECT_EQ(error, path + ": line 10: \"two pair\" pays less than \"kings or better\"");
  EXPECT_FALSE(LoadPayTable(dir + "/missing.txt", table, error));
  EXPECT_NE(error.find("unknown pay table"), std::string::npos);
  std::filesystem::remove_all(folder);
}

// The long-run returns over all deals: the best strategy against the published figure
// for full pay, and both against a second, independent sum of the per-deal values.
TEST_F(HoldValuesTest, StrategyReturnsOverEveryDeal) {
  const StrategyReturn best = ComputeStrategyReturn(FullPay(), StrategyKind::kBest);
  EXPECT_EQ(best.PercentText(2), "100.65");
  const StrategyReturn rules = ComputeStrategyReturn(FullPay(), StrategyKind::kRules);
  EXPECT_NEAR(rules.Percent(), 94.0, 0.5);
  EXPECT_LT(rules.Percent(), best.Percent());
  for (const StrategyReturn* r : {&best, &rules}) {
    std::int64_t sum = 0;
    for (const std::int64_t w : r->categoryWeight) sum += w;
    EXPECT_EQ(sum, r->denominator) << "the probabilities add up to one";
  }

  // The same return from the advice's own totals, deal by deal.
  long double perDeal = 0;
  std::uint8_t d[5] = {0, 1, 2, 3, 4};
  HoldAdvice advice;
  do {
    FullPay().advise(std::span<const std::uint8_t, 5>(d), advice);
    perDeal += advice.Value(advice.best);
  } while (NextColexSet(d, 5));
  EXPECT_NEAR(static_cast<double>(100 * perDeal / kAllDeals), best.Percent(), 1e-9);
}

}  // namespace
}  // namespace quillon
