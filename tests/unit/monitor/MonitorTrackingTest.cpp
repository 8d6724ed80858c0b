// Finding the game canvas, following it, and the notifications the window hears, with the
// practice table's renderer drawing the canvas of a fake desktop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "monitor/CanvasLayout.h"
#include "monitor/GameMonitor.h"
#include "tests/unit/monitor/SinkRecorder.h"
#include "tests/unit/monitor/TableDesk.h"

namespace quillon {
namespace {

using testing::BettingView;
using testing::C;
using testing::DealtView;
using testing::Note;
using testing::SinkRecorder;
using testing::TableDesk;
using Notes = std::vector<Note>;

const std::array<table::Card, 5> kHand = {C("Qd"), C("Qs"), C("3c"), C("Jk"), C("8h")};

TEST(MonitorTracking, FindsTheCanvasAndNotesItsOffset) {
  for (const bool shifted : {false, true}) {
    SCOPED_TRACE(shifted ? "shifted left" : "in place");
    TableDesk d;
    d.SetShiftLeft(shifted);
    CGameMonitor monitor(d.desk);
    ASSERT_TRUE(monitor.FindGameWindow());
    EXPECT_EQ(monitor.gameWindow().window(), d.canvas);
    EXPECT_EQ(monitor.gameWindow().offsetX(), shifted ? -6 : 0);
    EXPECT_EQ(monitor.gameWindow().offsetY(), 0);
  }
}

TEST(MonitorTracking, OffsetAppliesToEveryCaptureAndClick) {
  TableDesk d;
  d.SetShiftLeft(true);
  d.Show(DealtView(kHand, {false, true, false, true, false}, 480, 2));
  CGameMonitor monitor(d.desk);
  ASSERT_TRUE(monitor.FindGameWindow());
  // Every capture: the buttons, the cards with their HELD marks and the tokens are read.
  ASSERT_EQ(monitor.ClassifyScreen(), HandDealt);
  EXPECT_EQ(monitor.tokens(), 480);
  GameSnapshot snapshot;
  monitor.CopySnapshot(snapshot);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(snapshot.slots[i].present, 1);
    EXPECT_EQ(snapshot.slots[i].rankIndex, kHand[i].rank);
    EXPECT_EQ(snapshot.slots[i].notHeld, i % 2 == 0 ? 1 : 0);
  }
  d.Show(BettingView(480, 2));
  ASSERT_EQ(monitor.ClassifyScreen(), ReadyToDeal);
  EXPECT_EQ(monitor.bet(), 2);
  // Every click lands on the shifted picture's target, whatever point is drawn.
  const table::RenderOptions shifted{true};
  const std::pair<MonitorCommand, table::CanvasTarget> clicks[] = {
      {{ClickBetOne, 0}, table::CanvasTarget::kBetOne},
      {{ClickBetMax, 0}, table::CanvasTarget::kBetMax},
      {{ClickDeal, 0}, table::CanvasTarget::kDeal},
      {{ClickDraw, 0}, table::CanvasTarget::kDeal},
      {{ClickCard, 0}, table::CanvasTarget::kCard0},
      {{ClickCard, 4}, table::CanvasTarget::kCard4},
  };
  for (int round = 0; round < 30; ++round) {
    for (const auto& [command, target] : clicks) {
      d.desk.ClearEvents();
      monitor.QueueCommand(command.code, command.arg);
      monitor.ExecuteCommands();
      const auto points = d.ClickedCanvasPoints(d.canvas);
      ASSERT_EQ(points.size(), 1u);
      EXPECT_EQ(table::HitTestCanvas(points[0].x, points[0].y, shifted), target)
          << "code " << command.code << " at " << points[0].x << "," << points[0].y;
    }
  }
}

TEST(MonitorTracking, SkipsCanvasesThatAreNotTheGame) {
  TableDesk d;
  // Before the browser: a top-level window with canvases whose class is not exactly
  // "SunAwtCanvas", one whose class cannot be read, and a real canvas showing something else.
  const WindowId first = d.desk.CreateWindow(0, "Other", "Fun stuff", 0, 0, 600, 400);
  std::vector<WindowId> decoys;
  for (const char* name : {"sunawtcanvas", "SUNAWTCANVAS", "SunAwtCanvas2", "SunAwtCanvasFrame",
                           "SunAwtCanva", " SunAwtCanvas"}) {
    decoys.push_back(d.AddCanvas(first, 0, 0, name));
  }
  const WindowId unreadable = d.AddCanvas(first, 0, 0);
  d.desk.SetClassUnreadable(unreadable, true);
  const WindowId foreign = d.desk.CreateWindow(first, "SunAwtCanvas", "", 0, 0, 540, 350);
  d.desk.SetPixelSource(foreign, [](PixelRows& out) {
    out.width = 540;
    out.height = 350;
    out.bgr.assign(540 * 350 * 3, 0x80);
  });
  // Put the browser after the decoys in enumeration order.
  d.desk.DestroyWindow(d.browser);
  d.browser = d.desk.CreateWindow(0, "Browser", "Lumo Games", 100, 50, 700, 500);
  d.canvas = d.AddCanvas(d.browser, 20, 60);
  CGameMonitor monitor(d.desk);
  ASSERT_TRUE(monitor.FindGameWindow());
  EXPECT_EQ(monitor.gameWindow().window(), d.canvas);
  EXPECT_EQ(monitor.funTitle(), 0);  // "Fun stuff" is not on the game's chain
}

TEST(MonitorTracking, TakesTheFirstOfTwoGamesUntilItCloses) {
  TableDesk d;
  const WindowId second = d.desk.CreateWindow(0, "Browser", "Lumo Games 2", 0, 0, 700, 500);
  const WindowId secondCanvas = d.AddCanvas(second, 10, 10);
  CGameMonitor monitor(d.desk);
  monitor.Poll();
  EXPECT_EQ(monitor.gameWindow().window(), d.canvas);
  monitor.Poll();
  EXPECT_EQ(monitor.gameWindow().window(), d.canvas);
  d.desk.DestroyWindow(d.browser);
  monitor.Poll();
  EXPECT_EQ(monitor.state(), NoGame);
  EXPECT_EQ(monitor.gameWindow().window(), 0u);
  monitor.Poll();
  EXPECT_EQ(monitor.gameWindow().window(), secondCanvas);
  EXPECT_EQ(monitor.state(), AwaitingBet);
}

TEST(MonitorTracking, FunTitleOnlyWithThatCapitalisationAnywhereUpTheChain) {
  struct Case {
    const char* browserTitle;
    const char* canvasTitle;
    std::int32_t fun;
  };
  const Case cases[] = {
      {"Lumo Fun Games", "", 1},       {"Lumo Games", "Fun", 1},
      {"Lumo fun games", "", 0},       {"LUMO FUN GAMES", "", 0},
      {"Funny Lumo", "", 1},           {"Lumo Games", "", 0},
      {"Lumo Games", "fUN", 0},        {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.browserTitle) + " / " + c.canvasTitle);
    TableDesk d;
    d.desk.SetTitle(d.browser, c.browserTitle);
    d.desk.SetTitle(d.canvas, c.canvasTitle);
    CGameMonitor monitor(d.desk);
    ASSERT_TRUE(monitor.FindGameWindow());
    EXPECT_EQ(monitor.funTitle(), c.fun);
  }
}

