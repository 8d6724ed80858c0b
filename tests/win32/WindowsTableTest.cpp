// The Windows programs with each other, on Wine's desktop (or Windows itself): the monitor
// reads quillon-table.exe through the Win32 port, and quillon-play.exe plays it. Hands are
// checked against the table's hand log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/CardNotation.h"
#include "core/HoldStrategy.h"
#include "monitor/CanvasLayout.h"
#include "monitor/GameMonitor.h"
#include "platform/win32/Win32Desktop.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HandLog.h"
#include "tests/win32/WaitFor.h"
#include "tests/win32/WinProcess.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::WaitFor;

// Waits until a window of the game's canvas class is on the desktop.
bool TableWindowShown(DesktopPort& port) {
  return WaitFor(60, [&] {
    for (const WindowId top : port.TopLevelWindows()) {
      for (const WindowId window : port.Descendants(top)) {
        std::string className;
        if (port.ClassName(window, className) && className == layout::kCanvasClass) return true;
      }
    }
    return false;
  });
}

// The advice quillon-hold gives (--batch): five digits, 1 for each card to hold.
std::string Advice(const std::vector<std::string>& dealt) {
  std::string line;
  for (const std::string& card : dealt) line += card + " ";
  GameSnapshot hand;
  if (ParseHand(line, hand)) return "unreadable hand " + line;
  HoldStrategy::evaluate(hand);
  std::string mask;
  for (const CardSlot& slot : hand.slots) mask += slot.holdWanted != 0 ? '1' : '0';
  return mask;
}

std::string Cards(const GameSnapshot& hand) {
  std::string text;
  for (const CardSlot& slot : hand.slots) {
    if (!text.empty()) text += ' ';
    text += FormatSlot(slot);
  }
  return text;
}

// The latest state the monitor reported.
class StateSink : public CGameMonitorSink {
 public:
  void OnGameState(std::int32_t state, bool) override {
    std::scoped_lock lock(mutex_);
    state_ = state;
  }
  std::int32_t state() {
    std::scoped_lock lock(mutex_);
    return state_;
  }

 private:
  std::mutex mutex_;
  std::int32_t state_ = -1;
};

class WindowsTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quillon-wine-e2e-" + std::to_string(GetCurrentProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    handLog_ = dir_ / "hands.jsonl";
  }

  void TearDown() override {
    play_.Stop();
    table_.Stop();
    if (!HasFailure()) fs::remove_all(dir_);
  }

  void StartTable(std::vector<std::string> extra) {
    std::vector<std::string> argv = {TABLE_EXE, "--seed", "20261213", "--hand-log",
                                     handLog_.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ASSERT_TRUE(table_.Start(argv, (dir_ / "table.log").string()));
  }

  std::vector<test::LoggedHand> Hands() { return test::ReadHandLog(handLog_.string()); }

  // Hands played by the monitor's own clicks: BET MAX, DEAL, then DRAW without holds; what it
  // reads on each dealt screen (cards and tokens) is checked against the table's log.
  void PlayReadingEachHand(CGameMonitor& monitor, StateSink& sink, int count) {
    const std::size_t logged = Hands().size();
    for (int n = 1; n <= count; ++n) {
      monitor.QueueCommand(ClickBetMax, 0);
      ASSERT_TRUE(WaitFor(20, [&] { return sink.state() == ReadyToDeal && monitor.bet() == 5; }))
          << "hand " << n << " state " << sink.state() << " bet " << monitor.bet();
      monitor.QueueCommand(ClickDeal, 0);
      GameSnapshot dealt;
      ASSERT_TRUE(WaitFor(20,
                          [&] {
                            if (sink.state() != HandDealt) return false;
                            monitor.CopySnapshot(dealt);
                            for (const CardSlot& slot : dealt.slots) {
                              if (slot.present == 0) return false;
                            }
                            return true;
                          }))
          << "hand " << n;
      // The dealt screen's token field: what the last hand left, less this hand's bet.
      const std::int64_t before = Hands().empty() ? 1000 : Hands().back().tokens;
      ASSERT_TRUE(WaitFor(20, [&] { return monitor.tokens() == before - 5; }))
          << "hand " << n << ": read " << monitor.tokens() << ", expected " << before - 5;
      monitor.QueueCommand(ClickDraw, 0);
      ASSERT_TRUE(WaitFor(20, [&] { return Hands().size() == logged + n; }));
      const test::LoggedHand last = Hands().back();
      std::string cards;
      for (const std::string& card : last.dealt) {
        if (!cards.empty()) cards += ' ';
        cards += card;
      }
      EXPECT_EQ(Cards(dealt), cards) << "hand " << n;
      EXPECT_EQ(last.bet, 5);
    }
  }

  fs::path dir_, handLog_;
  test::WinProcess table_;
  test::WinProcess play_;
};

