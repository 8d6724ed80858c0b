#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/HoldStrategy.h"
#include "tests/support/RecordingMonitor.h"
#include "control/AutoplayController.h"

namespace quillon {
namespace {

using testing::RecordedCommand;
using testing::RecordingMonitor;

// The window as the controller sees it: a virtual clock, a cursor the test moves, and
// counters for the timer and the repaint requests.
class FakeHost final : public ControllerHost {
 public:
  std::uint32_t TickCount() override { return tick; }
  PortPoint CursorPos() override { return cursor; }
  void StartTimer1() override {
    ++timerStarts;
    timerOn = true;
  }
  void KillTimer1() override { timerOn = false; }
  void UpdateLayout() override { ++layouts; }
  void InvalidateAll() override { ++invalidations; }

  std::uint32_t tick = 1000;
  PortPoint cursor;
  bool timerOn = false;
  int timerStarts = 0;
  int layouts = 0;
  int invalidations = 0;
};

class AutoplayTest : public ::testing::Test {
 protected:
  // Starts autoplay and forgets the FocusGame that START queues.
  void Start() {
    controller.OnStart();
    ASSERT_EQ(monitor.commands, (std::vector<RecordedCommand>{{FocusGame, 0}}));
    monitor.commands.clear();
  }
  void Notify(std::int32_t state, std::int32_t changed = 0) {
    monitor.stateWord = state;
    controller.OnMonitorNotify(state, changed);
  }
  std::vector<RecordedCommand> TakeCommands() {
    std::vector<RecordedCommand> taken;
    taken.swap(monitor.commands);
    return taken;
  }

  RecordingMonitor monitor;
  Settings settings;
  FakeHost host;
  AutoplayController controller{monitor, settings, host};
};

// ---- the next action for a state ---------------------------------------------------------

struct ActionCase {
  std::int32_t state;
  std::int32_t betValue;
  std::int32_t gameBet;
  std::vector<RecordedCommand> expected;  // what one PLAY press queues after FocusGame
};

class NextActionTest : public AutoplayTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(NextActionTest, OnePlayPressQueuesTheActionForTheMonitorsState) {
  const ActionCase& c = GetParam();
  settings.BetValue = c.betValue;
  monitor.stateWord = c.state;
  monitor.betShown = c.gameBet;
  controller.hintRequested = true;

  controller.OnPlay();

