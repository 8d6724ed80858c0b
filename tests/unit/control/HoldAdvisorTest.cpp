// The advice the window and its autoplay follow: the rules by default, the best hold once
// its tables are built, and what happens in between and with bad input.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "control/AutoplayController.h"
#include "control/HoldAdvisor.h"
#include "core/CardNotation.h"
#include "core/HoldStrategy.h"
#include "tests/support/RecordingMonitor.h"

namespace quillon {
namespace {

GameSnapshot Hand(const char* text) {
  GameSnapshot hand;
  EXPECT_FALSE(ParseHand(text, hand).has_value()) << text;
  return hand;
}

std::string Marks(const GameSnapshot& hand) {
  std::string marks;
  for (const CardSlot& s : hand.slots) marks += s.holdWanted != 0 ? '1' : '0';
  return marks;
}

Settings Best(const std::string& table = "full-pay") {
  Settings s;
  s.Strategy = "best";
  s.PayTable = table;
  return s;
}

// The rules throw this hand away; the ace and king together are worth more.
constexpr char kRulesDiffer[] = "Ah Kd Qc Js 3h";

TEST(HoldAdvisorTest, RulesUntilBestIsChosenAndBuilt) {
  HoldAdvisor advisor;
  std::atomic<int> readyCalls{0};
  advisor.SetOnReady([&] { ++readyCalls; });

  GameSnapshot hand = Hand(kRulesDiffer);
  HoldAdvisor::Advice a = advisor.Advise(hand, 5);
  EXPECT_FALSE(a.best);
  EXPECT_EQ(Marks(hand), "00000");
  EXPECT_EQ(hand.handCode, kNothing);
  EXPECT_FALSE(advisor.bestChosen());
  EXPECT_EQ(advisor.Describe(), "");

  advisor.Configure(Best());
  EXPECT_TRUE(advisor.bestChosen());
  advisor.WaitUntilBuilt();
  EXPECT_EQ(readyCalls.load(), 1);
  ASSERT_TRUE(advisor.ready());
  hand = Hand(kRulesDiffer);
  a = advisor.Advise(hand, 5);
  EXPECT_TRUE(a.best);
  EXPECT_EQ(Marks(hand), "11000");
  EXPECT_EQ(hand.handCode, kNothing) << "the code stays the rules' own";
  EXPECT_EQ(advisor.DescribeAdvice(hand, a),
            "Best hold: Ah Kd, 0.447676 per coin (the rules' hold 0.295463; full-pay, bet 5)");

  // Back to the rules: the rules' marks again; best again: the tables are kept.
  advisor.Configure(Settings{});
  hand = Hand(kRulesDiffer);
  EXPECT_FALSE(advisor.Advise(hand, 5).best);
  EXPECT_EQ(Marks(hand), "00000");
  advisor.Configure(Best());
  EXPECT_TRUE(advisor.ready()) << "no second build for the same table";
  EXPECT_EQ(readyCalls.load(), 1);
}

TEST(HoldAdvisorTest, ValuesFollowTheBetAndNeedAllFiveCards) {
  HoldAdvisor advisor;
  advisor.Configure(Best());
  advisor.WaitUntilBuilt();
  const struct {
    std::int32_t bet;
    double value;
    std::int32_t shownBet;
  } cases[] = {{5, 800, 5}, {4, 250, 4}, {1, 250, 1}, {0, 800, 5}, {-1, 800, 5}, {9, 800, 5}};
  for (const auto& c : cases) {
    const HoldAdvisor::Advice a = advisor.AdviseCopy(Hand("As Ks Qs Js Ts"), c.bet);
    ASSERT_TRUE(a.best);
    EXPECT_DOUBLE_EQ(a.value, c.value) << "bet " << c.bet;
    EXPECT_EQ(a.bet, c.shownBet);
  }
  // A card not read: the rules' marks, and no value.
  GameSnapshot hand = Hand("Ah -- Jk -- --");
  EXPECT_FALSE(advisor.Advise(hand, 5).best);
  EXPECT_EQ(Marks(hand), "10100");
}

TEST(HoldAdvisorTest, UnusableTablesFallBackToFullPayAndTheLatestChoiceWins) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("quillon-advisor-" + std::to_string(std::random_device{}()));
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  const std::string dir = folder.string();
  const std::string bad = dir + "/bad.txt";
  std::ofstream(bad) << "natural royal flush: 250\nfive of a kind: 200 1000\n";
  for (const std::string& table : {bad, dir + "/missing.txt"}) {
    HoldAdvisor advisor;
    advisor.Configure(Best(table));
    advisor.WaitUntilBuilt();
    ASSERT_TRUE(advisor.ready());
    EXPECT_NE(advisor.Describe().find("full-pay is used"), std::string::npos) << advisor.Describe();
    const HoldAdvisor::Advice a = advisor.AdviseCopy(Hand("As Ks Qs Js Ts"), 5);
    EXPECT_DOUBLE_EQ(a.value, 800);
  }
  std::filesystem::remove_all(folder);