TEST_F(WindowsTableTest, MonitorFindsTheTableAndReadsEveryHand) {
  ASSERT_NO_FATAL_FAILURE(StartTable({}));
  std::string error;
  std::unique_ptr<DesktopPort> port = CreateWin32DesktopPort(error);
  ASSERT_NE(port, nullptr) << error;
  CGameMonitor monitor(*port);
  StateSink sink;
  monitor.SetCommandDelayMs(0);
  monitor.Start(&sink);
  ASSERT_TRUE(WaitFor(60, [&] { return sink.state() == AwaitingBet; }))
      << "state " << sink.state() << "; table log:\n"
      << test::ReadAll(dir_ / "table.log");
  EXPECT_EQ(monitor.funTitle(), 0);
  ASSERT_TRUE(WaitFor(10, [&] { return monitor.tokens() == 1000; })) << monitor.tokens();

  ASSERT_NO_FATAL_FAILURE(PlayReadingEachHand(monitor, sink, 3));
  ASSERT_TRUE(WaitFor(20, [&] { return monitor.handsPlayed() == 3; })) << monitor.handsPlayed();
  monitor.Stop();
}

TEST_F(WindowsTableTest, FunTitleAndShiftedCanvasAreRecognised) {
  ASSERT_NO_FATAL_FAILURE(StartTable({"--fun", "--shift-left"}));
  std::string error;
  std::unique_ptr<DesktopPort> port = CreateWin32DesktopPort(error);
  ASSERT_NE(port, nullptr) << error;
  // What is read here is the applet window's own canvas. The monitor starts once that canvas
  // shows the game: a first poll that met the window before its first paint would find the
  // game by its picture in the top-level window instead, at that window's offset.
  CGameMonitor probe(*port);
  ASSERT_TRUE(WaitFor(60, [&] { return probe.FindGameWindow(); }));
  CGameMonitor monitor(*port);
  StateSink sink;
  monitor.Start(&sink);
  ASSERT_TRUE(WaitFor(60, [&] { return sink.state() == AwaitingBet; })) << sink.state();
  EXPECT_EQ(monitor.funTitle(), 1);
  EXPECT_EQ(monitor.location().how, GameLocation::kByClass);
  monitor.Stop();
  EXPECT_EQ(monitor.gameWindow().offsetX(), -6);
}

