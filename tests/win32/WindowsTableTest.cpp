// The Windows programs with each other, on Wine's desktop (or Windows itself): the monitor
// reads quillon-table.exe through the Win32 port, and quillon-play.exe plays it. Hands are
// checked against the table's hand log.
#include <gtest/gtest.h>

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
#include "monitor/GameMonitor.h"
#include "platform/win32/Win32Desktop.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HandLog.h"
#include "tests/win32/WinProcess.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

bool WaitFor(double seconds, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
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

  // Three hands, played by the monitor's own clicks: BET MAX, DEAL, then DRAW without holds.
  for (int n = 1; n <= 3; ++n) {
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
    const std::int64_t before = n == 1 ? 1000 : Hands().back().tokens;
    ASSERT_TRUE(WaitFor(20, [&] { return monitor.tokens() == before - 5; }))
        << "hand " << n << ": read " << monitor.tokens() << ", expected " << before - 5;
    monitor.QueueCommand(ClickDraw, 0);
    ASSERT_TRUE(WaitFor(20, [&] { return Hands().size() == static_cast<std::size_t>(n); }));
    const test::LoggedHand logged = Hands().back();
    std::string cards;
    for (const std::string& card : logged.dealt) {
      if (!cards.empty()) cards += ' ';
      cards += card;
    }
    EXPECT_EQ(Cards(dealt), cards) << "hand " << n;
    EXPECT_EQ(logged.bet, 5);
  }
  ASSERT_TRUE(WaitFor(20, [&] { return monitor.handsPlayed() == 3; })) << monitor.handsPlayed();
  monitor.Stop();
}

TEST_F(WindowsTableTest, FunTitleAndShiftedCanvasAreRecognised) {
  ASSERT_NO_FATAL_FAILURE(StartTable({"--fun", "--shift-left"}));
  std::string error;
  std::unique_ptr<DesktopPort> port = CreateWin32DesktopPort(error);
  ASSERT_NE(port, nullptr) << error;
  CGameMonitor monitor(*port);
  StateSink sink;
  monitor.Start(&sink);
  ASSERT_TRUE(WaitFor(60, [&] { return sink.state() == AwaitingBet; })) << sink.state();
  EXPECT_EQ(monitor.funTitle(), 1);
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

}  // namespace
}  // namespace quillon
