// quillon-play against the practice table on a private Xvfb + fluxbox desktop, both as
// separate programs: the hands it plays are read back from the table's hand log and every
// hold is checked against quillon-hold's advice for the dealt cards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "monitor/GameMonitor.h"
#include "platform/x11/X11Desktop.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HandLog.h"
#include "tests/support/XSession.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// quillon-hold's masks ("01100") for the dealt cards of each hand, in order; `options` are
// quillon-hold's own (a strategy, a pay table).
std::vector<std::string> HoldAdvice(const std::vector<test::LoggedHand>& hands, const fs::path& dir,
                                    const std::string& options = "") {
  std::ofstream dealt(dir / "dealt.txt");
  for (const test::LoggedHand& h : hands) {
    for (const std::string& card : h.dealt) dealt << card << ' ';
    dealt << '\n';
  }
  dealt.close();
  const std::string command = std::string(HOLD_BIN) + " --batch " + options + " < " +
                              (dir / "dealt.txt").string() + " > " + (dir / "advice.txt").string();
  if (std::system(command.c_str()) != 0) return {};
  // The rules write "code mask", the best strategy "mask value".
  const bool best = options.find("best") != std::string::npos;
  std::istringstream answers(test::ReadAll(dir / "advice.txt"));
  std::vector<std::string> masks;
  std::string first, second;
  while (answers >> first >> second) masks.push_back(best ? first : second);
  return masks;
}

class PlayCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(session_.Start(error)) << error;
    dir_ = fs::temp_directory_path() / ("quillon-play-e2e-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    settings_ = dir_ / "play.ini";
    handLog_ = dir_ / "hands.jsonl";
    output_ = dir_ / "play.log";
  }

  void TearDown() override {
    play_.Stop();
    table_.Stop();
    session_.Stop();
    if (!HasFailure()) fs::remove_all(dir_);
  }

  void StartTable(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{TABLE_BIN, "--seed", "20261213", "--hand-log",
                                  handLog_.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ASSERT_TRUE(table_.Start(argv, (dir_ / "table.log").string()));
  }

  // The table's top-level window, once it is there.
  WindowId TableWindow() {
    std::string error;
    const auto desktop = X11Desktop::Create(session_.display(), error);
    WindowId found = 0;
    EXPECT_TRUE(test::Eventually(
        [&] {
          if (!desktop) return false;
          for (const WindowId w : desktop->TopLevelWindows()) {
            if (desktop->Title(w) == "Joker Poker - Lumo Games - Browser") found = w;
          }
          return found != 0;
        },
        30, 50))
        << error;
    return found;
  }

  void StartPlay(std::vector<std::string> args, const std::string& ini) {
    std::ofstream(settings_) << ini;
    args.insert(args.begin(), {PLAY_BIN, "--settings", settings_.string(), "--history",
                               (dir_ / "history.sqlite").string()});
    ASSERT_TRUE(play_.Start(args, output_.string()));
  }

  test::XSession session_;
  fs::path dir_, settings_, handLog_, output_;
  test::ChildProcess table_;
  test::ChildProcess play_;
};

