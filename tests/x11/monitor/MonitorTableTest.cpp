// The monitor on a real X server against the practice table running as its own process:
// finding the canvas, following a game played through queued commands hand by hand against
// the table's hand log, the leave question, and the table dying in the middle of a hand.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "monitor/GameMonitor.h"
#include "platform/x11/X11Desktop.h"
#include "sim/Card.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HandLog.h"
#include "tests/support/XSessionSuite.h"
#include "tests/unit/monitor/SinkRecorder.h"

namespace quillon {
namespace {

using testing::Note;
using testing::SinkRecorder;
using Notes = std::vector<Note>;

using test::LoggedHand;

// The hands of the table's log; a line that is not a whole hand fails the test.
std::vector<LoggedHand> ReadHandLog(const std::string& path) {
  std::vector<std::string> rest;
  std::vector<LoggedHand> hands = test::ReadHandLog(path, &rest);
  for (const std::string& line : rest) ADD_FAILURE() << "hand log line not understood: " << line;
  return hands;
}

std::string CardOf(const CardSlot& slot) {
  if (slot.present == 0) return "--";
  return table::FormatCard(table::Card{static_cast<std::int8_t>(slot.rankIndex),
                                       static_cast<std::int8_t>(slot.suitIndex)});
}

class MonitorTableTest : public test::XSessionSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(XSessionSuite::SetUp());
    char dir[] = "/tmp/quillon-monitor-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    handLog_ = dir_ + "/hands.jsonl";
    monitor_ = std::make_unique<CGameMonitor>(*port_);
  }

  void TearDown() override {
    if (monitor_) monitor_->Stop();
    monitor_.reset();
    table_.Stop();
    port_.reset();
    std::remove(handLog_.c_str());
    ::rmdir(dir_.c_str());
  }

  void StartTable(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {QUILLON_TABLE_PATH, "--seed", "7", "--hand-log", handLog_};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(table_.Start(args));
  }

  // Waits for a notification after the first `from` ones that satisfies `want`; returns its
  // index, or -1 after the bound.
  int WaitAfter(std::size_t from, const std::function<bool(const Note&)>& want) {
    int found = -1;
    sink_.WaitFor([&](const Notes& notes) {
      for (std::size_t i = from; i < notes.size(); ++i) {
        if (want(notes[i])) {
          found = static_cast<int>(i);
          return true;
        }
      }
      return false;
    });
    return found;
  }
  int WaitForState(std::size_t from, std::int32_t state) {
    return WaitAfter(from, [state](const Note& n) { return n.first == state; });
  }
  std::size_t Count() { return sink_.Notes().size(); }

  GameSnapshot Snapshot() {
    GameSnapshot s;
    monitor_->CopySnapshot(s);
    return s;
  }

  // Waits until a HandDealt poll shows exactly these HELD marks.
  bool WaitForHeld(const std::array<bool, 5>& held) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      const std::size_t from = Count();
      if (WaitForState(from, HandDealt) < 0) return false;
      const GameSnapshot s = Snapshot();
      bool same = true;
      for (int i = 0; i < 5; ++i) same = same && (s.slots[i].notHeld == 0) == held[i];
      if (same) return true;
    }
    return false;
  }

  // Plays one hand through queued commands and checks what the monitor read against the
  // hand log. `betClicks`: -1 for BET MAX, else that many BET ONE clicks.
  // `leaveQuestion`: the table asks "Leave Game?" after this hand.
  void PlayHand(int number, int betClicks, const std::array<bool, 5>& hold,
                bool leaveQuestion = false) {
    SCOPED_TRACE("hand " + std::to_string(number));
    if (betClicks < 0) {
      monitor_->QueueCommand(ClickBetMax, 0);
    } else {
      for (int i = 0; i < betClicks; ++i) monitor_->QueueCommand(ClickBetOne, 0);
    }
    std::size_t from = Count();
    monitor_->QueueCommand(ClickDeal, 0);
    ASSERT_GE(WaitForState(from, HandDealt), 0);
    const GameSnapshot dealt = Snapshot();
    const std::int32_t tokensAtDeal = monitor_->tokens();

    for (int i = 0; i < 5; ++i) {
      if (hold[i]) monitor_->QueueCommand(ClickCard, i);
    }
    ASSERT_TRUE(WaitForHeld(hold));
    from = Count();
    monitor_->QueueCommand(ClickDraw, 0);
    if (leaveQuestion) {
      // Nothing is read while the question is open; answering 0 (stay) closes it.
      ASSERT_GE(WaitForState(from, LeaveGameDialog), 0);
      EXPECT_EQ(monitor_->handsPlayed(), number - 1);
      from = Count();
      monitor_->QueueCommand(AnswerLeaveGame, 0);
    }
    ASSERT_GE(WaitForState(from, ReadyToDeal), 0);

    const std::vector<LoggedHand> log = ReadHandLog(handLog_);
    ASSERT_EQ(static_cast<int>(log.size()), number);
    const LoggedHand& h = log.back();
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(CardOf(dealt.slots[i]), h.dealt[i]) << "position " << i;
      EXPECT_EQ(dealt.slots[i].notHeld, 1) << "nothing is held on the dealt screen";
      EXPECT_EQ(h.held[i], hold[i] ? 1 : 0);
    }
    EXPECT_EQ(tokensAtDeal, h.tokens - h.payout);
    EXPECT_EQ(monitor_->bet(), h.bet);
    EXPECT_EQ(monitor_->handsPlayed(), number);
    const GameSnapshot after = Snapshot();
    for (const CardSlot& slot : after.slots) EXPECT_EQ(slot.present, 0);
  }

  std::string dir_;
  std::string handLog_;
  test::ChildProcess table_;
  std::unique_ptr<CGameMonitor> monitor_;
  SinkRecorder sink_;
};

