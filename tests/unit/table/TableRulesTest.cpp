// The practice table's rules: hand evaluation with the joker, the pay table, betting,
// dealing from preset hands, holds, the draw and the leave question.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "sim/TableGame.h"

namespace quillon::table {
namespace {

std::array<Card, 5> Hand(const std::string& text) {
  std::istringstream in(text);
  std::array<Card, 5> cards{};
  for (Card& c : cards) {
    std::string word;
    in >> word;
    const auto card = ParseCard(word);
    EXPECT_TRUE(card.has_value()) << word;
    c = card.value_or(Card{});
  }
  return cards;
}

HandCategory Eval(const std::string& text) {
  const auto cards = Hand(text);
  return Evaluate(std::span<const Card, 5>(cards));
}

TEST(TableRulesTest, EveryPayingCategoryWithAndWithoutTheJoker) {
  using C = HandCategory;
  const std::pair<const char*, HandCategory> cases[] = {
      {"As Ks Qs Js Ts", C::kNaturalRoyal},
      {"Th Jh Qh Kh Ah", C::kNaturalRoyal},
      {"As Ks Qs Jk Ts", C::kWildRoyal},
      {"9c 9d 9h 9s Jk", C::kFiveOfAKind},
      {"9c 8c 7c 6c 5c", C::kStraightFlush},
      {"Ad 2d 3d 4d 5d", C::kStraightFlush},  // the wheel, suited
      {"9c 8c Jk 6c 5c", C::kStraightFlush},
      {"Ks Qs Js Ts Jk", C::kWildRoyal},      // the joker makes the ace, not a K-high flush
      {"7s 7h 7d 7c 2h", C::kFourOfAKind},
      {"7s 7h 7d Jk 2h", C::kFourOfAKind},
      {"7s 7h 7d 2c 2h", C::kFullHouse},
      {"7s 7h Jk 2c 2h", C::kFullHouse},
      {"2h 9h Jh 4h Kh", C::kFlush},
      {"2h 9h Jk 4h 6h", C::kFlush},
      {"9s Td Jc Qh Kh", C::kStraight},
      {"As 2d 3c 4h 5h", C::kStraight},  // the wheel
      {"Ts Jd Qc Kh Ah", C::kStraight},
      {"As 2d Jk 4h 5h", C::kStraight},
      {"3s 3d 3c 9h Kh", C::kThreeOfAKind},
      {"3s 3d Jk 9h Kh", C::kThreeOfAKind},
      {"3s 3d 9c 9h Kh", C::kTwoPair},
      {"Ks Kd 9c 4h 2h", C::kKingsOrBetter},
      {"As Ad 9c 4h 2h", C::kKingsOrBetter},
      {"As Jk 9c 4h 2h", C::kKingsOrBetter},  // the joker pairs the ace
      {"Qs Qd 9c 4h 2h", C::kNothing},        // queens do not pay
      {"Qs Jk 9c 4h 2h", C::kNothing},
      {"Qs Kd Ac 3h 2h", C::kNothing},        // no wrap-around straight
      {"Js Qd Kc Ah 2h", C::kNothing},
      {"2s 4d 6c 8h Th", C::kNothing},
  };
  for (const auto& [hand, want] : cases) {
    EXPECT_EQ(Eval(hand), want) << hand;
  }
}

TEST(TableRulesTest, PayTableIsTheFullPayKingsOrBetterTable) {
  EXPECT_EQ(Payout(HandCategory::kNaturalRoyal, 1), 250);
  EXPECT_EQ(Payout(HandCategory::kNaturalRoyal, 4), 1000);
  EXPECT_EQ(Payout(HandCategory::kNaturalRoyal, 5), 4000);
  EXPECT_EQ(Payout(HandCategory::kFiveOfAKind, 5), 1000);
  EXPECT_EQ(Payout(HandCategory::kWildRoyal, 2), 200);
  EXPECT_EQ(Payout(HandCategory::kStraightFlush, 3), 150);
  EXPECT_EQ(Payout(HandCategory::kFourOfAKind, 1), 20);
  EXPECT_EQ(Payout(HandCategory::kFullHouse, 5), 35);
  EXPECT_EQ(Payout(HandCategory::kFlush, 2), 10);
  EXPECT_EQ(Payout(HandCategory::kStraight, 1), 3);
  EXPECT_EQ(Payout(HandCategory::kThreeOfAKind, 4), 8);
  EXPECT_EQ(Payout(HandCategory::kTwoPair, 5), 5);
  EXPECT_EQ(Payout(HandCategory::kKingsOrBetter, 3), 3);
  EXPECT_EQ(Payout(HandCategory::kNothing, 5), 0);
  // The table lists every paying category once, best first.
  std::set<HandCategory> seen;
  for (std::size_t i = 0; i < kPayTable.size(); ++i) {
    EXPECT_TRUE(seen.insert(kPayTable[i].category).second);
    if (i > 0) {
      EXPECT_LT(kPayTable[i].category, kPayTable[i - 1].category);
    }
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCategoryCount - 1));
}

TEST(TableRulesTest, CardNotationRoundTripsAndRefusesNonsense) {
  for (int i = 0; i < kDeckSize; ++i) {
    const Card c = DeckCard(i);
    EXPECT_EQ(ParseCard(FormatCard(c)), std::optional<Card>(c)) << FormatCard(c);
  }
  EXPECT_EQ(FormatCard(Card{8, kDiamonds}), "Td");
  EXPECT_EQ(FormatCard(Card{12, kSpades}), "As");
  EXPECT_EQ(FormatCard(Card::Joker()), "Jk");
  for (const char* bad : {"", "A", "1s", "Ax", "10s", "Jkk", "Js ", "ts"}) {
    EXPECT_FALSE(ParseCard(bad).has_value()) << bad;
  }
}

TableOptions WithDeals(const std::string& deals, std::int64_t tokens = 1000, int leaveEvery = 0) {
  TableOptions o;
  o.startTokens = tokens;
  o.leaveEvery = leaveEvery;
  std::string error;
  EXPECT_TRUE(ParseDeals(deals, o.deals, error)) << error;
  return o;
}

TEST(TableRulesTest, BetOneWrapsAndBetMaxSetsFiveOnlyOnTheBetScreen) {
  TableGame game(TableOptions{});
  EXPECT_EQ(game.View().bet, 0);
  EXPECT_FALSE(game.Deal());  // no bet yet: nothing to deal
  std::vector<int> bets;
  for (int i = 0; i < 7; ++i) {
    game.BetOne();
    bets.push_back(game.View().bet);
  }
  EXPECT_EQ(bets, (std::vector<int>{1, 2, 3, 4, 5, 1, 2}));
  EXPECT_TRUE(game.BetMax());
  EXPECT_EQ(game.View().bet, 5);
  ASSERT_TRUE(game.Deal());
  EXPECT_FALSE(game.BetOne());
  EXPECT_FALSE(game.BetMax());
  EXPECT_FALSE(game.Deal());
  EXPECT_EQ(game.View().bet, 5);
}

TEST(TableRulesTest, AHandTakesTheBetReplacesUnheldCardsInOrderAndPays) {
  // Dealt: a pair of kings beside four suited cards; replacements come in order.
  TableGame game(WithDeals("Kh Kd 2h 7h 9h Ks 3c Jk 4d 5s"));
  game.BetOne();
  game.BetOne();
  ASSERT_TRUE(game.Deal());
  EXPECT_EQ(game.View().tokens, 998);
  EXPECT_EQ(game.View().phase, TablePhase::kDealt);
  EXPECT_EQ(game.View().showing, HandCategory::kKingsOrBetter);
  EXPECT_TRUE(game.ToggleHold(0));
  EXPECT_TRUE(game.ToggleHold(1));
  EXPECT_TRUE(game.ToggleHold(4));
  EXPECT_TRUE(game.ToggleHold(4));  // toggled back
  EXPECT_FALSE(game.ToggleHold(5));
  ASSERT_TRUE(game.Draw());
  const HandRecord& r = game.LastHand();
  EXPECT_EQ(r.hand, 1);
  EXPECT_EQ(r.bet, 2);
  EXPECT_EQ(r.held, (std::array<bool, 5>{true, true, false, false, false}));
  EXPECT_EQ(r.final, Hand("Kh Kd Ks 3c Jk"));
  EXPECT_EQ(r.category, HandCategory::kFourOfAKind);
  EXPECT_EQ(r.payout, 40);
  EXPECT_EQ(r.tokens, 1038);
  EXPECT_EQ(game.View().tokens, 1038);
  EXPECT_EQ(game.View().phase, TablePhase::kBetting);
  EXPECT_EQ(game.View().bet, 2);  // the last bet is kept
  EXPECT_EQ(game.View().handsPlayed, 1);
  EXPECT_EQ(HandRecordJson(r),
            "{\"hand\":1,\"bet\":2,\"dealt\":[\"Kh\",\"Kd\",\"2h\",\"7h\",\"9h\"],"
            "\"held\":[1,1,0,0,0],\"final\":[\"Kh\",\"Kd\",\"Ks\",\"3c\",\"Jk\"],"
            "\"category\":\"four of a kind\",\"payout\":40,\"tokens\":1038}");
}

TEST(TableRulesTest, NaturalRoyalAtFiveTokensPaysFourThousand) {
  TableGame game(WithDeals("As Ks Qs Js Ts 2c 3c 4c 5c 6c"));
  game.BetMax();
  game.Deal();
  for (int i = 0; i < 5; ++i) game.ToggleHold(i);
  game.Draw();
  EXPECT_EQ(game.LastHand().category, HandCategory::kNaturalRoyal);
  EXPECT_EQ(game.LastHand().payout, 4000);
  EXPECT_EQ(game.View().tokens, 1000 - 5 + 4000);
}

TEST(TableRulesTest, ShuffledHandsAreDeterministicPerSeedAndNeverRepeatACard) {
  auto play = [](std::uint32_t seed) {
    TableOptions o;
    o.seed = seed;
    TableGame game(o);
    game.BetOne();
    std::vector<std::string> seen;
    for (int hand = 0; hand < 50; ++hand) {
      game.Deal();
      game.Draw();
      std::set<std::string> distinct;
      for (const Card& c : game.LastHand().dealt) distinct.insert(FormatCard(c));
      for (int i = 0; i < 5; ++i) {
        if (!game.LastHand().held[i]) distinct.insert(FormatCard(game.LastHand().final[i]));
      }
      EXPECT_EQ(distinct.size(), 10u);  // five dealt and five replacements, all different
      seen.push_back(HandRecordJson(game.LastHand()));
    }
    return seen;
  };
  EXPECT_EQ(play(42), play(42));
  EXPECT_NE(play(42), play(43));
}

TEST(TableRulesTest, PresetHandsComeFirstThenTheShuffledDeck) {
  TableOptions o = WithDeals("2c 3c 4c 5c 6c 7c 8c 9c Tc Jc");
  TableGame game(o);
  game.BetOne();
  game.Deal();
  EXPECT_EQ(game.View().cards, Hand("2c 3c 4c 5c 6c"));
  game.Draw();
  EXPECT_EQ(game.LastHand().final, Hand("7c 8c 9c Tc Jc"));
  EXPECT_EQ(game.LastHand().category, HandCategory::kStraightFlush);
  game.Deal();  // the deals ran out: an ordinary shuffled hand
  EXPECT_EQ(game.View().phase, TablePhase::kDealt);
}

TEST(TableRulesTest, DealsFileErrorsNameTheLine) {
  const std::pair<const char*, const char*> bad[] = {
      {"As Ks Qs Js Ts 2c 3c 4c 5c", "line 1: 9 cards"},
      {"# comment\n\nAs Ks Qs Js Ts 2c 3c 4c 5c 6c 7c", "line 3: more than ten"},
      {"As Ks Qs Js Ts 2c 3c 4c 5c Xx", "line 1: \"Xx\" is not a card"},
      {"As Ks Qs Js Ts 2c 3c 4c 5c As", "line 1: As appears twice"},
  };
  for (const auto& [text, message] : bad) {
    std::vector<PresetDeal> deals(1);
    std::string error;
    EXPECT_FALSE(ParseDeals(text, deals, error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << error;
    EXPECT_EQ(deals.size(), 1u);  // untouched
  }
  std::vector<PresetDeal> deals;
  std::string error;
  ASSERT_TRUE(ParseDeals("# two hands\nAs,Ks,Qs,Js,Ts,2c,3c,4c,5c,6c\r\n"
                         "Jk 2D 3d 4d 5d 6d 7d 8d 9d Td\n",
                         deals, error))
      << error;
  ASSERT_EQ(deals.size(), 2u);
  EXPECT_EQ(deals[1].cards[0], Card::Joker());
}

TEST(TableRulesTest, RunningOutOfTokensAsksAndStayingRefills) {
  // Three tokens at a bet of two: one losing hand leaves one token.
  TableGame game(WithDeals("2c 4d 6h 8s Tc 3c 5d 7h 9s Jd", 3));
  game.BetOne();
  game.BetOne();
  game.Deal();
  game.Draw();
  EXPECT_EQ(game.View().tokens, 1);
  ASSERT_TRUE(game.LeaveQuestionOpen());
  EXPECT_FALSE(game.BetOne());  // the table waits for the answer
  game.AnswerStay();
  EXPECT_FALSE(game.LeaveQuestionOpen());
  EXPECT_FALSE(game.WantsToLeave());
  EXPECT_EQ(game.View().tokens, 3);  // refilled to the start value

  // Lowering nothing and dealing with too few tokens asks again instead of dealing.
  TableGame poor(WithDeals("", 1));
  poor.BetMax();
  EXPECT_TRUE(poor.Deal());
  EXPECT_TRUE(poor.LeaveQuestionOpen());
  EXPECT_EQ(poor.View().phase, TablePhase::kBetting);
  poor.AnswerLeave();
  EXPECT_TRUE(poor.WantsToLeave());
}

TEST(TableRulesTest, LeaveEveryNHandsAsksAfterEachNthHandWithoutRefilling) {
  TableOptions o;
  o.leaveEvery = 2;
  TableGame game(o);
  game.BetOne();
  std::vector<int> askedAfter;
  for (int hand = 1; hand <= 6; ++hand) {
    game.Deal();
    game.Draw();
    if (game.LeaveQuestionOpen()) {
      askedAfter.push_back(hand);
      const std::int64_t tokens = game.View().tokens;
      game.AnswerStay();
      EXPECT_EQ(game.View().tokens, tokens);
    }
  }
  EXPECT_EQ(askedAfter, (std::vector<int>{2, 4, 6}));
}

}  // namespace
}  // namespace quillon::table