TEST_F(PlayCommandTest, TenHandsAreHeldAsAdvisedThenItStops) {
  ASSERT_NO_FATAL_FAILURE(StartTable());
  // A fixed bet of three, so that both BET ONE and DEAL are used.
  ASSERT_NO_FATAL_FAILURE(
      StartPlay({"--hands", "10"}, "[SPEED]\nPlaySpeed:=100\n[GAME]\nBetValue:=3\n"));

  const std::optional<int> status = play_.WaitExit(300);
  ASSERT_TRUE(status.has_value()) << "still playing; output:\n" << test::ReadAll(output_);
  EXPECT_EQ(*status, 0) << test::ReadAll(output_);
  const std::string output = test::ReadAll(output_);
  EXPECT_NE(output.find("stopped after 10 hands"), std::string::npos) << output;
  EXPECT_NE(output.find("hand 10: "), std::string::npos) << output;

  // The table logs a hand at DRAW: exactly the ten hands that were finished, none after.
  const std::vector<test::LoggedHand> hands = test::ReadHandLog(handLog_.string());
  ASSERT_EQ(hands.size(), 10u) << test::ReadAll(handLog_);
  const std::vector<std::string> advice = HoldAdvice(hands, dir_);
  ASSERT_EQ(advice.size(), hands.size());
  for (std::size_t i = 0; i < hands.size(); ++i) {
    EXPECT_EQ(hands[i].bet, 3) << "hand " << i;
    std::string held;
    for (int mark : hands[i].held) held += static_cast<char>('0' + mark);
    EXPECT_EQ(held, advice[i]) << "hand " << hands[i].hand << " dealt " << hands[i].dealt[0] << " "
                               << hands[i].dealt[1] << " " << hands[i].dealt[2] << " "
                               << hands[i].dealt[3] << " " << hands[i].dealt[4];
  }
  // Each finished hand was printed with the cards the table dealt.
  for (const test::LoggedHand& h : hands) {
    const std::string line = "hand " + std::to_string(h.hand) + ": " + h.dealt[0] + " " +
                             h.dealt[1] + " " + h.dealt[2] + " " + h.dealt[3] + " " + h.dealt[4];
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  }
  // It stopped between hands: nothing was bet or dealt after the tenth, so the table still
  // offers DEAL at that hand's bet.
  std::string error;
  const auto desktop = X11Desktop::Create(session_.display(), error);
  ASSERT_TRUE(desktop) << error;
  CGameMonitor monitor(*desktop);
  EXPECT_TRUE(test::Eventually(
      [&] {
        monitor.Poll();
        return monitor.state() == ReadyToDeal && monitor.bet() == 3;
      },
      10, 100))
      << "state " << monitor.state() << ", bet " << monitor.bet();
}

// Best play as AUTOPLAY plays it: the strategy and the pay table from the settings, or from
// the command line over them. Every hold equals quillon-hold's best hold for the same table.
TEST_F(PlayCommandTest, InBestModeEveryHoldIsTheBestHold) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string ini;
    std::string holdOptions;
  } cases[] = {
      {"from the settings",
       {"--hands", "20"},
       "[SPEED]\nPlaySpeed:=100\n[STRATEGY]\nStrategy:=best\nPayTable:=full-pay\n",
       "--strategy best --paytable full-pay"},
      {"from the command line",
       {"--hands", "20", "--strategy", "best", "--paytable", "17-7-5"},
       "[SPEED]\nPlaySpeed:=100\n[STRATEGY]\nStrategy:=rules\n",
       "--strategy best --paytable 17-7-5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(handLog_);
    fs::remove(output_);
    ASSERT_NO_FATAL_FAILURE(StartTable());
    ASSERT_NO_FATAL_FAILURE(StartPlay(c.args, c.ini));
    const std::optional<int> status = play_.WaitExit(300);
    ASSERT_TRUE(status.has_value()) << "still playing; output:\n" << test::ReadAll(output_);
    EXPECT_EQ(*status, 0) << test::ReadAll(output_);
    EXPECT_NE(test::ReadAll(output_).find("holds of best expected value"), std::string::npos)
        << test::ReadAll(output_);
    table_.Stop();

    const std::vector<test::LoggedHand> hands = test::ReadHandLog(handLog_.string());
    ASSERT_EQ(hands.size(), 20u) << test::ReadAll(handLog_);
    const std::vector<std::string> best = HoldAdvice(hands, dir_, c.holdOptions);
    const std::vector<std::string> rules = HoldAdvice(hands, dir_);
    ASSERT_EQ(best.size(), hands.size());
    ASSERT_EQ(rules.size(), hands.size());
    int differFromRules = 0;
    for (std::size_t i = 0; i < hands.size(); ++i) {
      EXPECT_EQ(hands[i].bet, 5) << "hand " << i;
      std::string held;
      for (int mark : hands[i].held) held += static_cast<char>('0' + mark);
      EXPECT_EQ(held, best[i]) << "hand " << hands[i].hand;
      differFromRules += best[i] != rules[i] ? 1 : 0;
    }
    // The seed deals hands where the two strategies part, so the check can tell them apart.
    EXPECT_GT(differFromRules, 0);
  }
}

