// quillon-watch: what it prints for a run of monitor readings, and how it starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>

#include "cli/watch/WatchReport.h"

namespace quillon::watch {
namespace {

Reading Dealt(const char* ranks, const int* suits, const int* held) {
  Reading r;
  r.state = 5;
  r.tokens = 995;
  r.bet = 5;
  r.handsPlayed = 3;
  for (int i = 0; i < 5; ++i) {
    const char* at = std::strchr(kRankLetters, ranks[i]);
    SetCard(r.snapshot.slots[i], static_cast<std::int32_t>(at - kRankLetters),
            ranks[i] == 'W' ? kJokerSuit : suits[i], held[i] != 0);
  }
  return r;
}

TEST(WatchReport, PrintsChangesOnlyAndTheAdviceOnADealtScreen) {
  WatchReport report;
  Reading bet;
  bet.state = 3;
  bet.tokens = 1000;
  auto text = report.Update(bet);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "AwaitingBet     tokens 1000  bet -  hands 0\n");
  EXPECT_FALSE(report.Update(bet));  // the same poll result again: nothing

  const int suits[] = {1, 3, 0, 2, 0};
  const int none[] = {0, 0, 0, 0, 0};
  const Reading dealt = Dealt("KK7W2", suits, none);
  text = report.Update(dealt);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "HandDealt       tokens 995  bet 5  hands 3\n"
            "  cards  Kh  Kc  7d  Jk  2d  (* = HELD on the table)\n"
            "  advice hold Kh Kc Jk (three of a kind): click card 1, 2, 4, then DRAW\n");
  EXPECT_FALSE(report.Update(dealt));

  // Only a HELD mark changes: printed again, with the clicks still needed.
  const int first[] = {1, 0, 0, 0, 0};
  text = report.Update(Dealt("KK7W2", suits, first));
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Kh* Kc  7d"), std::string::npos);
  EXPECT_NE(text->find("click card 2, 4, then DRAW"), std::string::npos);
}

TEST(WatchReport, BothAdvicesWithTheirValuesWhenAnAdvisorIsGiven) {
  HoldAdvisor advisor;
  Settings best;
  best.Strategy = "best";
  advisor.Configure(best);
  advisor.WaitUntilBuilt();
  WatchReport report;
  report.UseAdvisor(&advisor);
  const int none[] = {0, 0, 0, 0, 0};
  const int suits[] = {1, 0, 3, 2, 1};
  auto text = report.Update(Dealt("AKQJ3", suits, none));
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("  advice hold nothing (nothing): DRAW\n"
                       "  Best hold: Ah Kd, 0.447676 per coin (the rules' hold 0.295463; "
                       "full-pay, bet 5)\n"),
            std::string::npos)
      << *text;

  Reading missing = Dealt("AKQJ3", suits, none);
  missing.snapshot.slots[2] = CardSlot{};
  text = report.Update(missing);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("  Best hold: needs all five cards read\n"), std::string::npos) << *text;
}

TEST(WatchReport, NamesStatesAndHidesTokensOfAFunGame) {
  WatchReport report;
  Reading r;
  r.state = 1;
  EXPECT_EQ(*report.Update(r), "NoGame          no game window found\n");
  r.state = 4;
  r.funTitle = 1;
  r.bet = 2;
  EXPECT_EQ(*report.Update(r), "ReadyToDeal     tokens N/A (fun game)  bet 2  hands 0\n");
  EXPECT_EQ(StateName(42), "state 42");
  CardSlot empty;
  EXPECT_EQ(CardText(empty), "--");
}

TEST(WatchReport, SaysHowTheGameWasFoundOnceForEachPlace) {
  WatchReport report;
  Reading r;
  r.state = 3;
  r.tokens = 1000;
  r.location.how = GameLocation::kByPicture;
  r.location.window = 0x400001;
  r.location.title = "Joker Poker \x1b[31m- Chromium";  // a title is outside text
  r.location.className = "Chromium-browser";
  r.location.origin = {110, 74};
  auto text = report.Update(r);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "AwaitingBet     tokens 1000  bet -  hands 0\n"
            "  found by picture in window \"Joker Poker \\x1b[31m- Chromium\" (class Chromium-browser) "
            "at canvas origin 110,74\n");
  EXPECT_FALSE(report.Update(r));
  // The page scrolled: the same state, a new origin.
  r.location.origin = {110, 20};
  text = report.Update(r);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("at canvas origin 110,20\n"), std::string::npos) << *text;
  // Lost: no place line.
  Reading lost;
  lost.state = 1;
  EXPECT_EQ(*report.Update(lost), "NoGame          no game window found\n");

  GameLocation byClass;
  byClass.how = GameLocation::kByClass;
  byClass.className = "SunAwtCanvas";
  byClass.title = "Joker Poker - Lumo Games - Browser";
  byClass.origin = {-6, 0};
  EXPECT_EQ(LocationText(byClass),
            "found by class SunAwtCanvas in \"Joker Poker - Lumo Games - Browser\" at offset -6,0");
  EXPECT_EQ(LocationText(GameLocation{}), "");

  // On Wayland the one window is the screen, with no title or class to show.
  GameLocation onScreen;
  onScreen.how = GameLocation::kByPicture;
  onScreen.origin = {470, 37};
  EXPECT_EQ(LocationText(onScreen, true), "found by picture on the screen at canvas origin 470,37");
  WatchReport wayland;
  wayland.ScreenIsTheWindow(true);
  Reading seen;
  seen.state = 2;
  seen.location = onScreen;
  text = wayland.Update(seen);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\n  found by picture on the screen at canvas origin 470,37\n"),
            std::string::npos)
      << *text;
}

std::string RunTool(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  status = ::pclose(pipe);
  return out;
}

TEST(WatchTool, HelpAndAClearMessageWithoutADisplay) {
  int status = -1;
  std::string out = RunTool(std::string(QUILLON_WATCH_TOOL) + " --help", status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(out.find("Usage: quillon-watch"), std::string::npos);
  out = RunTool("env -u DISPLAY " + std::string(QUILLON_WATCH_TOOL) + " 2>&1", status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(out.find("quillon-watch: no X display: DISPLAY is not set"), std::string::npos) << out;
  out = RunTool(std::string(QUILLON_WATCH_TOOL) + " --seconds x 2>&1", status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(out.find("--seconds needs a whole number"), std::string::npos) << out;
}

}  // namespace
}  // namespace quillon::watch
