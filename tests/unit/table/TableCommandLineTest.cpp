// The table's command line: every option, and a clear refusal of anything wrong.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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
                              "--embedded", "--leave-every", "3", "--hand-log", "/tmp/x.log", "--deals", deals,
                              "--art", "/tmp/art"},
                             o, message),
            CommandLineResult::kRun)
      << message;
  EXPECT_EQ(o.game.seed, 4294967295u);
  EXPECT_EQ(o.game.startTokens, 250);
  EXPECT_TRUE(o.fun);
  EXPECT_TRUE(o.shiftLeft);
  EXPECT_TRUE(o.embedded);
  EXPECT_EQ(o.game.leaveEvery, 3);
  EXPECT_EQ(o.handLog, "/tmp/x.log");
  EXPECT_EQ(o.artFolder, "/tmp/art");
  ASSERT_EQ(o.game.deals.size(), 1u);

  TableProgramOptions defaults;
  ASSERT_EQ(ParseCommandLine({}, defaults, message), CommandLineResult::kRun);
  EXPECT_EQ(defaults.game.startTokens, 1000);
  EXPECT_EQ(defaults.game.leaveEvery, 0);
  EXPECT_FALSE(defaults.fun);
  EXPECT_FALSE(defaults.embedded);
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

#ifndef _WIN32  // FIFOs and non-blocking opens are POSIX
// Options that name a file want a regular file: a directory or a FIFO gets a clear error
// at once instead of being taken for an empty file or blocking the start.
TEST_F(TableCommandLineTest, FileOptionsRefuseWhatIsNotAFile) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A writer that would feed an empty deals file to a blocking reader; released below.
  std::atomic<bool> written{false};
  std::thread writer([&] {
    ::close(::open(fifo.c_str(), O_WRONLY));
    written = true;
  });

  const std::pair<std::string, std::string> deals[] = {
      {dir_.string(), "cannot read the deals file " + dir_.string() + ": is a directory"},
      {fifo, "cannot read the deals file " + fifo + ": is not a regular file"},
  };
  for (const auto& [path, want] : deals) {
    TableProgramOptions o;
    std::string message;
    EXPECT_EQ(ParseCommandLine({"--deals", path}, o, message), CommandLineResult::kError) << path;
    EXPECT_NE(message.find(want), std::string::npos) << message;
  }
  while (!written) {  // the writer waits in open() until a reader comes
    ::close(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
    std::this_thread::yield();
  }
  writer.join();

  // The hand log: a FIFO with a reader, a FIFO without one, a directory; then a real file,
  // created and appended to.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  for (const std::string& path : {fifo, dir_.string()}) {
    std::string message;
    EXPECT_EQ(OpenHandLog(path, message), nullptr) << path;
    EXPECT_NE(message.find("hand log"), std::string::npos) << message;
  }
  ::close(reader);
  std::string message;
  EXPECT_EQ(OpenHandLog(fifo, message), nullptr);
  EXPECT_NE(message.find("is not a regular file"), std::string::npos) << message;

  const std::string log = (dir_ / "hands.jsonl").string();
  for (const char* line : {"one\n", "two\n"}) {
    std::FILE* file = OpenHandLog(log, message);
    ASSERT_NE(file, nullptr) << message;
    std::fputs(line, file);
    std::fclose(file);
  }
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "one\ntwo\n");
}
#endif

TEST_F(TableCommandLineTest, TitleCarriesFunOnlyWhenAsked) {
  EXPECT_EQ(WindowTitle(false).find("Fun"), std::string::npos);
  EXPECT_NE(WindowTitle(true).find("Fun"), std::string::npos);
  EXPECT_NE(WindowTitle(false).find("Joker Poker"), std::string::npos);
}

}  // namespace
}  // namespace quillon::table
