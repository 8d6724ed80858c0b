// Reading the game screen: classification, tokens, bet, cards, HELD marks and hand counting,
// with the practice table's renderer drawing the canvas of a fake desktop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>

#include "monitor/CanvasLayout.h"
#include "monitor/GameMonitor.h"
#include "tests/unit/monitor/TableDesk.h"

namespace quillon {
namespace {

using testing::BettingView;
using testing::C;
using testing::DealtView;
using testing::Paint;
using testing::TableDesk;

const std::array<table::Card, 5> kHandA = {C("Th"), C("Ks"), C("Jk"), C("2d"), C("Ac")};
const std::array<table::Card, 5> kHandB = {C("9c"), C("9d"), C("Qh"), C("5s"), C("7h")};
const std::array<bool, 5> kNoneHeld = {false, false, false, false, false};

class MonitorScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { monitor.gameWindow().SetWindow(d.canvas); }

  GameSnapshot Snapshot() {
    GameSnapshot snapshot;
    monitor.CopySnapshot(snapshot);
    return snapshot;
  }

  // Expects slot i to hold the table card, with the HELD mark as given.
  void ExpectCard(const GameSnapshot& snapshot, int i, table::Card card, bool held) {
    const CardSlot& slot = snapshot.slots[i];
    SCOPED_TRACE("slot " + std::to_string(i) + " " + table::FormatCard(card));
    EXPECT_EQ(slot.present, 1);
    EXPECT_EQ(slot.rankIndex, card.rank);
    EXPECT_EQ(slot.suitIndex, card.suit);
    EXPECT_EQ(slot.rankLetter, kRankLetters[card.rank]);
    EXPECT_EQ(slot.suitLetter, kSuitLetters[card.suit]);
    EXPECT_EQ(slot.notHeld, held ? 0 : 1);
    EXPECT_EQ(slot.holdWanted, 0);
  }