TEST(MonitorTracking, FunTitleIsKeptWhileTheWindowIsLostAndRecomputedWhenFound) {
  TableDesk d;
  d.desk.SetTitle(d.browser, "Lumo Fun Room");
  CGameMonitor monitor(d.desk);
  monitor.Poll();
  ASSERT_EQ(monitor.funTitle(), 1);
  d.desk.DestroyWindow(d.browser);
  monitor.Poll();
  monitor.Poll();
  EXPECT_EQ(monitor.funTitle(), 1);
  const WindowId browser = d.desk.CreateWindow(0, "Browser", "Lumo Room", 0, 0, 700, 500);
  d.AddCanvas(browser, 0, 0);
  monitor.Poll();
  EXPECT_EQ(monitor.funTitle(), 0);
}

TEST(MonitorTracking, SearchPausesAMillisecondPerWindowVisited) {
  TableDesk d;
  d.desk.DestroyWindow(d.browser);
  // 30 top-level windows with two children each, none of them the game; the second child of
  // the eleventh is a canvas that shows something else.
  WindowId decoy = 0;
  for (int i = 0; i < 30; ++i) {
    const WindowId top = d.desk.CreateWindow(0, "App", "app", 0, 0, 100, 100);
    d.desk.CreateWindow(top, "Child", "", 0, 0, 10, 10);
    if (i == 10) {
      decoy = d.AddCanvas(top, 0, 0);
    } else {
      d.desk.CreateWindow(top, "Child", "", 0, 0, 10, 10);
    }
  }
  std::vector<std::uint32_t> decoyLooks;  // clock at each capture of the decoy
  d.desk.SetPixelSource(decoy, [&](PixelRows& out) {
    decoyLooks.push_back(d.desk.TickCount());
    out.width = table::kCanvasWidth;
    out.height = table::kCanvasHeight;
    out.bgr.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0x40);
  });
  int sleepCalls = 0;
  d.desk.SetSleepHook([&](std::uint32_t) { ++sleepCalls; });
  CGameMonitor monitor(d.desk);
  const std::uint32_t start = d.desk.TickCount();
  EXPECT_FALSE(monitor.FindGameWindow());
  // The editor of the desk comes first: 31 top-level windows and 60 children in all.
  EXPECT_EQ(d.desk.TickCount() - start, 31u + 60u);
  // The decoy is looked at (at both offsets) after the pauses of every window before it: the
  // editor, ten apps with their two children, and the eleventh app's first child.
  EXPECT_EQ(decoyLooks, (std::vector<std::uint32_t>{start + 1 + 30 + 1, start + 1 + 30 + 1}));
  // The pauses between two looks are taken in one stretch: the thread wakes twice, not 91 times.
  EXPECT_EQ(sleepCalls, 2);
}

