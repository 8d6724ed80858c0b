// quillon-history run as a program on a history made here: what each command prints, the
// machine formats read back by Python's own csv and json modules, and the errors.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/history/HistoryCommand.h"
#include "history/HandValuer.h"
#include "history/HistoryDatabase.h"
#include "tests/support/FileBytes.h"
#include "tests/unit/history/HistoryFixtures.h"

namespace quillon::historycli {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

class HistoryCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quillon-history-cli-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "history.sqlite";
    std::string error;
    auto db = history::HistoryDatabase::Open(file_, history::HistoryDatabase::Mode::kRecord, error);
    ASSERT_NE(db, nullptr) << error;
    const history::HandValuer valuer(FullPayTable());
    history::SessionRow play = testing::PlaySession();
    play.started = "2026-12-13 10:00:00";
    history::SessionRow watch = testing::PlaySession("my \"table\", mine");
    watch.program = "quillon-watch";
    watch.playSpeedMs.reset();
    watch.started = "2026-12-14 09:00:00";
    const auto one = db->StartSession(play, error);
    const auto two = db->StartSession(watch, error);
    ASSERT_TRUE(one && two) << error;
    ASSERT_TRUE(db->EndSession(*one, error, "2026-12-13 10:30:00"));
    auto add = [&](std::int64_t session, const ObservedHand& hand, const char* chooser,
                   const std::string& time) {
      history::HandRow row = valuer.Describe(hand, chooser);
      row.session = session;
      row.time = time;
      ASSERT_TRUE(db->AddHand(row, error)) << error;
    };
    add(*one, testing::Seen("Kh Kd 7c 2s 9h", "11000", "Kh Kd Kc 4d 5s", 5, 990, 1000),
        history::kChooserAutoplay, "2026-12-13 10:01:00");
    add(*two, testing::Seen("2h 7h 9h Jh Kh", "00000", "3c 4d 8s Tc Qd", 2, 100, 100),
        history::kChooserPerson, "2026-12-14 09:01:00");
    ObservedHand lost;
    lost.dealt = testing::Hand("As 8d 3c Jk Td", "10010");
    lost.bet = 5;
    add(*two, lost, history::kChooserPerson, "2026-12-14 09:02:00");
  }
  void TearDown() override { fs::remove_all(dir_); }

  ProgramRun Start(const std::string& args) {
    const std::string command = "TZ=UTC '" + std::string(HISTORY_BIN) + "' " + args + " >'" +
                                (dir_ / "out").string() + "' 2>'" + (dir_ / "err").string() +
                                "' </dev/null";
    ProgramRun run;
    const int raw = std::system(command.c_str());
    if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    run.out = test::ReadAll(dir_ / "out");
    run.err = test::ReadAll(dir_ / "err");
    return run;
  }
  std::string History() const { return "--history '" + file_.string() + "'"; }
  // Runs a Python snippet on the last output (file `out`); its stdout.
  std::string Python(const std::string& code) {
    const std::string command = "python3 -c '" + code + "' '" + (dir_ / "out").string() + "' > '" +
                                (dir_ / "py").string() + "' 2>&1";
    if (std::system(command.c_str()) == -1) return "python3 could not be run";
    return test::ReadAll(dir_ / "py");
  }

  fs::path dir_, file_;
};

TEST_F(HistoryCommandTest, SessionsAreListedOneALine) {
  const ProgramRun run = Start(History() + " sessions");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "   id  started              ended                program         strategy  speed"
            "   hands  pay table\n"
            "    1  2026-12-13 10:00:00  2026-12-13 10:30:00  quillon-play    best      100 ms"
            "       1  full-pay\n"
            "    2  2026-12-14 09:00:00  -                    quillon-watch   best      -     "
            "       2  my \"table\", mine  (1 incomplete)\n");
}

TEST_F(HistoryCommandTest, SummaryOfAllOfOneSessionOrSinceADate) {
  ProgramRun run = Start(History() + " summary");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Hands:              3 (2 complete, 1 incomplete)\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Tokens bet:         7\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Tokens won:         10\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Mistakes:           1, costing "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  three of a kind              1\n"), std::string::npos) << run.out;

  run = Start(History() + " summary --session 1");
  EXPECT_NE(run.out.find("Hands:              1 (1 complete, 0 incomplete)\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Mistakes:           0, costing 0.000000 tokens\n"), std::string::npos)
      << run.out;
  run = Start(History() + " summary --since 2026-12-14");
  EXPECT_NE(run.out.find("Hands:              2 (1 complete, 1 incomplete)\n"), std::string::npos)
      << run.out;
  run = Start(History() + " summary --since '2026-12-14 09:01:30'");
  EXPECT_NE(run.out.find("Hands:              1 (0 complete, 1 incomplete)\n"), std::string::npos)
      << run.out;
}

