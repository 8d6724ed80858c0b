// Runs quillon-hold as its own process, input and output through real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileBytes.h"

namespace {

struct ToolRun {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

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
    result.out = quillon::test::ReadAll(out);
    result.err = quillon::test::ReadAll(err);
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

// An endless line is refused as soon as it is too long to be a hand, in constant memory:
// 200 MB of one line are offered through a pipe, and the tool must stop long before it
// has taken them all.
TEST_F(HoldTool, AnEndlessLineIsRefusedInConstantMemory) {
  int in[2], err[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int out = open("/dev/null", O_WRONLY);
    if (dup2(in[0], 0) < 0 || dup2(out, 1) < 0 || dup2(err[1], 2) < 0) _exit(127);
    for (int fd : {in[0], in[1], err[0], err[1]}) close(fd);
    char tool[] = QUILLON_HOLD_TOOL;
    char batch[] = "--batch";
    char* argv[] = {tool, batch, nullptr};
    execv(tool, argv);
    _exit(127);
  }
  close(in[0]);
  close(err[1]);
  const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
  const std::string first = "Kh Kd 5s 5c Jk\n";
  ASSERT_EQ(write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  const std::string chunk(1 << 16, 'A');
  std::size_t offered = 0;
  while (offered < (200u << 20)) {
    const ssize_t n = write(in[1], chunk.data(), chunk.size());
    if (n <= 0) break;  // the tool has stopped reading
    offered += static_cast<std::size_t>(n);
  }
  close(in[1]);
  std::signal(SIGPIPE, oldPipe);

  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  std::string message;
  char buf[512];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) message.append(buf, n);
  close(err[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(message, "quillon-hold: line 2: longer than 256 bytes, not a hand\n");
  EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "KiB at the peak";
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
      {{"--\x1b]0;owned\x07"}, "unknown option --\\x1b]0;owned\\x07"},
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

// The best-value modes. Pat hands are worth exactly what they pay: 4000 / 5 coins for a
// natural royal at five coins, 250 at one.
TEST_F(HoldTool, BestStrategyBatchWritesMarksAndValue) {
  const struct {
    std::vector<std::string> args;
    const char* input;
    const char* out;
  } cases[] = {
      {{"--batch", "--strategy", "best"},
       "As Ks Qs Js Ts\n\n9c 9d 9h 9s Jk\nAs Ks Qs Js Jk\n",
       "11111 800.000000\n11111 200.000000\n11111 100.000000\n"},
      {{"--strategy", "best", "--bet", "1", "--batch"}, "As Ks Qs Js Ts\n", "11111 250.000000\n"},
      {{"--batch", "--strategy", "best", "--paytable", "17-7-5"},
       "As Ks Qs Js Ts\n",
       "11111 1000.000000\n"},
      // Four to a flush against a low pair, the value worked out by hand: nine hearts of
      // 47 unknown plus the joker make a flush (5), three kings a pair of kings (1).
      {{"--batch", "--strategy", "best"}, "7h 7d 2h 9h Kh\n", "10111 1.104167\n"},
      {{"--batch", "--strategy", "rules"}, "7h 7d 2h 9h Kh\n", "7 10111\n"},
  };
  for (const auto& c : cases) {
    const ToolRun r = run(c.args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.input;
  }
  EXPECT_NEAR((10.0 * 5 + 3 * 1) / 48, 1.104167, 5e-7);

  // An empty position is a malformed line here, reported like the others.
  for (const char* bad : {"-- Ks Qs Js Jk", "As Ks Qs Js", "As Ks Qs Js Xx"}) {
    const ToolRun r = run({"--batch", "--strategy", "best"},
                          "As Ks Qs Js Ts\n" + std::string(bad) + "\n9c 9d 9h 9s Jk\n");
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.out, "11111 800.000000\n");
    EXPECT_EQ(r.err.rfind("quillon-hold: line 2: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  const ToolRun empty = run({"--batch", "--strategy", "best"}, "-- Ks Qs Js Jk\n");
  EXPECT_NE(empty.err.find("position 1 has no card"), std::string::npos) << empty.err;
}

TEST_F(HoldTool, EveryHoldByValueWithBothChoicesMarked) {
  // The rules throw this hand away; keeping the ace and king is worth more.
  const ToolRun r = run({"--ev", "Ah", "Kd", "Qc", "Js", "3h"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u + 32u + 1u) << r.out;
  EXPECT_EQ(lines[0], "Hand: Ah Kd Qc Js 3h");
  EXPECT_EQ(lines[2], "  11000     0.447676  Ah Kd  <- best");
  double last = 1e9;
  int rulesLines = 0;
  for (int i = 2; i < 34; ++i) {
    const double value = std::stod(lines[i].substr(9, 12));
    EXPECT_LE(value, last) << lines[i];
    last = value;
    if (lines[i].find("<- rules") != std::string::npos) {
      ++rulesLines;
      EXPECT_EQ(lines[i], "  00000     0.295463  nothing  <- rules");
    }
  }
  EXPECT_EQ(rulesLines, 1);
  EXPECT_EQ(lines[34], "The rules' hold costs 0.152213 per coin on this hand.");

  const ToolRun same = run({"--ev", "As Ks Qs Js Jk"});
  EXPECT_NE(same.out.find("11111   100.000000  As Ks Qs Js Jk  <- best, rules"), std::string::npos);
  EXPECT_NE(same.out.find("they cost nothing"), std::string::npos);
}

TEST_F(HoldTool, ReturnOfTheRulesOverEveryDeal) {
  const ToolRun r = run({"--return", "--strategy", "rules"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Pay table: full-pay, bet 5\nReturn: 93.998261 %\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  natural royal flush  0.000007087\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "") << "no progress bar when stderr is not a terminal";
}

// The figure that follows `label` in the output ("Variance: 13.99 ..." gives 13.99).
double FigureAfter(const std::string& out, const std::string& label) {
  const std::size_t at = out.find(label);
  if (at == std::string::npos) return -1;
  return std::strtod(out.c_str() + at + label.size(), nullptr);
}

// A pay table file of the given payouts per coin, natural royal first ("name: " + name).
std::string PayTableText(const std::string& name, const std::vector<int>& perCoin) {
  static const char* const kNames[] = {"natural royal flush", "five of a kind",
                                       "wild royal flush",    "straight flush",
                                       "four of a kind",      "full house",
                                       "flush",               "straight",
                                       "three of a kind",     "two pair",
                                       "kings or better"};
  std::string text = "name: " + name + "\n";
  for (std::size_t i = 0; i < perCoin.size(); ++i) {
    text += std::string(kNames[i]) + ": " + std::to_string(perCoin[i]) + "\n";
  }
  return text;
}

// The spread is checked against the probabilities the tool prints, worked in the test: the
// variance of the payout per unit bet and the share of paying hands. A table paying 1 on
// every paying hand turns the result into a coin toss, whose variance is h (1 - h).
TEST_F(HoldTool, ReturnPrintsTheSpreadOfTheResult) {
  const std::string flat = dir_ + "/flat.txt";
  std::ofstream(flat) << PayTableText("flat", std::vector<int>(11, 1));
  const struct {
    const char* name;
    std::vector<std::string> args;
    // Per unit bet, natural royal first; the kings-or-better line is the last.
    std::vector<double> perUnit;
  } cases[] = {
      {"full pay, rules", {"--return"}, {800, 200, 100, 50, 20, 7, 5, 3, 2, 1, 1}},
      {"full pay, best, bet 1",
       {"--return", "--strategy", "best", "--bet", "1"},
       {250, 200, 100, 50, 20, 7, 5, 3, 2, 1, 1}},
      {"flat", {"--return", "--paytable", flat}, std::vector<double>(11, 1)},
  };
  static const char* const kLines[] = {
      "natural royal flush", "five of a kind", "wild royal flush", "straight flush",
      "four of a kind",      "full house",     "flush",            "straight",
      "three of a kind",     "two pair",       "kings or better"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun r = run(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    double mean = 0, square = 0, hit = 0;
    for (std::size_t i = 0; i < c.perUnit.size(); ++i) {
      std::string label = std::string("\n  ") + kLines[i];
      label.resize(23, ' ');  // the name in its 20 columns: "straight" is not "straight flush"
      const double p = FigureAfter(r.out, label);
      ASSERT_GE(p, 0) << kLines[i];
      mean += p * c.perUnit[i];
      square += p * c.perUnit[i] * c.perUnit[i];
      hit += p;
    }
    const double variance = FigureAfter(r.out, "Variance: ");
    // The probabilities are printed to 9 places: 800^2 x 5e-10 bounds the error they bring.
    EXPECT_NEAR(variance, square - mean * mean, 1e-3) << r.out;
    EXPECT_NEAR(FigureAfter(r.out, "(standard deviation "), std::sqrt(variance), 1e-6);
    EXPECT_NEAR(FigureAfter(r.out, "Hit rate: "), hit, 1e-6) << r.out;
    EXPECT_NEAR(FigureAfter(r.out, "Return: ") / 100, mean, 1e-6) << r.out;
  }
  const ToolRun r = run({"--return", "--paytable", flat});
  const double h = FigureAfter(r.out, "Hit rate: ");
  EXPECT_NEAR(FigureAfter(r.out, "Variance: "), h * (1 - h), 1e-6) << r.out;
}

// With a table that pays nothing every hand loses the bet, so ruin comes at a known hand:
// 100 tokens at 5 a hand last exactly 20 hands. With full pay the estimate lies strictly
// between, and says its error.
TEST_F(HoldTool, RiskOfRuin) {
  const std::string nothing = dir_ + "/nothing.txt";
  std::ofstream(nothing) << PayTableText("nothing", std::vector<int>(11, 0));
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--paytable", nothing, "--bankroll", "100", "--hands", "20"},
       "Risk of ruin with 100 tokens over 20 hands at bet 5: 0.00 % (standard error 0.00 %; "
       "100000 simulated runs, seed 5489)"},
      {{"--paytable", nothing, "--bankroll", "100", "--hands", "21"},
       "Risk of ruin with 100 tokens over 21 hands at bet 5: 100.00 %"},
      {{"--paytable", nothing, "--bankroll", "4", "--bet", "1", "--hands", "5"},
       "Risk of ruin with 4 tokens over 5 hands at bet 1: 100.00 %"},
      {{"--paytable", nothing, "--bankroll", "4", "--bet", "1", "--hands", "4"},
       "Risk of ruin with 4 tokens over 4 hands at bet 1: 0.00 %"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--return"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
  }
  const ToolRun r = run({"--return", "--bankroll", "500"});
  ASSERT_EQ(r.status, 0) << r.err;
  const double risk = FigureAfter(r.out, "over 1000 hands at bet 5: ");
  EXPECT_GT(risk, 1);
  EXPECT_LT(risk, 99);
  // Seeded: the same figure again.
  EXPECT_EQ(run({"--return", "--bankroll", "500"}).out, r.out);
}

TEST_F(HoldTool, BestModeUsageErrors) {
  char dir[] = "/tmp/quillon-hold-table.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string table = std::string(dir) + "/t.txt";
  std::ofstream(table) << "# mine\nnatural royal flush: 250\nfive of a kind: lots\n";
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--bet", "0", "As", "Ks", "Qs", "Js", "Ts"}, "--bet needs a number from 1 to 5"},
      {{"--bet", "6", "--batch"}, "--bet needs a number from 1 to 5"},
      {{"--bet"}, "--bet needs a number from 1 to 5"},
      {{"--strategy", "smart", "--batch"}, "unknown strategy \"smart\""},
      {{"--return", "As"}, "--return and takes no cards"},
      {{"--ev", "--batch"}, "go alone"},
      {{"--paytable", "nope", "As", "Ks", "Qs", "Js", "Ts"}, "unknown pay table \"nope\""},
      {{"--paytable", table, "--ev", "As", "Ks", "Qs", "Js", "Ts"},
       ": line 3: payout \"lots\" is not a whole number"},
      {{"--ev", "-- Ks Qs Js Ts"}, "position 1 has no card"},
      {{"--bankroll", "100", "As", "Ks", "Qs", "Js", "Ts"}, "go with --return"},
      {{"--return", "--hands", "10"}, "--hands goes with --bankroll"},
      {{"--return", "--bankroll", "-1"}, "--bankroll needs a whole number from 0 to"},
      {{"--return", "--bankroll", "100", "--hands", "0"}, "--hands needs a whole number from 1"},
      {{"--return", "--bankroll", "100", "--hands", "1000001"}, "to 1000000"},
  };
  for (const auto& c : cases) {
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  std::remove(table.c_str());
  rmdir(dir);
}

}  // namespace
