// quillon plays ten hands of the practice table on its own: both run as separate programs
// on a private Xvfb + fluxbox desktop, START is pressed through XTest, and every hand's held
// cards in the table's hand log must be what quillon-hold advises for the dealt cards, also
// while the assistant's window thread keeps falling behind its notifications.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/DibImage.h"
#include "platform/x11/X11Desktop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ClosedTickerUrl.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HandLog.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ProgramCopy.h"
#include "tests/support/XSession.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr char kCaption[] = "Quillon 2.1 - Lumo Version";

// Polls `done` every 50 ms until it holds or `seconds` pass.
bool WaitFor(double seconds, const std::function<bool()>& done) {
  return test::Eventually(done, seconds, 50);
}

// Where `picture` (a compiled-in bitmap) appears in `frame`, searched row by row.
bool FindPicture(const PixelRows& frame, const DibImage& picture, PortPoint& at) {
  const int w = picture.width(), h = picture.height();
  if (picture.empty() || frame.width < w || frame.height < h) return false;
  auto pictureRow = [&](int y) { return picture.BufferRow(h - 1 - y); };
  for (int y = 0; y + h <= frame.height; ++y) {
    for (int x = 0; x + w <= frame.width; ++x) {
      bool same = true;
      for (int r = 0; r < h && same; ++r) {
        same = std::equal(pictureRow(r), pictureRow(r) + 3 * w,
                          frame.bgr.data() + 3 * ((y + r) * frame.width + x));
      }
      if (same) {
        at = {x, y};
        return true;
      }
    }
  }
  return false;
}

struct PlayCase {
  const char* name;
  std::string windowStall;  // QUILLON_TEST_WINDOW_STALL for the assistant; empty: none
  std::size_t tickerBytes;  // a news message of this size served over loopback; 0: none
};

