// Following hands for the hand history: the dealt cards, the HELD marks read last, the final
// cards and tokens on the first screen after the draw, and hands whose end was not seen.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "monitor/GameMonitor.h"
#include "tests/unit/monitor/TableDesk.h"

namespace quillon {
namespace {

using testing::BettingView;
using testing::C;
using testing::DealtView;
using testing::TableDesk;

class HandRecorder : public CHandSink {
 public:
  void OnHandObserved(const ObservedHand& hand) override {
    std::scoped_lock lock(mutex_);
    hands_.push_back(hand);
  }
  std::vector<ObservedHand> Hands() {
    std::scoped_lock lock(mutex_);
    return hands_;
  }

 private:
  std::mutex mutex_;
  std::vector<ObservedHand> hands_;
};

using Cards = std::array<table::Card, 5>;
const Cards kDealt = {C("Qd"), C("Qs"), C("3c"), C("Jk"), C("8h")};
const Cards kFinal = {C("Qd"), C("Qs"), C("9c"), C("Jk"), C("2h")};
const Cards kOther = {C("As"), C("Kd"), C("4c"), C("4h"), C("Td")};

// The bet screen after a draw: the final cards stay face up where they were dealt.
table::TableView AfterDraw(const Cards& cards, std::int64_t tokens, int bet) {
  table::TableView view = BettingView(tokens, bet);
  view.cardsShown = true;
  view.cards = cards;
  view.lastHandShown = true;
  view.handsPlayed = 1;
  return view;
}

void ExpectCards(const GameSnapshot& hand, const Cards& cards, const char* held) {
  for (int i = 0; i < kHandSize; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hand.slots[i].present, 1);
    EXPECT_EQ(hand.slots[i].rankIndex, cards[i].rank);
    EXPECT_EQ(hand.slots[i].suitIndex, cards[i].suit);
    EXPECT_EQ(hand.slots[i].notHeld, held[i] == '1' ? 0 : 1);
  }
}

class MonitorHands : public ::testing::Test {
 protected:
  void SetUp() override {
    monitor_.SetHandSink(&recorder_);
    ASSERT_TRUE(monitor_.FindGameWindow());
    d_.Show(BettingView(1000, 5));
    ASSERT_EQ(monitor_.ClassifyScreen(), ReadyToDeal);
  }
  void Deal(const Cards& cards, std::array<bool, 5> held = {}) {
    d_.Show(DealtView(cards, held, 995, 5));
    ASSERT_EQ(monitor_.ClassifyScreen(), HandDealt);
  }