TEST_F(WindowsTableTest, PlayExePlaysTenHandsAsAdvisedAndAnswersTheLeaveQuestion) {
  // The question comes every four hands; quillon-play answers it by staying.
  ASSERT_NO_FATAL_FAILURE(StartTable({"--leave-every", "4"}));
  std::ofstream(dir_ / "play.ini") << "[SPEED]\nPlaySpeed:=100\n[GAME]\nBetValue:=3\n";
  ASSERT_TRUE(play_.Start({PLAY_EXE, "--hands", "10", "--settings", (dir_ / "play.ini").string()},
                          (dir_ / "play.log").string()));
  const std::optional<int> status = play_.WaitExit(300);
  const std::string output = test::ReadAll(dir_ / "play.log");
  ASSERT_TRUE(status.has_value()) << "still playing; output:\n" << output;
  EXPECT_EQ(*status, 0) << output;
  EXPECT_NE(output.find("stopped after 10 hands"), std::string::npos) << output;
  EXPECT_NE(output.find("LeaveGameDialog"), std::string::npos) << output;

  const std::vector<test::LoggedHand> hands = Hands();
  ASSERT_EQ(hands.size(), 10u) << test::ReadAll(handLog_);
  for (const test::LoggedHand& h : hands) {
    EXPECT_EQ(h.bet, 3) << "hand " << h.hand;
    std::string held;
    for (int mark : h.held) held += static_cast<char>('0' + mark);
    EXPECT_EQ(held, Advice(h.dealt))
        << "hand " << h.hand << " dealt " << h.dealt[0] << " " << h.dealt[1] << " " << h.dealt[2]
        << " " << h.dealt[3] << " " << h.dealt[4];
  }
}

// The table drawn into its own top-level window, with no window of the applet's class: the
// monitor finds it by its picture, and quillon-play.exe plays ten hands there as advised.
TEST_F(WindowsTableTest, EmbeddedTableIsFoundByItsPictureAndPlayedAsAdvised) {
  ASSERT_NO_FATAL_FAILURE(StartTable({"--embedded"}));
  {
    std::string error;
    std::unique_ptr<DesktopPort> port = CreateWin32DesktopPort(error);
    ASSERT_NE(port, nullptr) << error;
    CGameMonitor monitor(*port);
    StateSink sink;
    monitor.Start(&sink);
    ASSERT_TRUE(WaitFor(60, [&] { return sink.state() == AwaitingBet; })) << sink.state();
    monitor.Stop();
    const GameLocation where = monitor.location();
    EXPECT_EQ(where.how, GameLocation::kByPicture);
    EXPECT_EQ(where.className, "QuillonTable");
    EXPECT_EQ(where.title, "Joker Poker - Lumo Games - Browser");
    EXPECT_EQ(where.origin, (PortPoint{110, 74}));
  }
  std::ofstream(dir_ / "play.ini") << "[SPEED]\nPlaySpeed:=100\n";
  ASSERT_TRUE(play_.Start({PLAY_EXE, "--hands", "10", "--settings", (dir_ / "play.ini").string()},
                          (dir_ / "play.log").string()));
  const std::optional<int> status = play_.WaitExit(300);
  const std::string output = test::ReadAll(dir_ / "play.log");
  ASSERT_TRUE(status.has_value()) << "still playing; output:\n" << output;
  EXPECT_EQ(*status, 0) << output;
  const std::vector<test::LoggedHand> hands = Hands();
  ASSERT_EQ(hands.size(), 10u) << test::ReadAll(handLog_);
  for (const test::LoggedHand& h : hands) {
    std::string held;
    for (int mark : h.held) held += static_cast<char>('0' + mark);
    EXPECT_EQ(held, Advice(h.dealt)) << "hand " << h.hand;
  }
}