  // A choice made while another is still being built wins over it.
  {
    HoldAdvisor changing;
    changing.Configure(Best("17-7-5"));
    changing.Configure(Best());
    changing.WaitUntilBuilt();
    EXPECT_EQ(changing.Describe(), "Best expected value, pay table full-pay");
    EXPECT_DOUBLE_EQ(changing.AdviseCopy(Hand("As Ks Qs Js Ts"), 5).value, 800);
    // And back to the table already there while another is on its way.
    changing.Configure(Best("17-7-5"));
    changing.Configure(Best());
    changing.WaitUntilBuilt();
    EXPECT_TRUE(changing.ready());
    EXPECT_EQ(changing.Describe(), "Best expected value, pay table full-pay");
  }

  // A custom table that is fine is used as it is.
  HoldAdvisor advisor;
  advisor.Configure(Best("17-7-5"));
  advisor.WaitUntilBuilt();
  EXPECT_EQ(advisor.Describe(), "Best expected value, pay table 17-7-5");
  EXPECT_DOUBLE_EQ(advisor.AdviseCopy(Hand("As Ks Qs Js Ts"), 5).value, 1000);
  EXPECT_DOUBLE_EQ(advisor.AdviseCopy(Hand("As Ks Qs Js Ts"), 2).value, 750);
}

// Virtual memory of this process in KiB (Linux), or -1.
long VirtualKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::atol(line.c_str() + 7);
  }
  return -1;
}

TEST(HoldAdvisorTest, ChangingThePayTableAgainAndAgainKeepsNoSpentThreads) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP()
      << "AddressSanitizer keeps freed tables in quarantine: the virtual size grows anyway";
#endif
  if (VirtualKiB() < 0) GTEST_SKIP() << "no /proc/self/status here";
  std::mutex mutex;
  std::condition_variable builtOne;
  int built = 0;
  HoldAdvisor advisor;
  advisor.SetOnReady([&] {
    const std::lock_guard lock(mutex);
    ++built;
    builtOne.notify_all();
  });
  // As the window does it: a choice after each build, no waiting for the builder threads.
  const auto chooseAndWait = [&](const std::string& table, int n) {
    advisor.Configure(Best(table));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(builtOne.wait_for(lock, std::chrono::minutes(2), [&] { return built == n; }));
  };
  chooseAndWait("17-7-5", 1);
  chooseAndWait("full-pay", 2);
  const long before = VirtualKiB();
  for (int n = 3; n < 13; ++n) chooseAndWait(n % 2 != 0 ? "17-7-5" : "full-pay", n);
  // Each thread kept unjoined holds its 8 MiB stack: ten of them would add 80 MiB.
  EXPECT_LT(VirtualKiB() - before, 24 * 1024);
  EXPECT_TRUE(advisor.ready());
}

// The autoplay clicks the best hold when best is chosen, and what the rules say otherwise.
TEST(HoldAdvisorTest, AutoplayClicksTheAdvisedHold) {
  struct Host final : ControllerHost {
    std::uint32_t TickCount() override { return 0; }
    PortPoint CursorPos() override { return {}; }
    void StartTimer1() override {}
    void KillTimer1() override {}
    void UpdateLayout() override {}
    void InvalidateAll() override {}
  } host;
  testing::RecordingMonitor monitor;
  monitor.snapshot = Hand(kRulesDiffer);
  monitor.stateWord = HandDealt;
  monitor.betShown = 5;
  Settings settings;
  AutoplayController controller(monitor, settings, host);
  HoldAdvisor advisor;
  controller.advisor = &advisor;

  controller.DecideHoldOrDraw();
  EXPECT_EQ(monitor.commands, (std::vector<testing::RecordedCommand>{{ClickDraw, 0}}));
  monitor.commands.clear();

  advisor.Configure(Best());
  advisor.WaitUntilBuilt();
  controller.DecideHoldOrDraw();
  EXPECT_EQ(monitor.commands, (std::vector<testing::RecordedCommand>{{ClickCard, 0}}));
}

}  // namespace
}  // namespace quillon