  TableDesk d_;
  CGameMonitor monitor_{d_.desk};
  HandRecorder recorder_;
};

TEST_F(MonitorHands, AHandIsFollowedFromItsDealToItsResult) {
  ASSERT_NO_FATAL_FAILURE(Deal(kDealt));
  ASSERT_NO_FATAL_FAILURE(Deal(kDealt, {true, true, false, false, false}));
  ASSERT_NO_FATAL_FAILURE(Deal(kDealt, {true, true, false, true, false}));
  EXPECT_TRUE(recorder_.Hands().empty());  // nothing until its end is seen
  d_.Show(AfterDraw(kFinal, 1015, 5));
  ASSERT_EQ(monitor_.ClassifyScreen(), ReadyToDeal);
  ASSERT_EQ(monitor_.ClassifyScreen(), ReadyToDeal);  // handed over once

  const std::vector<ObservedHand> hands = recorder_.Hands();
  ASSERT_EQ(hands.size(), 1u);
  EXPECT_TRUE(hands[0].complete);
  ExpectCards(hands[0].dealt, kDealt, "11010");  // the marks read last
  ExpectCards(hands[0].final, kFinal, "11111");  // no marks after the draw: all notHeld 0
  EXPECT_EQ(hands[0].bet, 5);
  EXPECT_EQ(hands[0].tokensBefore, 995);
  EXPECT_EQ(hands[0].tokensAfter, 1015);
  // What the monitor did before stays as it was.
  EXPECT_EQ(monitor_.handsPlayed(), 1);
  EXPECT_EQ(monitor_.tokens(), 995);  // a deal screen reads no tokens
}

TEST_F(MonitorHands, TheBetScreenAfterTheDrawEndsAHandToo) {
  ASSERT_NO_FATAL_FAILURE(Deal(kDealt));
  table::TableView view = AfterDraw(kFinal, 995, 0);  // a bet screen: BET ONE, no DEAL
  d_.Show(view);
  ASSERT_EQ(monitor_.ClassifyScreen(), AwaitingBet);
  const std::vector<ObservedHand> hands = recorder_.Hands();
  ASSERT_EQ(hands.size(), 1u);
  EXPECT_TRUE(hands[0].complete);
  EXPECT_EQ(hands[0].tokensAfter, 995);
}

TEST_F(MonitorHands, AfterALeaveGameQuestionTheTokensNoLongerTellThePayout) {
  ASSERT_NO_FATAL_FAILURE(Deal(kDealt));
  d_.Show(AfterDraw(kFinal, 1000, 5));
  d_.OpenLeaveDialog();
  ASSERT_EQ(monitor_.ClassifyScreen(), LeaveGameDialog);
  d_.CloseLeaveDialog();
  ASSERT_EQ(monitor_.ClassifyScreen(), ReadyToDeal);
  const std::vector<ObservedHand> hands = recorder_.Hands();
  ASSERT_EQ(hands.size(), 1u);
  EXPECT_TRUE(hands[0].complete);
  ExpectCards(hands[0].final, kFinal, "11111");
  EXPECT_EQ(hands[0].tokensAfter, -1);
}

TEST_F(MonitorHands, OtherCardsUnderDrawMeanTheEndWasMissed) {
  ASSERT_NO_FATAL_FAILURE(Deal(kDealt, {true, false, false, false, false}));
  ASSERT_NO_FATAL_FAILURE(Deal(kOther));
  std::vector<ObservedHand> hands = recorder_.Hands();
  ASSERT_EQ(hands.size(), 1u);
  EXPECT_FALSE(hands[0].complete);
  ExpectCards(hands[0].dealt, kDealt, "10000");
  EXPECT_EQ(hands[0].final.slots[0].present, 0);
  d_.Show(AfterDraw(kOther, 995, 5));
  ASSERT_EQ(monitor_.ClassifyScreen(), ReadyToDeal);
  hands = recorder_.Hands();
  ASSERT_EQ(hands.size(), 2u);
  EXPECT_TRUE(hands[1].complete);
  ExpectCards(hands[1].dealt, kOther, "00000");
}

TEST_F(MonitorHands, AGameLostMidHandGivesAnIncompleteHand) {
  ASSERT_NO_FATAL_FAILURE(Deal(kDealt, {false, false, false, true, false}));
  d_.desk.DestroyWindow(d_.canvas);
  monitor_.Poll();
  EXPECT_EQ(monitor_.state(), NoGame);
  EXPECT_TRUE(recorder_.Hands().empty());  // it may still come back
  d_.canvas = d_.AddCanvas(d_.browser, 20, 60);
  d_.Show(AfterDraw(kFinal, 1000, 5));
  monitor_.Poll();
  const std::vector<ObservedHand> hands = recorder_.Hands();
  ASSERT_EQ(hands.size(), 1u);
  EXPECT_FALSE(hands[0].complete);
  ExpectCards(hands[0].dealt, kDealt, "00010");
  EXPECT_EQ(hands[0].tokensBefore, 995);
  EXPECT_EQ(hands[0].tokensAfter, -1);
}

TEST_F(MonitorHands, AHandStillDealtWhenTheMonitorStopsIsHandedOverIncomplete) {
  ASSERT_NO_FATAL_FAILURE(Deal(kDealt));
  monitor_.Start(nullptr);
  monitor_.Stop();
  const std::vector<ObservedHand> hands = recorder_.Hands();
  ASSERT_EQ(hands.size(), 1u);
  EXPECT_FALSE(hands[0].complete);
}

TEST(MonitorHandsOff, WithoutASinkNoHandIsFollowed) {
  TableDesk d;
  CGameMonitor monitor(d.desk);
  ASSERT_TRUE(monitor.FindGameWindow());
  d.Show(DealtView(kDealt, {}, 995, 5));
  ASSERT_EQ(monitor.ClassifyScreen(), HandDealt);
  HandRecorder recorder;
  monitor.SetHandSink(&recorder);  // from now on; the hand dealt before is not followed
  d.Show(AfterDraw(kFinal, 1000, 5));
  ASSERT_EQ(monitor.ClassifyScreen(), ReadyToDeal);
  EXPECT_TRUE(recorder.Hands().empty());
  EXPECT_EQ(monitor.handsPlayed(), 1);
}

}  // namespace
}  // namespace quillon
