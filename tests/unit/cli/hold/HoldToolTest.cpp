// Runs quillon-hold as its own process, input and output through real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class HoldTool : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillon-hold-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    for (const char* name : {"/in", "/out", "/err"}) std::remove((dir_ + name).c_str());
    rmdir(dir_.c_str());
  }

  ToolRun run(const std::vector<std::string>& args, const std::string& input = "") {
    const std::string in = dir_ + "/in", out = dir_ + "/out", err = dir_ + "/err";
    std::ofstream(in, std::ios::binary) << input;
    std::vector<char*> argv;
    std::string tool = QUILLON_HOLD_TOOL;
    argv.push_back(tool.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
      const int fds[] = {open(in.c_str(), O_RDONLY),
                         open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                         open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
      for (int i = 0; i < 3; ++i) {
        if (fds[i] < 0 || dup2(fds[i], i) < 0) _exit(127);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    ToolRun result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
      result.status = WEXITSTATUS(status);
    }
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
  }

  std::string dir_;
};

TEST_F(HoldTool, BatchAnswersOneLinePerHand) {
  const struct {
    const char* hand;
    const char* answer;
  } cases[] = {
      {"Kh Kd 5s 5c Jk", "15 11111"}, {"7h 7d 2h 9h Kh", "7 10111"},
      {"As Ks Qs Js Jk", "18 11111"}, {"jk AS ks qS js", "18 11111"},
      {"Jh Td 9c 8s 8h", "10 11110"}, {"8c Js Td 9h 8d", "10 11110"},
      {"Jk 9s 7d 4c 2h", "8 11000"},  {"Ah Kd Qc Js 3h", "1 00000"},
      {"-- -- -- -- --", "1 00000"},  {"\tQs  Qh 8d\t8c 3s\r", "11 11110"},
      {"-- Ah Jk -- --", "9 01100"},  {"Ks Kh Kd Kc 5s", "16 11110"},
  };
  std::string input, expected;
  for (const auto& c : cases) {
    input += std::string(c.hand) + "\n\n";
    expected += std::string(c.answer) + "\n";
  }
  // "jk" is not the joker (the rank is case-sensitive), so that row is an error instead.
  const ToolRun run1 = run({"--batch"}, input);
  EXPECT_EQ(run1.status, 2);
  EXPECT_EQ(run1.out, "15 11111\n7 10111\n18 11111\n");
  EXPECT_NE(run1.err.find("line 7: unknown card \"jk\""), std::string::npos) << run1.err;

  input.clear();
  expected.clear();
  for (const auto& c : cases) {
    if (std::string(c.hand).rfind("jk", 0) == 0) continue;
    input += std::string(c.hand) + "\n  \n";
    expected += std::string(c.answer) + "\n";
  }
  input.pop_back();  // the last line may end without a newline
  const ToolRun run2 = run({"--batch"}, input);
  EXPECT_EQ(run2.status, 0) << run2.err;
  EXPECT_EQ(run2.out, expected);
  EXPECT_EQ(run2.err, "");

  const ToolRun empty = run({"--batch"}, "");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
}

TEST_F(HoldTool, MalformedLineStopsAfterTheAnswersBeforeIt) {
  const struct {
    const char* bad;
    const char* message;
  } cases[] = {
      {"As Ks Qs Js", "line 3: expected 5 cards, found 4 in \"As Ks Qs Js\""},
      {"As Ks Qs Js Ts 9s", "line 3: more than 5 cards, first extra token \"9s\""},
      {"As Ks Qs Js Tx", "line 3: unknown card \"Tx\""},
      {"As Ks 10s Js 9s", "line 3: unknown card \"10s\""},
      {"Jk Ks Qs Js Jk", "line 3: card \"Jk\" appears twice"},
      {"9h Ks Qs 9H 2c", "line 3: card \"9H\" appears twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    const ToolRun r =
        run({"--batch"}, "7h 7d 2h 9h Kh\n\n" + std::string(c.bad) + "\nKh Kd 5s 5c Jk\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "7 10111\n");
    EXPECT_EQ(r.err.rfind("quillon-hold: " + std::string(c.message), 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Enough hands to fill the output buffer several times; every answer must come through
// before the message about the bad line.
TEST_F(HoldTool, LongRunsAreFlushedBeforeAnError) {
  std::string input;
  const int hands = 50000;
  for (int i = 0; i < hands; ++i) input += "Kh Kd 5s 5c Jk\n";
  input += "Kh Kd 5s 5c\n";
  const ToolRun r = run({"--batch"}, input);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), hands);
  EXPECT_EQ(r.out.substr(r.out.size() - 9), "15 11111\n");
  EXPECT_NE(r.err.find("line 50001:"), std::string::npos) << r.err;
}

TEST_F(HoldTool, OneHandForAPerson) {
  const struct {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"As", "Ks", "Qs", "Js", "Jk"},
       "Hand: As Ks Qs Js Jk\nHold: all (As Ks Qs Js Jk)\nRule: royal flush\n"},
      {{"7h", "7d", "2h", "9h", "Kh"},
       "Hand: 7h 7d 2h 9h Kh\nHold: 7h 2h 9h Kh (discard 7d)\nRule: four to a flush\n"},
      {{"Ah Kd Qc Js 3h"},
       "Hand: Ah Kd Qc Js 3h\nHold: nothing, draw 5 new cards\nRule: nothing\n"},
      {{"--", "Ah", "Jk", "--", "--"},
       "Hand: -- Ah Jk -- --\nHold: all (Ah Jk)\nRule: high pair\n"},
  };
  for (const auto& c : cases) {
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(HoldTool, UsageErrorsAndHelp) {
  const ToolRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--batch"), std::string::npos);

  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{}, "no hand given"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--batch", "As"}, "takes no cards"},
      {{"As", "Ks", "Qs"}, "expected 5 cards, found 3"},
      {{"As", "Ks", "Qs", "Js", "As"}, "card \"As\" appears twice"},
  };
  for (const auto& c : cases) {
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