TEST_F(HistoryCommandTest, HandsAsTextAndOnlyTheMistakes) {
  ProgramRun run = Start(History() + " hands");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("     1    1  2026-12-13 10:01:00    5  Kh Kd 7c 2s 9h  11000  "
                         "Kh Kd Kc 4d 5s  three of a kind         10  autoplay  11000  0.000000\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("(incomplete)"), std::string::npos);
  run = Start(History() + " hands --mistakes");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("Kh Kd 7c"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("     2    2  2026-12-14 09:01:00    2  2h 7h 9h Jh Kh  00000"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("(incomplete)"), std::string::npos) << run.out;
}

TEST_F(HistoryCommandTest, CsvIsReadBackByACsvReader) {
  const ProgramRun run = Start(History() + " hands --csv");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Python("import csv,sys\n"
                   "rows = list(csv.DictReader(open(sys.argv[1], newline=\"\")))\n"
                   "print(len(rows), rows[0][\"dealt\"], rows[0][\"payout\"], rows[1][\"cost\"] != "
                   "\"\", repr(rows[2][\"final\"]), rows[2][\"complete\"])"),
            "3 Kh Kd 7c 2s 9h 10 True '' 0\n");
}

TEST_F(HistoryCommandTest, JsonIsReadBackByAJsonReader) {
  const ProgramRun run = Start(History() + " hands --json --session 2");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Python("import json,sys\n"
                   "hands = json.load(open(sys.argv[1]))\n"
                   "print(len(hands), hands[0][\"chooser\"], hands[0][\"held\"], "
                   "hands[0][\"cost\"] > 0, hands[1][\"final\"], hands[1][\"complete\"])"),
            "2 person [0, 0, 0, 0, 0] True None False\n");
}

TEST_F(HistoryCommandTest, ErrorsSayWhatIsWrong) {
  struct Case {
    std::string args;
    int status;
    std::string err;
  } cases[] = {
      {"--frobnicate sessions", 2,
       "quillon-history: unknown option '--frobnicate'\nTry 'quillon-history --help' for more "
       "information.\n"},
      {"", 2,
       "quillon-history: a command is needed: sessions, summary or hands\nTry 'quillon-history "
       "--help' for more information.\n"},
      {"hands --csv --json", 2,
       "quillon-history: --csv and --json cannot be given together\nTry 'quillon-history "
       "--help' for more information.\n"},
      {"summary --session 1 --since 2026-01-01", 2,
       "quillon-history: --session and --since cannot be given together\nTry "
       "'quillon-history --help' for more information.\n"},
      {History() + " summary --session 9", 2,
       "quillon-history: the hand history " + file_.string() +
           " has no session 9 (see quillon-history sessions)\n"},
      {History() + " hands --since yesterday", 2,
       "quillon-history: --since needs a date, YYYY-MM-DD or 'YYYY-MM-DD HH:MM[:SS]', not "
       "'yesterday'\n"},
      {"--history '" + (dir_ / "none-here.sqlite").string() + "' sessions", 1,
       "quillon-history: the hand history " + (dir_ / "none-here.sqlite").string() +
           ": there is no such file (nothing has been recorded there yet)\n"},
      {"--history none sessions", 2,
       "quillon-history: --history none: there is no hand history to show\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun run = Start(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "none-here.sqlite"));
}

TEST_F(HistoryCommandTest, AFileThatIsNotAHistoryIsNamedAndLeftAlone) {
  std::ofstream(dir_ / "notes.txt") << "notes";
  const ProgramRun run = Start("--history '" + (dir_ / "notes.txt").string() + "' sessions");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quillon-history: the hand history " + (dir_ / "notes.txt").string() +
                         ": it is not a hand history (not an SQLite database)\n");
  EXPECT_EQ(test::ReadAll(dir_ / "notes.txt"), "notes");
}

}  // namespace
}  // namespace quillon::historycli