TEST(MonitorTracking, HandDealtBeforeTheWindowWasLostIsCountedOnce) {
  const std::array<table::Card, 5> kOtherHand = {C("2c"), C("7d"), C("Ks"), C("9h"), C("4s")};
  struct Case {
    const char* name;
    std::array<table::Card, 5> onScreen;  // the dealt hand shown when the game comes back
    std::int32_t handsWhenFound;          // the lost hand counted by the re-find or not
  };
  const Case cases[] = {
      // Still on screen: it is counted when it ends, not by the re-find as well.
      {"the same hand, holds changed", kHand, 0},
      // A new hand: the lost one is over and counted now, the new one when it ends.
      {"another hand", kOtherHand, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableDesk d;
    d.Show(DealtView(kHand, {true, false, false, false, false}, 990, 5));
    CGameMonitor monitor(d.desk);
    monitor.Poll();
    ASSERT_EQ(monitor.state(), HandDealt);
    d.desk.DestroyWindow(d.browser);
    monitor.Poll();
    EXPECT_EQ(monitor.state(), NoGame);
    monitor.Poll();
    EXPECT_EQ(monitor.handsPlayed(), 0);  // nothing counted while there is no game
    GameSnapshot lost;
    monitor.CopySnapshot(lost);
    EXPECT_EQ(lost.slots[0].present, 1);

    const WindowId browser = d.desk.CreateWindow(0, "Browser", "Lumo Games", 0, 0, 700, 500);
    d.AddCanvas(browser, 5, 5);
    d.Show(DealtView(c.onScreen, {false, false, true, false, false}, 990, 5));
    monitor.Poll();
    EXPECT_EQ(monitor.handsPlayed(), c.handsWhenFound);
    EXPECT_EQ(monitor.state(), HandDealt);
    GameSnapshot shown;
    monitor.CopySnapshot(shown);
    EXPECT_EQ(shown.slots[0].rankIndex, c.onScreen[0].rank);
    EXPECT_EQ(shown.slots[2].notHeld, 0);
    monitor.Poll();
    EXPECT_EQ(monitor.handsPlayed(), c.handsWhenFound);
    d.Show(BettingView(990, 5));
    monitor.Poll();
    EXPECT_EQ(monitor.handsPlayed(), c.handsWhenFound + 1);  // the hand on screen, once
    monitor.Poll();
    EXPECT_EQ(monitor.handsPlayed(), c.handsWhenFound + 1);
  }
}

TEST(MonitorTracking, WindowFoundAgainOnABetScreenCountsTheLostHandAndClearsTheCards) {
  TableDesk d;
  d.Show(DealtView(kHand, {true, false, false, false, false}, 990, 5));
  CGameMonitor monitor(d.desk);
  monitor.Poll();
  ASSERT_EQ(monitor.state(), HandDealt);
  d.desk.DestroyWindow(d.canvas);
  monitor.Poll();
  ASSERT_EQ(monitor.state(), NoGame);
  d.Show(BettingView(1015, 5));
  d.canvas = d.AddCanvas(d.browser, 20, 60);
  monitor.Poll();
  EXPECT_EQ(monitor.state(), ReadyToDeal);
  EXPECT_EQ(monitor.handsPlayed(), 1);
  GameSnapshot snapshot;
  monitor.CopySnapshot(snapshot);
  for (const CardSlot& slot : snapshot.slots) EXPECT_EQ(slot.present, 0);
}

TEST(MonitorTracking, NotificationSequenceOverAGamesLife) {
  TableDesk d;
  const WindowId browser = d.browser;
  d.desk.DestroyWindow(browser);  // no game at the start
  std::atomic<int> searchPauseMs{0};
  d.desk.SetSleepHook([&](std::uint32_t ms) {
    if (ms < 100) searchPauseMs += ms;  // shorter than any pause after a command
  });
  SinkRecorder sink;
  CGameMonitor monitor(d.desk);
  monitor.Start(&sink);
  ASSERT_TRUE(sink.WaitForCount(1));
  // Let a few searches run: nothing is heard while no game is found.
  const auto searched = [&] { return searchPauseMs.load(); };
  while (searched() < 6) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(sink.Notes(), (Notes{{NoGame, true}}));

  // The game opens on its deal screen.
  d.Show(BettingView(1000, 3));
  d.browser = d.desk.CreateWindow(0, "Browser", "Lumo Games", 100, 50, 700, 500);
  d.canvas = d.AddCanvas(d.browser, 20, 60);
  ASSERT_TRUE(sink.WaitForCount(4));
  // Cards are dealt.
  d.Show(DealtView(kHand, {false, false, false, false, false}, 997, 3));
  ASSERT_TRUE(sink.WaitFor([](const Notes& n) {
    return n.size() >= 2 && n.back() == Note{HandDealt, false};
  }));
  d.desk.DestroyWindow(d.browser);
  ASSERT_TRUE(sink.WaitFor([](const Notes& n) { return n.back() == Note{NoGame, true}; }));
  monitor.Stop();

  const Notes notes = sink.Notes();
  ASSERT_GE(notes.size(), 7u);
  EXPECT_EQ(notes.front(), (Note{NoGame, true}));
  EXPECT_EQ(notes[1], (Note{ReadyToDeal, true}));
  std::size_t i = 2;
  while (i < notes.size() && notes[i] == Note{ReadyToDeal, false}) ++i;
  EXPECT_GE(i, 3u);
  ASSERT_LT(i, notes.size());
  EXPECT_EQ(notes[i], (Note{HandDealt, true}));
  ++i;
  while (i < notes.size() && notes[i] == Note{HandDealt, false}) ++i;
  ASSERT_EQ(notes.size() - i, 2u);
  EXPECT_EQ(notes[i], (Note{NoGame, true}));
  EXPECT_EQ(notes[i + 1], (Note{Stopped, true}));
}

}  // namespace
}  // namespace quillon
