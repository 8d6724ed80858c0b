#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/CardNotation.h"

namespace quillon {
namespace {

TEST(CardNotation, EveryCardOfTheDeckRoundTrips) {
  std::set<std::string> texts;
  for (int rank = 0; rank <= kJokerRank; ++rank) {
    for (int suit = 0; suit < (rank == kJokerRank ? 1 : 4); ++suit) {
      const Card card = rank == kJokerRank ? kJokerCard : Card{rank, suit};
      const std::string text = FormatCard(card);
      EXPECT_EQ(ParseCard(text), card) << text;
      texts.insert(text);
    }
  }
  EXPECT_EQ(texts.size(), 53u);
}

TEST(CardNotation, ParsesRanksSuitsAndTheJoker) {
  const struct {
    const char* text;
    std::int32_t rank, suit;
  } cases[] = {
      {"2d", 0, 0},  {"9c", 7, 3},  {"Td", 8, 0},   {"Jh", 9, 1},  {"Qs", 10, 2}, {"Kc", 11, 3},
      {"As", 12, 2}, {"AS", 12, 2}, {"tH", -1, -1}, {"Jk", 13, 4}, {"JK", 13, 4},
  };
  for (const auto& c : cases) {
    const std::optional<Card> card = ParseCard(c.text);
    if (c.rank < 0) {
      EXPECT_FALSE(card) << c.text;
    } else {
      ASSERT_TRUE(card) << c.text;
      EXPECT_EQ(*card, (Card{c.rank, c.suit})) << c.text;
    }
  }
  for (const char* bad : {"", "A", "Ass", "1s", "10s", "Ax", "xs", "jk", "Jj", "--", "W"}) {
    EXPECT_FALSE(ParseCard(bad)) << '"' << bad << '"';
  }
  EXPECT_EQ(FormatCard(Card{13, 0}), "??");
  EXPECT_EQ(FormatCard(Card{-1, 0}), "??");
  EXPECT_EQ(FormatCard(Card{0, 4}), "??");
}

TEST(CardNotation, SlotsWithAndWithoutCards) {
  CardSlot slot;
  ASSERT_TRUE(ParseSlot("Jk", slot));
  EXPECT_EQ(slot.present, 1);
  EXPECT_EQ(slot.notHeld, 1);
  EXPECT_EQ(slot.rankLetter, 'W');
  EXPECT_EQ(slot.suitLetter, 'W');
  EXPECT_EQ(FormatSlot(slot), "Jk");

  ASSERT_TRUE(ParseSlot("Qs", slot));
  EXPECT_EQ(slot.rankLetter, 'Q');
  EXPECT_EQ(slot.suitLetter, 'C');  // spades carry the letter 'C' by index
  EXPECT_EQ(FormatSlot(slot), "Qs");

  slot.holdWanted = 1;
  EXPECT_FALSE(ParseSlot("Qx", slot));
  EXPECT_EQ(slot.holdWanted, 1) << "a failed parse leaves the slot alone";

  ASSERT_TRUE(ParseSlot("--", slot));
  EXPECT_EQ(slot.present, 0);
  EXPECT_EQ(slot.holdWanted, 0);
  EXPECT_EQ(FormatSlot(slot), "--");
}

TEST(CardNotation, HandLines) {
  GameSnapshot hand;
  hand.handCode = 9;
  EXPECT_FALSE(ParseHand(" \tAs Kh\t-- 9c  Jk\r", hand));
  EXPECT_EQ(hand.handCode, 0);
  std::string back;
  for (const CardSlot& slot : hand.slots) back += FormatSlot(slot) + " ";
  EXPECT_EQ(back, "As Kh -- 9c Jk ");
  EXPECT_FALSE(ParseHand("-- -- -- -- --", hand)) << "empty positions may repeat";

  using E = HandParseError;
  const struct {
    const char* line;
    E::Kind kind;
    const char* token;
    const char* message;
  } errors[] = {
      {"As Ks Qs Js", E::kTooFewCards, "As Ks Qs Js",
       "expected 5 cards, found 4 in \"As Ks Qs Js\""},
      {"", E::kTooFewCards, "", "expected 5 cards, found 0 in \"\""},
      {"As Ks Qs Js Ts 9s", E::kTooManyCards, "9s", "more than 5 cards, first extra token \"9s\""},
      {"As Ks 1s Js Ts", E::kUnknownCard, "1s", "unknown card \"1s\""},
      {"As Ks Qs Js Ts9s", E::kUnknownCard, "Ts9s", "unknown card \"Ts9s\""},
      {"As Ks Qs As Ts", E::kDuplicateCard, "As", "card \"As\" appears twice"},
      {"Jk Ks Qs JK Ts", E::kDuplicateCard, "JK", "card \"JK\" appears twice"},
      {"As Ks Qs aS\x01 Ts", E::kUnknownCard, "aS\x01", "unknown card \"aS\\x01\""},
  };
  for (const auto& e : errors) {
    const std::optional<HandParseError> error = ParseHand(e.line, hand);
    ASSERT_TRUE(error) << e.line;
    EXPECT_EQ(error->kind, e.kind) << e.line;
    EXPECT_EQ(error->token, e.token) << e.line;
    EXPECT_EQ(DescribeHandParseError(*error).rfind(e.message, 0), 0u)
        << DescribeHandParseError(*error);
  }
  const std::optional<HandParseError> longToken =
      ParseHand("As Ks Qs Js " + std::string(1000, 'x'), hand);
  ASSERT_TRUE(longToken);
  EXPECT_LT(DescribeHandParseError(*longToken).size(), 200u);
}

}  // namespace
}  // namespace quillon