  std::vector<RecordedCommand> expected{{FocusGame, 0}};
  expected.insert(expected.end(), c.expected.begin(), c.expected.end());
  EXPECT_EQ(TakeCommands(), expected);
  // Any decided action retires the hint; no action leaves it.
  EXPECT_EQ(controller.hintRequested, c.expected.empty());
}

std::string ActionCaseName(const ::testing::TestParamInfo<ActionCase>& info) {
  const ActionCase& c = info.param;
  auto number = [](std::int32_t v) {
    return v < 0 ? std::string(1, 'm').append(std::to_string(-v)) : std::to_string(v);
  };
  return "state" + number(c.state) + "_betValue" + number(c.betValue) + "_gameBet" +
         number(c.gameBet);
}

INSTANTIATE_TEST_SUITE_P(
    StateBetTable, NextActionTest,
    ::testing::Values(
        // The bet screen always bets, even when the bet already matches.
        ActionCase{AwaitingBet, -1, 5, {{ClickBetMax, 0}}},
        ActionCase{AwaitingBet, 3, 3, {{ClickBetOne, 0}}},
        ActionCase{AwaitingBet, 0, 1, {{ClickBetOne, 0}}},
        ActionCase{AwaitingBet, 5, -1, {{ClickBetOne, 0}}},
        // The deal screen deals once the game shows the target.
        ActionCase{ReadyToDeal, -1, 5, {{ClickDeal, 0}}},
        ActionCase{ReadyToDeal, -1, 3, {{ClickBetMax, 0}}},
        ActionCase{ReadyToDeal, -1, -1, {{ClickBetMax, 0}}},
        ActionCase{ReadyToDeal, 3, 3, {{ClickDeal, 0}}},
        ActionCase{ReadyToDeal, 3, 2, {{ClickBetOne, 0}}},
        ActionCase{ReadyToDeal, 3, 5, {{ClickBetOne, 0}}},
        ActionCase{ReadyToDeal, 1, 1, {{ClickDeal, 0}}},
        // BetValue 0 before any dealt hand: the random bet is still 1.
        ActionCase{ReadyToDeal, 0, 1, {{ClickDeal, 0}}},
        ActionCase{ReadyToDeal, 0, 2, {{ClickBetOne, 0}}},
        ActionCase{LeaveGameDialog, -1, 5, {{AnswerLeaveGame, 0}}},
        ActionCase{HandDealt, -1, 5, {{ClickDraw, 0}}},  // no cards read: draw at once
        ActionCase{Stopped, -1, 5, {}},
        ActionCase{NoGame, -1, 5, {}},
        ActionCase{UnknownScreen, -1, 5, {}},
        ActionCase{7, -1, 5, {}},
        ActionCase{-1, -1, 5, {}}),
    ActionCaseName);

TEST_F(AutoplayTest, RandomBetTargetIsTheOneDrawnAtTheLastDealtHand) {
  settings.BetValue = 0;
  Notify(HandDealt);
  const std::int32_t target = controller.randomBet;
  ASSERT_GE(target, 1);
  ASSERT_LE(target, 5);
  monitor.stateWord = ReadyToDeal;
  for (std::int32_t shown = 1; shown <= 5; ++shown) {
    monitor.betShown = shown;
    controller.DecideNextAction();
    EXPECT_EQ(TakeCommands(), (std::vector<RecordedCommand>{
                                  {shown == target ? ClickDeal : ClickBetOne, 0}}))
        << "game shows " << shown;
  }
}

// ---- holding and drawing ---------------------------------------------------------------

// K(spades) at 1 and K(hearts) at 3 make a high pair; nothing else is worth keeping.
GameSnapshot PairOfKingsAtOneAndThree() {
  GameSnapshot hand;
  SetCard(hand.slots[0], 0, 3, false);   // 2 clubs
  SetCard(hand.slots[1], 11, 2, false);  // K spades
  SetCard(hand.slots[2], 5, 0, false);   // 7 diamonds
  SetCard(hand.slots[3], 11, 1, false);  // K hearts
  SetCard(hand.slots[4], 7, 3, false);   // 9 clubs
  return hand;
}

TEST_F(AutoplayTest, HoldsLeftToRightThenReleasesThenDrawsOneActionPerNotification) {
  {
    GameSnapshot check = PairOfKingsAtOneAndThree();
    HoldStrategy::evaluate(check);
    for (int i = 0; i < kHandSize; ++i) {
      ASSERT_EQ(check.slots[i].holdWanted, (i == 1 || i == 3) ? 1 : 0) << "slot " << i;
    }
  }
  monitor.snapshot = PairOfKingsAtOneAndThree();
  monitor.snapshot.slots[3].notHeld = 0;  // the game shows 3 and 4 held
  monitor.snapshot.slots[4].notHeld = 0;
  Start();

  Notify(HandDealt, 1);
  EXPECT_EQ(TakeCommands(), (std::vector<RecordedCommand>{{Wait, 0}, {ClickCard, 1}}));
  monitor.snapshot.slots[1].notHeld = 0;
  Notify(HandDealt);
  EXPECT_EQ(TakeCommands(), (std::vector<RecordedCommand>{{Wait, 0}, {ClickCard, 4}}));
  monitor.snapshot.slots[4].notHeld = 1;
  Notify(HandDealt);
  EXPECT_EQ(TakeCommands(), (std::vector<RecordedCommand>{{Wait, 0}, {ClickDraw, 0}}));
}

TEST_F(AutoplayTest, AnAlreadyEvaluatedSnapshotIsTakenAsItStands) {
  // handCode set: the advice in holdWanted is used without running the strategy again.
  GameSnapshot hand = PairOfKingsAtOneAndThree();
  hand.handCode = kNothing;
  hand.slots[2].holdWanted = 1;
  monitor.snapshot = hand;
  monitor.stateWord = HandDealt;
  controller.DecideHoldOrDraw();
  EXPECT_EQ(TakeCommands(), (std::vector<RecordedCommand>{{ClickCard, 2}}));
}

TEST_F(AutoplayTest, MissingCardsAreNeverClicked) {
  GameSnapshot hand = PairOfKingsAtOneAndThree();
  hand.slots[1] = CardSlot{};  // not read: no click, even though it looks "not held"
  hand.slots[1].notHeld = 1;
  hand.slots[1].holdWanted = 1;
  hand.handCode = kNothing;
  for (CardSlot& s : hand.slots) {
    if (s.present) s.holdWanted = 0;
  }
  monitor.snapshot = hand;
  monitor.stateWord = HandDealt;
  controller.DecideHoldOrDraw();
  EXPECT_EQ(TakeCommands(), (std::vector<RecordedCommand>{{ClickDraw, 0}}));
}

// ---- giving way to the mouse -------------------------------------------------------------

TEST_F(AutoplayTest, ActsOnlyWhenTheCursorHasRestedSinceTheLastNotification) {
  Start();
  host.cursor = {40, 50};
  Notify(AwaitingBet);  // moved from (0, 0): remembered, nothing queued
  EXPECT_TRUE(TakeCommands().empty());
  EXPECT_EQ(controller.lastCursorPos.x, 40);
  EXPECT_EQ(controller.lastCursorPos.y, 50);

  Notify(AwaitingBet);  // rested
  EXPECT_EQ(TakeCommands(), (std::vector<RecordedCommand>{{Wait, 0}, {ClickBetMax, 0}}));

  host.cursor = {41, 50};  // the user moves: each moving notification is skipped
  Notify(AwaitingBet);
  host.cursor = {41, 51};
  Notify(AwaitingBet);
  EXPECT_TRUE(TakeCommands().empty());

  Notify(AwaitingBet);  // at rest again: play resumes
  EXPECT_EQ(TakeCommands(), (std::vector<RecordedCommand>{{Wait, 0}, {ClickBetMax, 0}}));
}

TEST_F(AutoplayTest, NotificationsWithoutAutoplayQueueNothing) {
  Notify(AwaitingBet);
  Notify(ReadyToDeal);
  Notify(HandDealt);
  EXPECT_TRUE(TakeCommands().empty());
  EXPECT_EQ(host.layouts, 3);
}

// ---- starting and stopping -----------------------------------------------------------------

TEST_F(AutoplayTest, StartAndStopSwitchTimerMonitorAndLayout) {
  host.tick = 5000;
  controller.hintRequested = true;
  Start();
  EXPECT_TRUE(controller.autoplayRunning);
  EXPECT_FALSE(controller.hintRequested);
  EXPECT_EQ(controller.playStartTick, 5000u);
  EXPECT_TRUE(host.timerOn);
  EXPECT_EQ(monitor.autoplayActive, 1);
  EXPECT_EQ(host.layouts, 1);

  controller.OnStop();
  EXPECT_FALSE(controller.autoplayRunning);
  EXPECT_FALSE(host.timerOn);
  EXPECT_EQ(monitor.autoplayActive, 0);
  EXPECT_EQ(host.layouts, 2);
  EXPECT_EQ(controller.playStartTick, 5000u);  // kept for the frozen elapsed time
}

TEST_F(AutoplayTest, AlwaysPlayAgainOffStopsAtTheFirstNotificationBeforeAnyAction) {
  settings.AlwaysPlayAgain = 0;
  settings.PlayTime = 3;
  Start();
  Notify(AwaitingBet);
  EXPECT_FALSE(controller.autoplayRunning);
  EXPECT_FALSE(host.timerOn);
  EXPECT_EQ(monitor.autoplayActive, 0);
  EXPECT_TRUE(TakeCommands().empty());

  // PLAY still makes single actions.
  controller.OnPlay();
  EXPECT_EQ(TakeCommands(), (std::vector<RecordedCommand>{{FocusGame, 0}, {ClickBetMax, 0}}));
}

struct PlayTimeCase {
  std::uint32_t startTick;
  std::int32_t playTime;
  std::uint32_t elapsedMs;
  bool stillRunning;
};

class PlayTimeTest : public AutoplayTest, public ::testing::WithParamInterface<PlayTimeCase> {};

TEST_P(PlayTimeTest, PlayTimeLimitIsCheckedOnTheVirtualClock) {
  const PlayTimeCase& c = GetParam();
  settings.PlayTime = c.playTime;
  host.tick = c.startTick;
  Start();
  host.tick = c.startTick + c.elapsedMs;
  Notify(AwaitingBet);
  EXPECT_EQ(controller.autoplayRunning, c.stillRunning);
  EXPECT_EQ(host.timerOn, c.stillRunning);
  EXPECT_EQ(monitor.autoplayActive, c.stillRunning ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, PlayTimeTest,
    ::testing::Values(PlayTimeCase{1000, 2, 7200000, true},   // exactly two hours: not yet
                      PlayTimeCase{1000, 2, 7200001, false},  // the first notification after
                      PlayTimeCase{1000, 0, 4000000000u, true},  // 0 never stops
                      PlayTimeCase{1000, 1, 60000, true},
                      // Started just before the tick count wraps: the limit still counts
                      // from START rather than stopping at once.
                      PlayTimeCase{0xFFFFFF00u, 1, 0x200, true},
                      PlayTimeCase{0xFFFFFF00u, 1, 3600001, false}),
    [](const ::testing::TestParamInfo<PlayTimeCase>& info) {
      const PlayTimeCase& c = info.param;
      return "start" + std::to_string(c.startTick) + "_hours" + std::to_string(c.playTime) +
             "_after" + std::to_string(c.elapsedMs) + "ms";
    });

// ---- statistics, random bet, hint -----------------------------------------------------------

TEST_F(AutoplayTest, TokenStatisticsKeepTheLargestRise) {
  monitor.tokenCount = -1;  // not read yet: nothing changes
  Notify(HandDealt);
  EXPECT_EQ(controller.startTokens, 0);
  monitor.tokenCount = 1000;
  Notify(HandDealt);
  EXPECT_EQ(controller.startTokens, 1000);
  EXPECT_EQ(controller.lastTokens, 1000);
  monitor.tokenCount = 1250;
  Notify(AwaitingBet);
  EXPECT_EQ(controller.bestGain, 250);
  monitor.tokenCount = 900;
  Notify(HandDealt);
  EXPECT_EQ(controller.bestGain, 250);
  EXPECT_EQ(controller.lastTokens, 900);
  monitor.tokenCount = 5000;  // only bet screens and dealt hands are taken over
  Notify(ReadyToDeal);
  EXPECT_EQ(controller.lastTokens, 900);
  monitor.tokenCount = 0;
  Notify(AwaitingBet);
  EXPECT_EQ(controller.lastTokens, 900);

  EXPECT_EQ(controller.GetTokensText(), "Tokens: -100");
  EXPECT_EQ(controller.GetBestText(), "Best: 250");
  monitor.fun = 1;
  EXPECT_EQ(controller.GetTokensText(), "Tokens: N/A");
  EXPECT_EQ(controller.GetBestText(), "Best: N/A");
  monitor.hands = 17;
  EXPECT_EQ(controller.GetHandsText(), "Hands: 17");
}

TEST_F(AutoplayTest, RandomBetIsDrawnFromTheWindowsGeneratorAtEveryDealtHand) {
  std::mt19937 reference(5489u);
  EXPECT_EQ(controller.randomBet, 1);
  for (int hand = 0; hand < 20; ++hand) {
    Notify(AwaitingBet);
    Notify(ReadyToDeal);
    Notify(HandDealt, 1);
    const auto expected = static_cast<std::int32_t>(reference() % 5u) + 1;
    EXPECT_EQ(controller.randomBet, expected) << "hand " << hand;
    Notify(HandDealt, 0);  // every dealt notification draws, changed or not
    EXPECT_EQ(controller.randomBet, static_cast<std::int32_t>(reference() % 5u) + 1);
  }
}

TEST_F(AutoplayTest, NotificationsThatPiledUpBehindTheWindowGiveOneActionPerScreenRead) {
  struct Case {
    const char* name;
    std::int32_t state;
    std::int32_t action;  // the command code decided for the screen
  };
  const Case cases[] = {
      {"two DEAL clicks would deal and draw", ReadyToDeal, ClickDeal},
      {"a bet screen", AwaitingBet, ClickBetMax},
      {"a dealt hand with a pair of kings to hold", HandDealt, ClickCard},
  };
  settings.BetValue = -1;
  monitor.betShown = 5;
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    monitor.snapshot = c.state == HandDealt ? PairOfKingsAtOneAndThree() : GameSnapshot{};
    // Every notification below was read before the action the first one queues has run.
    monitor.doneBeforeState = monitor.commandsQueued();
    for (int i = 0; i < 4; ++i) Notify(c.state);
    const std::vector<RecordedCommand> first = TakeCommands();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (RecordedCommand{Wait, 0}));
    EXPECT_EQ(first[1].code, c.action);
    // The action has run, but the screen has not been read since: still nothing.
    monitor.doneBeforeState = monitor.commandsQueued() - 1;
    Notify(c.state);
    EXPECT_TRUE(TakeCommands().empty());
    // A poll after the action: the next step is decided (the same, as nothing changed here).
    monitor.doneBeforeState = monitor.commandsQueued();
    Notify(c.state);
    EXPECT_EQ(TakeCommands(), first);
  }
}

TEST_F(AutoplayTest, HintLastsUntilTheScreenChanges) {
  controller.OnHint();
  EXPECT_TRUE(controller.hintRequested);
  EXPECT_EQ(host.invalidations, 1);
  Notify(HandDealt, 0);  // holding cards by hand does not change the state
  EXPECT_TRUE(controller.hintRequested);
  Notify(AwaitingBet, 1);
  EXPECT_FALSE(controller.hintRequested);
}

TEST_F(AutoplayTest, TimerOneRepaintsOtherTimersDoNothing) {
  controller.OnTimer(1);
  controller.OnTimer(2);
  EXPECT_EQ(host.invalidations, 1);
}

// ---- status and elapsed texts ---------------------------------------------------------------

TEST(StatusTextTest, EveryStateWord) {
  struct Case {
    std::int32_t state;
    bool running;
    std::uint32_t startTick;
    const char* text;
  };
  const Case cases[] = {
      {Stopped, false, 0, "Ready"},          {Stopped, true, 5, "Ready"},
      {NoGame, true, 5, "Game not found"},   {UnknownScreen, false, 0, "Monitoring game"},
      {AwaitingBet, false, 0, "Monitoring game"}, {HandDealt, true, 5, "Playing"},
      {LeaveGameDialog, false, 5, "Stopped"}, {ReadyToDeal, false, 5, "Stopped"},
      {7, true, 5, "Unknown"},               {-1, false, 0, "Unknown"},
      {-2147483647 - 1, false, 0, "Unknown"}, {1000, false, 0, "Unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusText(c.state, c.running, c.startTick), c.text) << "state " << c.state;
  }
}

TEST(ElapsedTextTest, Formats) {
  EXPECT_EQ(FormatElapsed(0), "00:00:00");
  EXPECT_EQ(FormatElapsed(999), "00:00:00");
  EXPECT_EQ(FormatElapsed(61000), "00:01:01");
  EXPECT_EQ(FormatElapsed(3599999), "00:59:59");
  EXPECT_EQ(FormatElapsed(360000000u), "100:00:00");  // hours are not wrapped
  EXPECT_EQ(FormatElapsed(0xFFFFFFFFu), "1193:02:47");
}

TEST_F(AutoplayTest, ElapsedTimeIsEmptyBeforeStartRunsWhilePlayingAndFreezesAfterStop) {
  EXPECT_EQ(controller.GetElapsedText(), "");
  host.tick = 10000;
  Start();
  host.tick = 10000 + 3723000;
  EXPECT_EQ(controller.GetElapsedText(), "01:02:03");
  controller.OnStop();
  host.tick += 500000;
  EXPECT_EQ(controller.GetElapsedText(), "01:02:03");
  EXPECT_EQ(controller.GetStatusText(), "Ready");  // the monitor still says Stopped
  monitor.stateWord = AwaitingBet;
  EXPECT_EQ(controller.GetStatusText(), "Stopped");
}

}  // namespace
}  // namespace quillon