// The table drawn in another skin into its own window, as a page's canvas: quillon-calibrate.exe
// is told a point inside BET ONE, finds the canvas from there and builds a set with which
// quillon-play.exe then plays ten hands as advised.
TEST_F(WindowsTableTest, CalibrateExeFindsAPageGameFromAPointOnBetOneAndPlayExePlaysIt) {
  {
    std::ofstream dealsFile(dir_ / "deals.txt");
    std::ofstream answers(dir_ / "answers.txt");
    const std::vector<std::string> deals = {
        "2h 3s 4d 5c 6h 8c Td Qs 3h 9d", "2s 3h 4c 5d 6s 8c Td Qs 3d 9h",
        "7h 8s 9d Tc Jh 2c 4d 6s Kc 3h", "7s 8h 9c Td Js 2c 4d 6s Kc 3h",
        "Qh Ks Ad Jk Qc 2c 4d 6s 8c 3h", "Kh As 2d 3c 4h 6c 8d Ts Qc 5h",
        "2h 3s 4d 5c 6h 8c Td Qs 3h 9d", "2s 3h 4c 5d 6s 8c Td Qs 3d 9h",
        "7h 8s 9d Tc Jh 2c 4d 6s Kc 3h", "7s 8h 9c Td Js 2c 4d 6s Kc 3h"};
    for (std::size_t i = 0; i < deals.size(); ++i) {
      dealsFile << deals[i] << "\n";
      answers << deals[i].substr(0, 14) << " " << 999 - i << "\n";
    }
  }
  ASSERT_NO_FATAL_FAILURE(StartTable(
      {"--embedded", "--art", ALT_ART, "--deals", (dir_ / "deals.txt").string()}));
  std::string error;
  std::unique_ptr<DesktopPort> port = CreateWin32DesktopPort(error);
  ASSERT_NE(port, nullptr) << error;
  WindowId table = 0;
  ASSERT_TRUE(WaitFor(60, [&] {
    table = port->FindTopLevel("QuillonTable", "Joker Poker - Lumo Games - Browser");
    return table != 0;
  }));
  // A point inside BET ONE, which lies at 23,317 of the canvas at 110,74 of the window.
  PortPoint point{110 + 23 + 40, 74 + 317 + 8};
  ASSERT_TRUE(port->ClientToScreen(table, point));
  const fs::path refs = dir_ / "refs";
  test::WinProcess calibrate;
  ASSERT_TRUE(calibrate.Start({CALIBRATE_EXE, "--out", refs.string(), "--answers",
                               (dir_ / "answers.txt").string(), "--bet-one-at",
                               std::to_string(point.x) + "," + std::to_string(point.y)},
                              (dir_ / "calibrate.log").string()));
  const std::optional<int> status = calibrate.WaitExit(600);
  const std::string said = test::ReadAll(dir_ / "calibrate.log");
  ASSERT_TRUE(status.has_value()) << "still calibrating:\n" << said;
  ASSERT_EQ(*status, 0) << said;
  EXPECT_NE(said.find("(\"Joker Poker - Lumo Games - Browser\") at canvas origin 110,74 after "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("read back with the new set: HandDealt=1, tokens 990, bet 1, cards 7s 8h "
                      "9c Td Js"),
            std::string::npos)
      << said;
  const std::size_t calibrationHands = Hands().size();
  ASSERT_EQ(calibrationHands, 10u);

  std::ofstream(dir_ / "play.ini") << "[SPEED]\nPlaySpeed:=100\n";
  ASSERT_TRUE(play_.Start({PLAY_EXE, "--hands", "10", "--settings", (dir_ / "play.ini").string(),
                           "--references", refs.string()},
                          (dir_ / "play.log").string()));
  const std::optional<int> played = play_.WaitExit(300);
  const std::string output = test::ReadAll(dir_ / "play.log");
  ASSERT_TRUE(played.has_value()) << "still playing; output:\n" << output;
  EXPECT_EQ(*played, 0) << output;
  const std::vector<test::LoggedHand> hands = Hands();
  ASSERT_EQ(hands.size(), calibrationHands + 10) << test::ReadAll(handLog_);
  for (std::size_t i = calibrationHands; i < hands.size(); ++i) {
    std::string held;
    for (int mark : hands[i].held) held += static_cast<char>('0' + mark);
    EXPECT_EQ(held, Advice(hands[i].dealt)) << "hand " << hands[i].hand;
  }
}

// One player per session: a second quillon-play.exe refuses to start while the first plays,
// and starts once the first has gone.
TEST_F(WindowsTableTest, ASecondPlayerRefusesWhileTheFirstPlays) {
  std::ofstream(dir_ / "play.ini") << "[SPEED]\nPlaySpeed:=100\n";
  const std::string settings = (dir_ / "play.ini").string();
  ASSERT_TRUE(play_.Start({PLAY_EXE, "--settings", settings}, (dir_ / "first.log").string()));
  ASSERT_TRUE(WaitFor(60, [&] {
    return test::ReadAll(dir_ / "first.log").find("NoGame") != std::string::npos;
  })) << test::ReadAll(dir_ / "first.log");

  test::WinProcess second;
  ASSERT_TRUE(second.Start({PLAY_EXE, "--settings", settings, "--seconds", "30"},
                           (dir_ / "second.log").string()));
  const std::optional<int> status = second.WaitExit(60);
  const std::string said = test::ReadAll(dir_ / "second.log");
  ASSERT_TRUE(status.has_value()) << "the second player kept running:\n" << said;
  EXPECT_EQ(*status, 1) << said;
  EXPECT_NE(said.find("quillon-play: quillon-play is already playing for this user on this "
                      "display; not starting"),
            std::string::npos)
      << said;
  EXPECT_FALSE(play_.WaitExit(0).has_value()) << "the first player stopped";

  // The guard goes with the first player: a start after it has gone plays.
  play_.Stop();
  test::WinProcess third;
  ASSERT_TRUE(third.Start({PLAY_EXE, "--settings", settings, "--seconds", "1"},
                          (dir_ / "third.log").string()));
  const std::optional<int> thirdStatus = third.WaitExit(60);
  ASSERT_TRUE(thirdStatus.has_value());
  EXPECT_EQ(*thirdStatus, 0) << test::ReadAll(dir_ / "third.log");
}

// Calibration on Windows: quillon-calibrate.exe learns the table drawn in another skin from ten
// preset hands that show every mark and digit, from an answers file and then at the console,
// writes the set whole (refusing a folder of the user's), and the monitor then reads that
// skin with it.
TEST_F(WindowsTableTest, CalibrateExeLearnsAnotherSkinThatTheMonitorThenReads) {
  const std::vector<std::string> deals = {
      "2h 3s 4d 5c 6h 8c Td Qs 3h 9d", "2s 3h 4c 5d 6s 8c Td Qs 3d 9h",
      "7h 8s 9d Tc Jh 2c 4d 6s Kc 3h", "7s 8h 9c Td Js 2c 4d 6s Kc 3h",
      "Qh Ks Ad Jk Qc 2c 4d 6s 8c 3h", "Kh As 2d 3c 4h 6c 8d Ts Qc 5h",
      "2h 3s 4d 5c 6h 8c Td Qs 3h 9d", "2s 3h 4c 5d 6s 8c Td Qs 3d 9h",
      "7h 8s 9d Tc Jh 2c 4d 6s Kc 3h", "7s 8h 9c Td Js 2c 4d 6s Kc 3h"};
  {
    std::ofstream dealsFile(dir_ / "deals.txt");
    std::ofstream answers(dir_ / "answers.txt");
    for (std::size_t i = 0; i < deals.size(); ++i) {
      dealsFile << deals[i] << "\n";
      // Nothing pays when nothing is held: the token field counts down from 999.
      answers << deals[i].substr(0, 14) << " " << 999 - i << "\n";
    }
  }
  ASSERT_NO_FATAL_FAILURE(StartTable({"--art", ALT_ART, "--deals", (dir_ / "deals.txt").string()}));
  const fs::path refs = dir_ / "refs";
  // Calibration looks for the game once, as the person starts it with the game open.
  std::string error;
  std::unique_ptr<DesktopPort> port = CreateWin32DesktopPort(error);
  ASSERT_NE(port, nullptr) << error;
  ASSERT_TRUE(TableWindowShown(*port)) << "the table's window did not appear";

  test::WinProcess calibrate;
  ASSERT_TRUE(calibrate.Start(
      {CALIBRATE_EXE, "--out", refs.string(), "--answers", (dir_ / "answers.txt").string()},
      (dir_ / "calibrate.log").string()));
  const std::optional<int> status = calibrate.WaitExit(600);
  const std::string said = test::ReadAll(dir_ / "calibrate.log");
  ASSERT_TRUE(status.has_value()) << "still calibrating:\n" << said;
  ASSERT_EQ(*status, 0) << said;
  EXPECT_NE(said.find("read back with the new set: HandDealt=1, tokens 990, bet 1, cards 7s 8h "
                      "9c Td Js"),
            std::string::npos)
      << said;
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(refs)) {
    written.push_back(entry.path().filename().string());
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written,
            (std::vector<std::string>{".quillon-references", "bet-digits.bmp", "bet-one.bmp",
                                      "deal.bmp", "draw.bmp", "held.bmp", "logo.bmp", "ranks.bmp",
                                      "suits.bmp", "token-digits.bmp"}));
  std::vector<test::LoggedHand> hands = Hands();
  ASSERT_EQ(hands.size(), 10u);
  for (const test::LoggedHand& h : hands) {
    EXPECT_EQ(h.bet, 1);
    EXPECT_EQ(h.held, (std::vector<int>{0, 0, 0, 0, 0})) << "hand " << h.hand;
  }

  // A second calibration into the same folder replaces the set it wrote; one into a folder
  // holding a file of the user's is refused before anything is played.
  const fs::path mine = dir_ / "mine";
  fs::create_directories(mine);
  std::ofstream(mine / "notes.txt") << "mine";
  test::WinProcess refused;
  ASSERT_TRUE(refused.Start(
      {CALIBRATE_EXE, "--out", mine.string(), "--answers", (dir_ / "answers.txt").string()},
      (dir_ / "refused.log").string()));
  EXPECT_EQ(refused.WaitExit(60), std::optional<int>(2));
  EXPECT_NE(test::ReadAll(dir_ / "refused.log").find("so it is not a reference set Quillon wrote"),
            std::string::npos)
      << test::ReadAll(dir_ / "refused.log");
  EXPECT_EQ(test::ReadAll(mine / "notes.txt"), "mine");
  EXPECT_EQ(Hands().size(), 10u) << "nothing was played for the refused folder";

  // Again, asked at the console this time (the table dealt anew), into the folder that holds
  // the set it wrote: asked for the cards only while a hand shows new marks, for the count
  // while the field shows a new digit, with each picture shown as a temporary BMP file; a
  // mistyped line is asked again. The new set replaces the old one whole.
  table_.Stop();
  ASSERT_NO_FATAL_FAILURE(StartTable({"--art", ALT_ART, "--deals", (dir_ / "deals.txt").string()}));
  {
    std::ofstream typed(dir_ / "typed.txt");
    typed << "2h 3s 4d 5c\n";
    for (std::size_t i = 0; i < deals.size(); ++i) {
      if (i < 6) typed << deals[i].substr(0, 14) << "\n";
      typed << 999 - i << "\n";
    }
  }
  const std::size_t before = Hands().size();
  ASSERT_TRUE(TableWindowShown(*port));
  test::WinProcess asking;
  ASSERT_TRUE(asking.Start({CALIBRATE_EXE, "--out", refs.string()}, (dir_ / "asking.log").string(),
                           (dir_ / "typed.txt").string()));
  const std::optional<int> asked = asking.WaitExit(600);
  const std::string dialogue = test::ReadAll(dir_ / "asking.log");
  ASSERT_TRUE(asked.has_value()) << "still calibrating:\n" << dialogue;
  ASSERT_EQ(*asked, 0) << dialogue;
  EXPECT_NE(dialogue.find("wants the five cards, e.g. \"As Td 7c Jk 2h\", not \"2h 3s 4d 5c\"; "
                          "please try again."),
            std::string::npos)
      << dialogue;
  const auto count = [&dialogue](const std::string& what) {
    std::size_t n = 0;
    for (auto at = dialogue.find(what); at != std::string::npos; at = dialogue.find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(count("The five cards shown, left to right"), 7u);
  EXPECT_EQ(count("The token count shown:"), 10u);
  std::vector<fs::path> pictures;
  for (auto at = dialogue.find("(enlarged: "); at != std::string::npos;
       at = dialogue.find("(enlarged: ", at + 1)) {
    const auto start = at + 11;
    pictures.emplace_back(dialogue.substr(start, dialogue.find(')', start) - start));
  }
  EXPECT_EQ(pictures.size(), 16u) << dialogue;
  for (const fs::path& picture : pictures) {
    EXPECT_EQ(picture.extension(), ".bmp") << picture.string();
    EXPECT_FALSE(fs::exists(picture)) << "left behind: " << picture.string();
  }
  EXPECT_EQ(Hands().size(), before + 10);
  written.clear();
  for (const auto& entry : fs::directory_iterator(refs)) {
    written.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(written.size(), 10u);
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("refs")) beside.push_back(name);
  }
  EXPECT_EQ(beside, std::vector<std::string>{"refs"}) << "the earlier set is gone whole";

  // The set reads the other skin through the Win32 port: three hands, every card and token
  // count as the table logged them.
  ReferenceSet set;
  std::vector<std::string> problems;
  LoadReferenceFolder(refs.string(), set, problems);
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
  CGameMonitor monitor(*port, set);
  StateSink sink;
  monitor.SetCommandDelayMs(0);
  monitor.Start(&sink);
  // After calibration's last hand the table waits with a bet of 1 placed.
  ASSERT_TRUE(WaitFor(60, [&] { return sink.state() == ReadyToDeal; })) << sink.state();
  ASSERT_NO_FATAL_FAILURE(PlayReadingEachHand(monitor, sink, 3));
  monitor.Stop();
}

#ifdef HISTORY_EXE
// The hand history on Windows: quillon-play.exe records every hand it plays, and
// quillon-history.exe shows them as the table logged them.
TEST_F(WindowsTableTest, PlayExeRecordsEveryHandThatHistoryExeShows) {
  ASSERT_NO_FATAL_FAILURE(StartTable({}));
  std::ofstream(dir_ / "play.ini") << "[SPEED]\nPlaySpeed:=100\n[GAME]\nBetValue:=2\n";
  const std::string history = (dir_ / "history.sqlite").string();
  ASSERT_TRUE(play_.Start(
      {PLAY_EXE, "--hands", "5", "--settings", (dir_ / "play.ini").string(), "--history", history},
      (dir_ / "play.log").string()));
  const std::optional<int> played = play_.WaitExit(300);
  ASSERT_TRUE(played.has_value()) << test::ReadAll(dir_ / "play.log");
  ASSERT_EQ(*played, 0) << test::ReadAll(dir_ / "play.log");
  const std::vector<test::LoggedHand> hands = Hands();
  ASSERT_EQ(hands.size(), 5u);

  test::WinProcess show;
  ASSERT_TRUE(show.Start({HISTORY_EXE, "hands", "--csv", "--history", history},
                         (dir_ / "hands.csv").string()));
  ASSERT_EQ(show.WaitExit(60), std::optional<int>(0)) << test::ReadAll(dir_ / "hands.csv");
  const std::string csv = test::ReadAll(dir_ / "hands.csv");
  std::vector<std::string> records;
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find("\r\n", at);
    records.push_back(csv.substr(at, end - at));
    at = end == std::string::npos ? csv.size() : end + 2;
  }
  ASSERT_EQ(records.size(), 6u) << csv;  // the header and one record a hand
  EXPECT_TRUE(records[0].starts_with("id,session,time,complete,bet,")) << csv;
  for (std::size_t i = 0; i < hands.size(); ++i) {
    std::string dealt, held;
    for (const std::string& card : hands[i].dealt) dealt += (dealt.empty() ? "" : " ") + card;
    for (int mark : hands[i].held) held += static_cast<char>('0' + mark);
    // The hand's cards and hold, in the order played, each record complete at a bet of 2.
    EXPECT_NE(records[i + 1].find(",1,2,"), std::string::npos) << records[i + 1];
    EXPECT_NE(records[i + 1].find("," + dealt + "," + held + ","), std::string::npos)
        << "hand " << i + 1 << ": " << records[i + 1];
  }
}
#endif

}  // namespace
}  // namespace quillon