class AssistantPlaysTableTest : public ::testing::TestWithParam<PlayCase> {
 protected:
  void SetUp() override {
    test::XSession::Options options;
    options.width = 1600;  // room for the table at the left and the centred window apart
    options.height = 1200;
    std::string error;
    ASSERT_TRUE(session_.Start(options, error)) << error;
    desktop_ = X11Desktop::Create(session_.display(), error);
    ASSERT_NE(desktop_, nullptr) << error;
    dir_ = fs::temp_directory_path() / ("quillon-e2e-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  void TearDown() override {
    quillon_.Stop();
    table_.Stop();
    desktop_.reset();
    session_.Stop();
    if (!HasFailure()) fs::remove_all(dir_);
  }

  WindowId FindWindowTitled(const std::string& title) {
    for (WindowId w : desktop_->TopLevelWindows()) {
      if (desktop_->Title(w) == title) return w;
    }
    return 0;
  }

  // Looks for one of the button's pictures in the window; true with its client position.
  bool FindButton(WindowId window, const std::vector<const char*>& names, PortPoint& at) {
    PortRect client;
    PixelRows frame;
    if (!desktop_->ClientRect(window, client) || !desktop_->Capture(window, client, frame)) {
      return false;
    }
    for (const char* name : names) {
      DibImage picture;
      if (LoadFromResource(picture, name) && FindPicture(frame, picture, at)) return true;
    }
    return false;
  }

  void Click(WindowId window, PortPoint point) {
    ASSERT_TRUE(desktop_->ClientToScreen(window, point));
    std::int32_t w = 0, h = 0;
    desktop_->ScreenSize(w, h);
    desktop_->MoveAbsolute(static_cast<std::int32_t>(65535.0 / (w - 1) * point.x),
                           static_cast<std::int32_t>(65535.0 / (h - 1) * point.y));
    desktop_->LeftDown();
    desktop_->LeftUp();
  }

  // Waits for the assistant's window and for START, which is enabled once the monitor has
  // found the table, and presses it.
  void PressStart(WindowId& window, PortPoint& start) {
    ASSERT_TRUE(WaitFor(30, [&] { return (window = FindWindowTitled(kCaption)) != 0; }))
        << "the assistant's window did not appear; its log:\n"
        << test::ReadAll(dir_ / "quillon.log");
    ASSERT_TRUE(WaitFor(30, [&] {
      return FindButton(window, {"STARTU", "STARTF"}, start);
    })) << "START never became enabled";
    Click(window, {start.x + 49, start.y + 15});
  }

  test::XSession session_;
  std::unique_ptr<X11Desktop> desktop_;
  fs::path dir_;
  test::ChildProcess table_;
  test::ChildProcess quillon_;
};

TEST_P(AssistantPlaysTableTest, TenHandsAreHeldAsTheStrategyAdvises) {
  // The assistant runs from its own folder so that its settings file is this test's:
  // the fastest play speed, and a fixed bet of three so BET ONE and DEAL are both used.
  const fs::path quillon = dir_ / "quillon";
  test::CopyProgramWithModules(QUILLON_BIN, quillon);
  std::ofstream(dir_ / "Brisolt.ini") << "[SPEED]\nPlaySpeed:=100\n[GAME]\nBetValue:=3\n";
  const fs::path handLog = dir_ / "hands.jsonl";

  table_.Start({TABLE_BIN, "--seed", "20261212", "--hand-log", handLog.string()},
               (dir_ / "table.log").string());
  std::vector<std::string> argv = {"env"};
  if (!GetParam().windowStall.empty()) {
    argv.push_back("QUILLON_TEST_WINDOW_STALL=" + GetParam().windowStall);
  }
  argv.push_back(quillon.string());
  test::LoopbackHttpServer server;
  if (GetParam().tickerBytes > 0) {
    std::string message;
    while (message.size() < GetParam().tickerBytes) message += "Jokers are wild tonight! ";
    server.Serve("/ticker.txt", {200,
                                 "1/1/2000 1:00 AM\n12/31/2099 11:00 PM\n1000\nALL\n" +
                                     message.substr(0, GetParam().tickerBytes) + "\n",
                                 ""});
    argv.insert(argv.end(), {"--ticker-url", server.Url("/ticker.txt")});
  } else {
    argv.insert(argv.end(), {"--ticker-url", test::kClosedTickerUrl});
  }
  quillon_.Start(argv, (dir_ / "quillon.log").string());

  WindowId window = 0;
  PortPoint start;
  ASSERT_NO_FATAL_FAILURE(PressStart(window, start));
  PortPoint stop;
  ASSERT_TRUE(WaitFor(10, [&] { return FindButton(window, {"STOPU", "STOPF", "STOPD"}, stop); }))
      << "autoplay did not start";
  EXPECT_EQ(stop.x, start.x);
  EXPECT_EQ(stop.y, start.y);

  // The pointer now rests on STOP; the monitor's clicks put it back there each time.
  ASSERT_TRUE(WaitFor(240, [&] { return test::ReadHandLog(handLog).size() >= 10; }))
      << "hands played: " << test::ReadHandLog(handLog).size() << "\ntable log:\n"
      << test::ReadAll(dir_ / "table.log");

  if (GetParam().tickerBytes > 0) {
    ASSERT_EQ(server.Requests().size(), 1u) << "the ticker file was not fetched";
  }
  const std::vector<test::LoggedHand> hands = test::ReadHandLog(handLog);
  std::string batch;
  for (const test::LoggedHand& h : hands) {
    for (const std::string& card : h.dealt) batch += card + " ";
    batch += "\n";
  }
  std::ofstream(dir_ / "dealt.txt") << batch;
  const fs::path advice = dir_ / "advice.txt";
  const std::string command = std::string(HOLD_BIN) + " --batch < " + (dir_ / "dealt.txt").string() +
                              " > " + advice.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::istringstream answers(test::ReadAll(advice));
  for (std::size_t i = 0; i < hands.size(); ++i) {
    EXPECT_EQ(hands[i].bet, 3) << "hand " << i;  // BET ONE up to the setting, then DEAL
    int code = 0;
    std::string mask;
    ASSERT_TRUE(answers >> code >> mask) << "no advice for hand " << i;
    std::string held;
    for (int mark : hands[i].held) held += static_cast<char>('0' + mark);
    EXPECT_EQ(held, mask) << "hand " << i << ": " << hands[i].dealt[0] << " " << hands[i].dealt[1]
                          << " " << hands[i].dealt[2] << " " << hands[i].dealt[3] << " "
                          << hands[i].dealt[4];
  }
}

// The same on the best-value strategy, chosen in the settings file: at least twenty hands,
// each held exactly as quillon-hold --batch --strategy best advises.
// The same desktop and programs as above, without the cases of the parameterised runs.
class AssistantPlaysBestValueTest : public AssistantPlaysTableTest {};

TEST_F(AssistantPlaysBestValueTest, TwentyHandsAreHeldAsTheBestValueAdvises) {
  const fs::path quillon = dir_ / "quillon";
  test::CopyProgramWithModules(QUILLON_BIN, quillon);
  std::ofstream(dir_ / "Brisolt.ini")
      << "[SPEED]\nPlaySpeed:=100\n[STRATEGY]\nStrategy:=best\nPayTable:=full-pay\n";
  const fs::path handLog = dir_ / "hands.jsonl";
  table_.Start({TABLE_BIN, "--seed", "15151515", "--hand-log", handLog.string()},
               (dir_ / "table.log").string());
  quillon_.Start({quillon.string(), "--ticker-url", test::kClosedTickerUrl},
                 (dir_ / "quillon.log").string());

  WindowId window = 0;
  PortPoint start;
  ASSERT_NO_FATAL_FAILURE(PressStart(window, start));
  constexpr std::size_t kHands = 22;
  ASSERT_TRUE(WaitFor(480, [&] { return test::ReadHandLog(handLog).size() >= kHands; }))
      << "hands played: " << test::ReadHandLog(handLog).size() << "\ntable log:\n"
      << test::ReadAll(dir_ / "table.log");

  const std::vector<test::LoggedHand> hands = test::ReadHandLog(handLog);
  std::string batch;
  for (const test::LoggedHand& h : hands) {
    for (const std::string& card : h.dealt) batch += card + " ";
    batch += "\n";
  }
  std::ofstream(dir_ / "dealt.txt") << batch;
  const auto advise = [&](const std::string& options, const fs::path& out) {
    const std::string command = std::string(HOLD_BIN) + " --batch " + options + " < " +
                                (dir_ / "dealt.txt").string() + " > " + out.string();
    return std::system(command.c_str());
  };
  ASSERT_EQ(advise("--strategy best", dir_ / "best.txt"), 0);
  ASSERT_EQ(advise("", dir_ / "rules.txt"), 0);
  std::istringstream best(test::ReadAll(dir_ / "best.txt")),
      rules(test::ReadAll(dir_ / "rules.txt"));
  int differFromRules = 0;
  for (std::size_t i = 0; i < hands.size(); ++i) {
    EXPECT_EQ(hands[i].bet, 5) << "hand " << i;  // BET MAX, the default
    std::string mask, rulesMask;
    double value = 0;
    int code = 0;
    ASSERT_TRUE(best >> mask >> value) << "no advice for hand " << i;
    ASSERT_TRUE(rules >> code >> rulesMask) << "no rules' advice for hand " << i;
    std::string held;
    for (int mark : hands[i].held) held += static_cast<char>('0' + mark);
    EXPECT_EQ(held, mask) << "hand " << i << ": " << hands[i].dealt[0] << " " << hands[i].dealt[1]
                          << " " << hands[i].dealt[2] << " " << hands[i].dealt[3] << " "
                          << hands[i].dealt[4];
    differFromRules += mask != rulesMask ? 1 : 0;
  }
  // The run shows the strategy at work: some of its holds are not the rules' holds.
  EXPECT_GT(differFromRules, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Play, AssistantPlaysTableTest,
    ::testing::Values(PlayCase{"WindowKeepsUp", "", 0},
                      // Every fifth notification the window thread is held up for 0.6 s, so
                      // half a dozen notifications read before its last action pile up.
                      PlayCase{"WindowFallsBehind", "5:600", 0},
                      // A news message of a megabyte (the most a ticker file may hold, with
                      // its four header lines) scrolls in the window meanwhile.
                      PlayCase{"MegabyteNewsMessage", "", 1000000}),
    [](const ::testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon
