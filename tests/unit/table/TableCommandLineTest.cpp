// The table's command line: every option, and a clear refusal of anything wrong.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "sim/TableCommandLine.h"

namespace quillon::table {
namespace {

class TableCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("quillon-table-cli-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  std::filesystem::path dir_;
};

TEST_F(TableCommandLineTest, ReadsEveryOption) {
  const std::string deals = Write("deals.txt", "As Ks Qs Js Ts 2c 3c 4c 5c 6c\n");
  TableProgramOptions o;
  std::string message;
  ASSERT_EQ(ParseCommandLine({"--seed", "4294967295", "--tokens", "250", "--fun", "--shift-left",
                              "--leave-every", "3", "--hand-log", "/tmp/x.log", "--deals", deals,
                              "--art", "/tmp/art"},
                             o, message),
            CommandLineResult::kRun)
      << message;
  EXPECT_EQ(o.game.seed, 4294967295u);
  EXPECT_EQ(o.game.startTokens, 250);
  EXPECT_TRUE(o.fun);
  EXPECT_TRUE(o.shiftLeft);
  EXPECT_EQ(o.game.leaveEvery, 3);
  EXPECT_EQ(o.handLog, "/tmp/x.log");
  EXPECT_EQ(o.artFolder, "/tmp/art");
  ASSERT_EQ(o.game.deals.size(), 1u);

  TableProgramOptions defaults;
  ASSERT_EQ(ParseCommandLine({}, defaults, message), CommandLineResult::kRun);
  EXPECT_EQ(defaults.game.startTokens, 1000);
  EXPECT_EQ(defaults.game.leaveEvery, 0);
  EXPECT_FALSE(defaults.fun);
  EXPECT_EQ(ParseCommandLine({"--seed", "1", "--help"}, defaults, message),
            CommandLineResult::kHelp);
}

TEST_F(TableCommandLineTest, RefusesBadOptionsWithAReason) {
  const std::string shortDeals = Write("short.txt", "As Ks\n");
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--seed"}, "--seed needs a value"},
      {{"--seed", "-1"}, "--seed wants"},
      {{"--seed", "4294967296"}, "--seed wants"},
      {{"--seed", "12abc"}, "--seed wants"},
      {{"--tokens", "0"}, "--tokens wants"},
      {{"--tokens", "1000000000"}, "--tokens wants"},
      {{"--leave-every", "0"}, "--leave-every wants"},
      {{"--leave-every", ""}, "--leave-every wants"},
      {{"--hand-log", ""}, "--hand-log wants a file name"},
      {{"--art"}, "--art needs a value"},
      {{"--art", ""}, "--art wants a folder"},
      {{"--deals", (dir_ / "missing.txt").string()}, "cannot read the deals file"},
      {{"--deals", shortDeals}, "line 1: 2 cards"},
  };
  for (const auto& [args, want] : cases) {
    TableProgramOptions o;
    o.game.startTokens = 77;
    std::string message;
    EXPECT_EQ(ParseCommandLine(args, o, message), CommandLineResult::kError) << args[0];
    EXPECT_NE(message.find(want), std::string::npos) << message;
    EXPECT_EQ(o.game.startTokens, 77);  // untouched on error
  }
}

TEST_F(TableCommandLineTest, TitleCarriesFunOnlyWhenAsked) {
  EXPECT_EQ(WindowTitle(false).find("Fun"), std::string::npos);
  EXPECT_NE(WindowTitle(true).find("Fun"), std::string::npos);
  EXPECT_NE(WindowTitle(false).find("Joker Poker"), std::string::npos);
}

}  // namespace
}  // namespace quillon::table