// Ctrl-C, SIGTERM and a closed terminal (SIGHUP) all stop play the same way: status 0 and
// the summary line.
TEST_F(PlayCommandTest, EverySignalStopsPlayWithItsSummary) {
  ASSERT_NO_FATAL_FAILURE(StartTable());
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::size_t before = test::ReadHandLog(handLog_.string()).size();
    ASSERT_NO_FATAL_FAILURE(StartPlay({}, "[SPEED]\nPlaySpeed:=100\n"));
    ASSERT_TRUE(test::Eventually(
        [&] { return test::ReadHandLog(handLog_.string()).size() > before; }, 120, 50))
        << test::ReadAll(output_);
    play_.Kill(signal);
    const std::optional<int> status = play_.WaitExit(0);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    const std::string output = test::ReadAll(output_);
    EXPECT_NE(output.find("quillon-play: stopped after "), std::string::npos) << output;
    EXPECT_NE(output.find(": interrupted"), std::string::npos) << output;
    fs::remove(output_);
  }
}

TEST_F(PlayCommandTest, MovingTheMousePausesPlay) {
  ASSERT_NO_FATAL_FAILURE(StartTable());
  ASSERT_NO_FATAL_FAILURE(StartPlay({}, "[SPEED]\nPlaySpeed:=100\n"));
  ASSERT_TRUE(
      test::Eventually([&] { return test::ReadHandLog(handLog_.string()).size() >= 2; }, 180, 50))
      << test::ReadAll(output_);

  std::string error;
  std::unique_ptr<X11Desktop> desktop = X11Desktop::Create(session_.display(), error);
  ASSERT_NE(desktop, nullptr) << error;
  WindowId canvas = 0;
  for (WindowId top : desktop->TopLevelWindows()) {
    for (WindowId w : desktop->Descendants(top)) {
      std::string name;
      if (canvas == 0 && desktop->ClassName(w, name) && name == "SunAwtCanvas") canvas = w;
    }
  }
  ASSERT_NE(canvas, 0u);
  auto picture = [&] {
    PixelRows rows;
    EXPECT_TRUE(desktop->Capture(canvas, {0, 0, 540, 350}, rows));
    return rows.bgr;
  };

  // The user moves the mouse every 50 ms for 3 s, away from the table. A command already
  // queued may still land at the very start; after one second nothing may.
  std::atomic<bool> moving{true};
  std::thread user([&] {
    std::string e;
    std::unique_ptr<X11Desktop> hand = X11Desktop::Create(session_.display(), e);
    if (!hand) return;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(3); ++i) {
      hand->MoveAbsolute(50000 + (i % 2) * 3000, 50000 + (i % 3) * 2000);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    moving.store(false);
  });
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::vector<std::uint8_t> before = picture();
  const std::size_t handsBefore = test::ReadHandLog(handLog_.string()).size();
  std::this_thread::sleep_until(start + std::chrono::milliseconds(2700));
  const std::vector<std::uint8_t> after = picture();
  const std::size_t handsAfter = test::ReadHandLog(handLog_.string()).size();
  const bool stillMoving = moving.load();
  user.join();
  ASSERT_TRUE(stillMoving) << "the mouse had stopped before the second picture";
  EXPECT_EQ(handsBefore, handsAfter);
  EXPECT_TRUE(before == after) << "the table changed while the mouse was moving";
  // Once the mouse rests, play resumes.
  EXPECT_TRUE(test::Eventually(
      [&] { return test::ReadHandLog(handLog_.string()).size() >= handsAfter + 2; }, 120, 50))
      << test::ReadAll(output_);
}

TEST_F(PlayCommandTest, WithoutAGameItWaitsAndStopsAtTheTimeLimit) {
  ASSERT_NO_FATAL_FAILURE(StartPlay({"--seconds", "1"}, ""));
  const std::optional<int> status = play_.WaitExit(60);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  const std::string output = test::ReadAll(output_);
  EXPECT_NE(output.find("NoGame"), std::string::npos) << output;
  EXPECT_NE(output.find("stopped after 0 hands: the time asked for is up"), std::string::npos)
      << output;
}