TEST_F(MonitorTableTest, FollowsThirtyHandsPlayedThroughQueuedCommands) {
  StartTable({"--leave-every", "12"});
  monitor_->Start(&sink_);
  ASSERT_GE(WaitForState(0, AwaitingBet), 0);
  EXPECT_EQ(monitor_->tokens(), 1000);
  EXPECT_EQ(monitor_->funTitle(), 0);
  for (int hand = 1; hand <= 30; ++hand) {
    // Bets: BET MAX, one BET ONE, none (the last bet stays), two BET ONEs, ...
    const int betClicks = hand % 4 == 1 ? -1 : hand % 4 == 2 ? 1 : hand % 4 == 3 ? 0 : 2;
    std::array<bool, 5> hold{};
    for (int i = 0; i < 5; ++i) hold[i] = (hand + i) % 3 == 0;
    // The table asks after every twelfth hand.
    const bool question = hand % 12 == 0;
    ASSERT_NO_FATAL_FAILURE(PlayHand(hand, betClicks, hold, question));
  }
  EXPECT_EQ(monitor_->handsPlayed(), 30);
}

TEST_F(MonitorTableTest, FindsAShiftedFunTableAndPlaysIt) {
  StartTable({"--shift-left", "--fun"});
  monitor_->Start(&sink_);
  ASSERT_GE(WaitForState(0, AwaitingBet), 0);
  EXPECT_EQ(monitor_->funTitle(), 1);
  for (int hand = 1; hand <= 3; ++hand) {
    std::array<bool, 5> hold{};
    hold[hand % 5] = true;
    hold[4] = true;
    ASSERT_NO_FATAL_FAILURE(PlayHand(hand, hand == 1 ? 2 : 0, hold));
  }
}

TEST_F(MonitorTableTest, TableKilledMidHandIsCountedOnceWhenItComesBack) {
  StartTable();
  monitor_->Start(&sink_);
  ASSERT_GE(WaitForState(0, AwaitingBet), 0);
  ASSERT_NO_FATAL_FAILURE(PlayHand(1, -1, {true, false, false, false, false}));
  std::size_t from = Count();
  monitor_->QueueCommand(ClickDeal, 0);
  ASSERT_GE(WaitForState(from, HandDealt), 0);

  from = Count();
  table_.Kill(SIGKILL);
  const int lost = WaitForState(from, NoGame);
  ASSERT_GE(lost, 0);
  EXPECT_TRUE(sink_.Notes()[lost].second);
  EXPECT_EQ(monitor_->handsPlayed(), 1);

  from = Count();
  StartTable();
  ASSERT_GE(WaitForState(from, AwaitingBet), 0);
  EXPECT_EQ(monitor_->handsPlayed(), 2);
  // Later polls do not count it again.
  from = Count();
  ASSERT_GE(WaitAfter(from + 3, [](const Note&) { return true; }), 0);
  EXPECT_EQ(monitor_->handsPlayed(), 2);
  GameSnapshot s = Snapshot();
  for (const CardSlot& slot : s.slots) EXPECT_EQ(slot.present, 0);
}

}  // namespace
}  // namespace quillon