  TableDesk d;
  CGameMonitor monitor{d.desk};
};

TEST_F(MonitorScreenTest, ClassifiesEachScreenAndReadsOnlyItsFields) {
  struct Case {
    const char* name;
    table::TableView view;
    bool dialog;
    std::int32_t state;
    std::int32_t tokens;  // after, starting from -1
    std::int32_t bet;     // after, starting from -1
    bool cardsRead;       // the snapshot holds the cards of the view after
  };
  const Case cases[] = {
      {"bet screen before any bet", BettingView(1000, 0), false, AwaitingBet, 1000, -1, false},
      {"BET ONE and DEAL both shown: ready to deal, tokens not read", BettingView(1000, 3), false,
       ReadyToDeal, -1, 3, false},
      {"dealt, first seen: tokens and bet read", DealtView(kHandA, kNoneHeld, 995, 5), false,
       HandDealt, 995, 5, true},
      {"the leave dialog wins over every button", BettingView(1000, 2), true, LeaveGameDialog, -1,
       -1, false},
      {"the leave dialog over dealt cards reads nothing", DealtView(kHandA, kNoneHeld, 995, 5),
       true, LeaveGameDialog, -1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGameMonitor fresh(d.desk);
    fresh.gameWindow().SetWindow(d.canvas);
    d.Show(c.view);
    if (c.dialog) d.OpenLeaveDialog();
    EXPECT_EQ(fresh.ClassifyScreen(), c.state);
    EXPECT_EQ(fresh.tokens(), c.tokens);
    EXPECT_EQ(fresh.bet(), c.bet);
    GameSnapshot snapshot;
    fresh.CopySnapshot(snapshot);
    for (const CardSlot& slot : snapshot.slots) EXPECT_EQ(slot.present, c.cardsRead ? 1 : 0);
    EXPECT_EQ(fresh.handsPlayed(), 0);
    if (c.dialog) d.CloseLeaveDialog();
  }
}

TEST_F(MonitorScreenTest, LeaveGameDialogNeitherReadsNorEndsTheHandBehindIt) {
  d.Show(DealtView(kHandA, {true, false, false, false, false}, 995, 5));
  ASSERT_EQ(monitor.ClassifyScreen(), HandDealt);
  const GameSnapshot dealt = Snapshot();
  // Behind the dialog the game moves on: another hand, then a bet screen.
  d.OpenLeaveDialog();
  for (const table::TableView& behind :
       {DealtView(kHandB, kNoneHeld, 900, 4), BettingView(1200, 3)}) {
    d.Show(behind);
    EXPECT_EQ(monitor.ClassifyScreen(), LeaveGameDialog);
    EXPECT_EQ(monitor.handsPlayed(), 0);
    EXPECT_EQ(monitor.tokens(), 995);
    EXPECT_EQ(monitor.bet(), 5);  // read on the dealt screen, not behind the dialog
    const GameSnapshot now = Snapshot();
    EXPECT_EQ(std::memcmp(&dealt, &now, sizeof dealt), 0);
  }
  // Once it closes the bet screen ends the hand, counted once.
  d.CloseLeaveDialog();
  EXPECT_EQ(monitor.ClassifyScreen(), ReadyToDeal);
  EXPECT_EQ(monitor.handsPlayed(), 1);
  for (const CardSlot& slot : Snapshot().slots) EXPECT_EQ(slot.present, 0);
}

// The buttons, the cards and the tokens are separate captures. A draw painted after the
// buttons were read must not pass the final cards and tokens off as the dealt ones; the screen
// that follows is read whole on the next poll. The buttons are the first capture, so the
// draw lands after capture 1, 2 (cards) or 3 (first token read).
TEST_F(MonitorScreenTest, ADrawPaintedWhileTheDealtScreenIsReadIsNotTakenForIt) {
  d.Show(DealtView(kHandA, kNoneHeld, 995, 5));
  ASSERT_EQ(monitor.ClassifyScreen(), HandDealt);
  const GameSnapshot dealtA = Snapshot();
  for (int captures = 1; captures <= 3; ++captures) {
    SCOPED_TRACE("draw after capture " + std::to_string(captures));
    CGameMonitor fresh(d.desk);
    fresh.gameWindow().SetWindow(d.canvas);
    d.Show(DealtView(kHandA, kNoneHeld, 995, 5));
    ASSERT_EQ(fresh.ClassifyScreen(), HandDealt);  // the bet is read on this first sight
    table::TableView drawn = [] {
      table::TableView view = BettingView(1245, 5);
      view.cardsShown = true;
      view.cards = kHandB;
      view.lastHandShown = true;
      return view;
    }();
    d.Show(DealtView(kHandA, {true, true, false, false, false}, 995, 5));
    d.ShowAfterCaptures(captures, drawn);
    EXPECT_EQ(fresh.ClassifyScreen(), UnknownScreen);
    GameSnapshot now;
    fresh.CopySnapshot(now);
    EXPECT_EQ(std::memcmp(&dealtA, &now, sizeof now), 0) << "the final cards were kept";
    EXPECT_EQ(fresh.tokens(), 995);
    // The next poll reads the screen after the draw as it is, and ends the hand.
    EXPECT_EQ(fresh.ClassifyScreen(), ReadyToDeal);
    EXPECT_EQ(fresh.handsPlayed(), 1);
  }
}

TEST_F(MonitorScreenTest, ScreenWithoutKnownButtonsIsUnknownAndChangesNothing) {
  d.Show(DealtView(kHandA, {true, false, false, false, true}, 995, 5));
  ASSERT_EQ(monitor.ClassifyScreen(), HandDealt);
  const GameSnapshot before = Snapshot();
  // The button row spoiled: nothing is recognised.
  d.SetTweak([](PixelRows& rows) { Paint(rows, {0, 310, 540, 340}, 1, 2, 3); });
  d.Show(DealtView(kHandB, kNoneHeld, 900, 4));
  EXPECT_EQ(monitor.ClassifyScreen(), UnknownScreen);
  EXPECT_EQ(monitor.tokens(), 995);
  EXPECT_EQ(monitor.bet(), 5);  // as read on the dealt screen before
  EXPECT_EQ(monitor.handsPlayed(), 0);
  const GameSnapshot after = Snapshot();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // Still dealt: the next bet screen closes the hand.
  d.SetTweak(nullptr);
  d.Show(BettingView(1000, 0));
  EXPECT_EQ(monitor.ClassifyScreen(), AwaitingBet);
  EXPECT_EQ(monitor.handsPlayed(), 1);
}

TEST_F(MonitorScreenTest, ReadsTheDealtCardsAndHeldMarks) {
  d.Show(DealtView(kHandA, {true, false, true, false, false}, 995, 5));
  ASSERT_EQ(monitor.ClassifyScreen(), HandDealt);
  const GameSnapshot snapshot = Snapshot();
  EXPECT_EQ(snapshot.handCode, 0);
  ExpectCard(snapshot, 0, C("Th"), true);
  ExpectCard(snapshot, 1, C("Ks"), false);
  ExpectCard(snapshot, 2, C("Jk"), true);
  ExpectCard(snapshot, 3, C("2d"), false);
  ExpectCard(snapshot, 4, C("Ac"), false);
  // The red ten of hearts: index 8, 'T'; hearts 1, 'H'. The joker: 13/'W' and 4/'W'.
  EXPECT_EQ(snapshot.slots[0].rankLetter, 'T');
  EXPECT_EQ(snapshot.slots[0].suitLetter, 'H');
  EXPECT_EQ(snapshot.slots[2].rankIndex, 13);
  EXPECT_EQ(snapshot.slots[2].suitLetter, 'W');
}

TEST_F(MonitorScreenTest, EveryCardOfTheDeckIsReadAtEveryPosition) {
  // 53 cards over 11 deals, shifting the position of each card from deal to deal; the red
  // band of the rank strip reads red cards, the black band black ones.
  std::vector<table::Card> deck;
  for (int i = 0; i < table::kDeckSize; ++i) deck.push_back(table::DeckCard(i));
  for (int deal = 0; deal < 11; ++deal) {
    std::array<table::Card, 5> cards;
    std::array<bool, 5> held{};
    for (int i = 0; i < 5; ++i) {
      cards[i] = deck[(deal * 5 + i * 7) % deck.size()];
      held[i] = (deal + i) % 3 == 0;
    }
    d.Show(DealtView(cards, held, 1000, 1));
    ASSERT_EQ(monitor.ClassifyScreen(), HandDealt);
    const GameSnapshot snapshot = Snapshot();
    for (int i = 0; i < 5; ++i) ExpectCard(snapshot, i, cards[i], held[i]);
  }
}

TEST_F(MonitorScreenTest, PositionThatCannotBeReadKeepsItsSlot) {
  d.Show(DealtView(kHandA, {false, true, false, false, false}, 995, 5));
  ASSERT_EQ(monitor.ClassifyScreen(), HandDealt);
  // Next screen: new cards, but the suit mark of position 1 and the rank mark of position 3
  // are spoiled.
  d.SetTweak([](PixelRows& rows) {
    Paint(rows, layout::SuitArea(layout::kCardX[1]), 9, 9, 9);
    Paint(rows, layout::RankArea(layout::kCardX[3]), 9, 9, 9);
  });
  d.Show(DealtView(kHandB, {true, false, false, true, false}, 995, 5));
  ASSERT_EQ(monitor.ClassifyScreen(), HandDealt);
  const GameSnapshot snapshot = Snapshot();
  ExpectCard(snapshot, 0, C("9c"), true);
  ExpectCard(snapshot, 1, C("Ks"), true);   // kept whole, HELD mark of the old read included
  ExpectCard(snapshot, 2, C("Qh"), false);
  ExpectCard(snapshot, 3, C("2d"), false);  // kept: the new HELD mark is not looked at
  ExpectCard(snapshot, 4, C("7h"), false);
}

TEST_F(MonitorScreenTest, HandsAreCountedOncePerDealtScreenFollowedByABetScreen) {
  const table::TableView draw = DealtView(kHandA, kNoneHeld, 995, 5);
  const table::TableView deal = BettingView(995, 5);
  const table::TableView betOne = BettingView(995, 0);
  struct Case {
    const char* name;
    std::vector<std::optional<table::TableView>> screens;  // nullopt: an unknown screen
    std::int32_t hands;
  };
  const Case cases[] = {
      {"DRAW, DRAW, DEAL", {draw, draw, deal}, 1},
      {"DRAW, unknown, DRAW, BET ONE", {draw, std::nullopt, draw, betOne}, 1},
      {"BET ONE, DEAL", {betOne, deal}, 0},
      {"DRAW, DEAL, DEAL, DRAW, BET ONE, DEAL", {draw, deal, deal, draw, betOne, deal}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGameMonitor fresh(d.desk);
    fresh.gameWindow().SetWindow(d.canvas);
    for (const auto& screen : c.screens) {
      d.SetBlank(!screen.has_value());
      if (screen) d.Show(*screen);
      fresh.ClassifyScreen();
    }
    d.SetBlank(false);
    EXPECT_EQ(fresh.handsPlayed(), c.hands);
  }
}

TEST_F(MonitorScreenTest, ClosingAHandMarksTheCardsNotPresentAndKeepsTheRest) {
  d.Show(DealtView(kHandA, {true, false, false, false, false}, 995, 5));
  ASSERT_EQ(monitor.ClassifyScreen(), HandDealt);
  d.Show(BettingView(1020, 5));
  ASSERT_EQ(monitor.ClassifyScreen(), ReadyToDeal);
  const GameSnapshot snapshot = Snapshot();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(snapshot.slots[i].present, 0);
    EXPECT_EQ(snapshot.slots[i].rankIndex, kHandA[i].rank);
  }
  EXPECT_EQ(snapshot.slots[0].notHeld, 0);
}

// Values shown on the three reads of one confirmed read; the monitor sleeps 1 ms between them.
TEST_F(MonitorScreenTest, ConfirmedReadStoresOnlyThreeEqualReads) {
  struct Case {
    std::int64_t shown[3];
    std::int32_t stored;  // tokens after, from 700
  };
  const Case cases[] = {
      {{1250, 1250, 1250}, 1250},
      {{1250, 1250, 1255}, 700},
      {{1255, 1250, 1250}, 700},
      {{1250, 1255, 1250}, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown[0]);
    CGameMonitor fresh(d.desk);
    fresh.gameWindow().SetWindow(d.canvas);
    d.Show(BettingView(700, 0));
    ASSERT_EQ(fresh.ClassifyScreen(), AwaitingBet);
    ASSERT_EQ(fresh.tokens(), 700);
    std::atomic<int> sleeps{0};
    d.Show(BettingView(c.shown[0], 0));
    d.desk.SetSleepHook([&](std::uint32_t ms) {
      if (ms != 1) return;
      const int n = ++sleeps;
      if (n <= 2) d.Show(BettingView(c.shown[n], 0));
    });
    EXPECT_EQ(fresh.ClassifyScreen(), AwaitingBet);
    d.desk.SetSleepHook(nullptr);
    EXPECT_EQ(fresh.tokens(), c.stored);
  }
}

// The bet field lies among the buttons, which are compared on one shared capture; the bet
// itself must still be read afresh three times.
TEST_F(MonitorScreenTest, ConfirmedBetReadIsThreeFreshCaptures) {
  struct Case {
    int shown[3];
    std::int32_t stored;  // bet after, from 3
  };
  const Case cases[] = {
      {{4, 4, 4}, 4},
      {{4, 4, 5}, 3},
      {{5, 4, 4}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown[0] * 100 + c.shown[1] * 10 + c.shown[2]);
    CGameMonitor fresh(d.desk);
    fresh.gameWindow().SetWindow(d.canvas);
    d.Show(BettingView(700, 3));
    ASSERT_EQ(fresh.ClassifyScreen(), ReadyToDeal);
    ASSERT_EQ(fresh.bet(), 3);
    int sleeps = 0;
    d.Show(BettingView(700, c.shown[0]));
    d.desk.SetSleepHook([&](std::uint32_t ms) {
      if (ms == 1 && ++sleeps <= 2) d.Show(BettingView(700, c.shown[sleeps]));
    });
    EXPECT_EQ(fresh.ClassifyScreen(), ReadyToDeal);
    d.desk.SetSleepHook(nullptr);
    EXPECT_EQ(fresh.bet(), c.stored);
  }
}

// What one look at each screen costs in captures of the desktop: the button row once, the
// card band once, and each confirmed read three times; on the dealt screen the button row once
// more, to know that the cards and tokens were read before any draw.
TEST_F(MonitorScreenTest, EachScreenIsReadWithFewCaptures) {
  struct Case {
    const char* name;
    table::TableView view;
    std::int32_t state;
    int captures;
  };
  const Case cases[] = {
      {"bet", BettingView(1000, 0), AwaitingBet, 1 + 3 + 1},  // no bet shown: one read fails
      {"deal", BettingView(995, 5), ReadyToDeal, 1 + 3},
      {"dealt", DealtView(kHandA, {true, false, true, false, false}, 995, 5), HandDealt, 1 + 1 + 3 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d.Show(c.view);
    const int before = d.desk.CaptureCount();
    ASSERT_EQ(monitor.ClassifyScreen(), c.state);
    EXPECT_EQ(d.desk.CaptureCount() - before, c.captures);
  }
  ExpectCard(Snapshot(), 0, C("Th"), true);
  ExpectCard(Snapshot(), 4, C("Ac"), false);
}

TEST_F(MonitorScreenTest, TokenFieldReadsUpToNineDigitsAndRefusesTen) {
  struct Case {
    std::int64_t shown;
    std::int32_t stored;  // from 5
  };
  const Case cases[] = {
      {0, 0},
      {1250, 1250},
      {100100, 100100},
      {999999999, 999999999},
      {1000000000, 5},      // ten digits do not go into the 32-bit field
      {99999999999, 5},     // a full field of eleven
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    CGameMonitor fresh(d.desk);
    fresh.gameWindow().SetWindow(d.canvas);
    d.Show(BettingView(5, 0));
    ASSERT_EQ(fresh.ClassifyScreen(), AwaitingBet);
    d.Show(BettingView(c.shown, 0));
    std::int32_t read = -7;
    const bool ok = fresh.ReadTokens(read);
    EXPECT_EQ(ok, c.stored == c.shown);
    if (ok) {
      EXPECT_EQ(read, c.stored);
    }
    EXPECT_EQ(fresh.ClassifyScreen(), AwaitingBet);
    EXPECT_EQ(fresh.tokens(), c.stored);
  }
}

TEST_F(MonitorScreenTest, EmptyOrForeignFieldsFailTheirReads) {
  d.Show(BettingView(1000, 0));
  std::int32_t value = 77;
  EXPECT_FALSE(monitor.ReadBet(value));  // no digit in the bet window before the first bet
  EXPECT_EQ(value, 77);
  d.SetTweak([](PixelRows& rows) { Paint(rows, layout::kTokenField, 40, 120, 40); });
  EXPECT_FALSE(monitor.ReadTokens(value));
  // White everywhere is not a digit either: every glyph has non-white pixels.
  d.SetTweak([](PixelRows& rows) { Paint(rows, layout::kTokenField, 255, 255, 255); });
  EXPECT_FALSE(monitor.ReadTokens(value));
  EXPECT_EQ(value, 77);
  for (int bet = 1; bet <= 5; ++bet) {
    d.SetTweak(nullptr);
    d.Show(BettingView(1000, bet));
    ASSERT_TRUE(monitor.ReadBet(value));
    EXPECT_EQ(value, bet);
  }
}

TEST_F(MonitorScreenTest, WithoutAWindowEveryReadFails) {
  CGameMonitor none(d.desk);
  std::int32_t value = 3;
  EXPECT_FALSE(none.ReadTokens(value));
  EXPECT_FALSE(none.ReadBet(value));
  EXPECT_EQ(none.ReadSuit(15), -1);
  EXPECT_EQ(none.ReadRank(15), -1);
  EXPECT_FALSE(none.IsHeld(15));
  EXPECT_EQ(none.ClassifyScreen(), UnknownScreen);
  EXPECT_EQ(value, 3);
}

}  // namespace
}  // namespace quillon