// The table drawn into its own top-level window, as a browser page's canvas, with no window of
// the applet's class: found by its picture.
TEST_F(PlayCommandTest, WatchFindsTheEmbeddedTableByItsPicture) {
  ASSERT_NO_FATAL_FAILURE(StartTable({"--embedded"}));
  ASSERT_NE(TableWindow(), 0u);
  test::ChildProcess watch({WATCH_BIN, "--seconds", "3", "--history", "none"}, output_.string());
  const std::optional<int> status = watch.WaitExit(30);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  const std::string output = test::ReadAll(output_);
  EXPECT_NE(output.find("AwaitingBet     tokens 1000  bet -  hands 0\n"
                        "  found by picture in window \"Joker Poker - Lumo Games - Browser\" "
                        "(class QuillonTable) at canvas origin 110,74\n"),
            std::string::npos)
      << output;

  // Cards dealt before it starts: the dealt screen's bet is read, not shown as "-".
  std::string error;
  const auto desktop = X11Desktop::Create(session_.display(), error);
  ASSERT_NE(desktop, nullptr) << error;
  const auto click = [&](int x, int y) {
    PortPoint at{110 + x, 74 + y};
    ASSERT_TRUE(desktop->ClientToScreen(TableWindow(), at));
    const std::string command = "xdotool mousemove " + std::to_string(at.x) + " " +
                                std::to_string(at.y) + " click 1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  };
  ASSERT_NO_FATAL_FAILURE(click(195, 326));  // BET MAX
  ASSERT_NO_FATAL_FAILURE(click(341, 326));  // DEAL
  fs::remove(output_);
  test::ChildProcess again({WATCH_BIN, "--seconds", "3", "--history", "none"}, output_.string());
  ASSERT_TRUE(again.WaitExit(30).has_value());
  const std::string dealt = test::ReadAll(output_);
  EXPECT_NE(dealt.find("HandDealt       tokens 995  bet 5  hands 0\n"), std::string::npos)
      << dealt;
}

// Ten hands at the embedded table, every hold as quillon-hold advises; the window is resized
// (which moves the canvas inside it) and moved during play: the game is lost, found again at
// its new place, and play goes on.
TEST_F(PlayCommandTest, EmbeddedTablePlaysTenHandsAsAdvisedThroughAResizeAndAMove) {
  ASSERT_NO_FATAL_FAILURE(StartTable({"--embedded"}));
  const WindowId table = TableWindow();
  ASSERT_NE(table, 0u);
  ASSERT_NO_FATAL_FAILURE(StartPlay({"--hands", "10"}, "[SPEED]\nPlaySpeed:=100\n"));
  const auto handsLogged = [&](std::size_t n) {
    return test::Eventually([&] { return test::ReadHandLog(handLog_.string()).size() >= n; },
                            180, 50);
  };
  const std::string id = std::to_string(table);
  ASSERT_TRUE(handsLogged(2)) << test::ReadAll(output_);
  ASSERT_EQ(std::system(("xdotool windowsize " + id + " 900 600").c_str()), 0);
  // The window took its new size, so the canvas inside it moved 70 pixels to the right.
  std::string error;
  const auto desktop = X11Desktop::Create(session_.display(), error);
  ASSERT_NE(desktop, nullptr) << error;
  EXPECT_TRUE(test::Eventually([&] {
    PortRect client;
    return desktop->ClientRect(table, client) && client == PortRect{0, 0, 900, 600};
  }));
  const std::size_t loggedAtResize = test::ReadHandLog(handLog_.string()).size();
  EXPECT_LE(loggedAtResize, 4u);  // most of the play comes after it
  ASSERT_TRUE(handsLogged(5)) << test::ReadAll(output_);
  ASSERT_EQ(std::system(("xdotool windowmove " + id + " 300 250").c_str()), 0);

  const std::optional<int> status = play_.WaitExit(300);
  ASSERT_TRUE(status.has_value()) << "still playing; output:\n" << test::ReadAll(output_);
  EXPECT_EQ(*status, 0) << test::ReadAll(output_);
  const std::string output = test::ReadAll(output_);
  EXPECT_NE(output.find("stopped after 10 hands"), std::string::npos) << output;

  const std::vector<test::LoggedHand> hands = test::ReadHandLog(handLog_.string());
  ASSERT_EQ(hands.size(), 10u) << test::ReadAll(handLog_);
  const std::vector<std::string> advice = HoldAdvice(hands, dir_);
  ASSERT_EQ(advice.size(), hands.size());
  for (std::size_t i = 0; i < hands.size(); ++i) {
    std::string held;
    for (int mark : hands[i].held) held += static_cast<char>('0' + mark);
    EXPECT_EQ(held, advice[i]) << "hand " << hands[i].hand;
    const std::string line = "hand " + std::to_string(hands[i].hand) + ": " + hands[i].dealt[0];
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  }
}

}  // namespace
}  // namespace quillon
