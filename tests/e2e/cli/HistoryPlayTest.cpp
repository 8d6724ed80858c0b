// The hand history recorded while quillon-play plays the practice table (and quillon-watch
// watches), checked against the table's own hand log: every hand the table finished is in
// the history with its dealt cards, hold, final cards and payout. Then a quillon-play killed
// mid-play, and two of them on two tables writing one history.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "history/HistoryDatabase.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HandLog.h"
#include "tests/support/SqliteQuery.h"
#include "tests/support/XSession.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using history::HandRow;

std::string Joined(const std::vector<std::string>& cards) {
  std::string text;
  for (const std::string& card : cards) {
    if (!text.empty()) text += ' ';
    text += card;
  }
  return text;
}

std::string Marks(const std::vector<int>& held) {
  std::string marks;
  for (int mark : held) marks += static_cast<char>('0' + mark);
  return marks;
}

using test::Query;

// The hands of one session, in the order they were written.
std::vector<HandRow> SessionHands(const fs::path& file, std::int64_t session) {
  std::string error;
  auto db = history::HistoryDatabase::Open(file, history::HistoryDatabase::Mode::kRead, error);
  EXPECT_NE(db, nullptr) << error;
  std::vector<HandRow> hands;
  if (!db) return hands;
  history::HandFilter filter;
  filter.session = session;
  EXPECT_TRUE(db->Hands(filter, hands, error)) << error;
  return hands;
}

std::size_t CompleteHands(const std::vector<HandRow>& hands) {
  std::size_t n = 0;
  for (const HandRow& h : hands) n += h.complete ? 1 : 0;
  return n;
}

// Every complete hand of the session is the table's hand of the same place in its log; an
// incomplete one (dealt, never drawn, when the program stopped) may only come last.
void ExpectHandsAsLogged(const std::vector<HandRow>& hands,
                         const std::vector<test::LoggedHand>& logged, const char* chooser) {
  std::size_t next = 0;
  for (std::size_t i = 0; i < hands.size(); ++i) {
    const HandRow& h = hands[i];
    SCOPED_TRACE("history hand " + std::to_string(h.id));
    EXPECT_EQ(h.chooser, chooser);
    if (!h.complete) {
      EXPECT_EQ(i + 1, hands.size()) << "only the last hand may be unfinished";
      EXPECT_FALSE(h.final.has_value());
      continue;
    }
    ASSERT_LT(next, logged.size()) << "a hand the table never finished";
    const test::LoggedHand& t = logged[next++];
    EXPECT_EQ(h.dealt, Joined(t.dealt));
    EXPECT_EQ(h.held, Marks(t.held));
    EXPECT_EQ(h.final, Joined(t.final));
    EXPECT_EQ(h.payout, t.payout);
    EXPECT_EQ(h.tokensAfter, t.tokens);
    EXPECT_EQ(h.bet, t.bet);
  }
}

class HistoryPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(session_.Start(error)) << error;
    dir_ = fs::temp_directory_path() / ("quillon-history-e2e-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    history_ = dir_ / "history.sqlite";
    std::ofstream(dir_ / "play.ini") << "[SPEED]\nPlaySpeed:=100\n[STRATEGY]\nStrategy:=best\n";
  }
  void TearDown() override {
    for (test::ChildProcess* p : {&play_, &play2_, &watch_, &table_, &table2_}) p->Stop();
    session2_.Stop();
    session_.Stop();
    if (!HasFailure()) fs::remove_all(dir_);
  }

  void StartTable(test::ChildProcess& table, const std::string& display, const std::string& name,
                  const std::string& seed) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ASSERT_TRUE(table.Start({TABLE_BIN, "--seed", seed, "--hand-log", (dir_ / name).string()},
                            (dir_ / (name + ".out")).string()));
  }
  void StartPlay(test::ChildProcess& play, const std::string& display, const std::string& log,
                 std::vector<std::string> args) {
    args.insert(args.begin(), {PLAY_BIN, "--settings", (dir_ / "play.ini").string(), "--display",
                               display, "--history", history_.string()});
    ASSERT_TRUE(play.Start(args, (dir_ / log).string()));
  }
  std::string Out(const std::string& log) { return test::ReadAll(dir_ / log); }

  test::XSession session_, session2_;
  fs::path dir_, history_;
  test::ChildProcess table_, table2_, play_, play2_, watch_;
};

// quillon-play in best mode and quillon-watch beside it: two sessions of the same hands, the
// one chosen by autoplay, the other by the person (watch never clicks), each hand as the
// table logged it and, in best mode, none a mistake.
TEST_F(HistoryPlayTest, EveryHandPlayedIsRecordedAsTheTableLoggedIt) {
  ASSERT_NO_FATAL_FAILURE(StartTable(table_, session_.display(), "hands.jsonl", "20261213"));
  ASSERT_TRUE(
      watch_.Start({WATCH_BIN, "--display", session_.display(), "--history", history_.string()},
                   (dir_ / "watch.out").string()));
  ASSERT_TRUE(test::Eventually(
      [&] { return Out("watch.out").find("AwaitingBet") != std::string::npos; }, 60, 50))
      << Out("watch.out");
  ASSERT_NO_FATAL_FAILURE(StartPlay(play_, session_.display(), "play.out", {"--hands", "12"}));
  const std::optional<int> status = play_.WaitExit(300);
  ASSERT_TRUE(status.has_value()) << Out("play.out");
  EXPECT_EQ(*status, 0) << Out("play.out");
  watch_.Kill(SIGTERM);
  EXPECT_EQ(watch_.WaitExit(0), 0) << Out("watch.out");

  const std::vector<test::LoggedHand> logged = test::ReadHandLog((dir_ / "hands.jsonl").string());
  ASSERT_EQ(logged.size(), 12u);
  EXPECT_EQ(Query(history_,
                  "SELECT id, program, strategy, pay_table, coalesce(play_speed_ms, '-'),"
                  " ended IS NOT NULL FROM sessions ORDER BY id"),
            "1|quillon-watch|best|full-pay|-|1\n2|quillon-play|best|full-pay|100|1\n");

  const std::vector<HandRow> played = SessionHands(history_, 2);
  EXPECT_EQ(CompleteHands(played), 12u);
  ExpectHandsAsLogged(played, logged, "autoplay");
  for (const HandRow& h : played) {
    if (!h.complete) continue;
    EXPECT_EQ(h.bestHold, h.held) << h.id;
    EXPECT_EQ(h.cost, 0.0) << h.id;
    EXPECT_EQ(h.madeValue, h.bestValue) << h.id;
    EXPECT_TRUE(h.category.has_value()) << h.id;
  }
  const std::vector<HandRow> watched = SessionHands(history_, 1);
  EXPECT_EQ(CompleteHands(watched), 12u);
  ExpectHandsAsLogged(watched, logged, "person");
  EXPECT_EQ(Query(history_, "PRAGMA integrity_check"), "ok\n");
}

// Killed outright mid-play: the file is sound and holds every hand it had written, each as
// the table logged it; the session has no end.
TEST_F(HistoryPlayTest, AKilledPlayerLeavesASoundHistoryWithEveryFinishedHand) {
  ASSERT_NO_FATAL_FAILURE(StartTable(table_, session_.display(), "hands.jsonl", "7"));
  ASSERT_NO_FATAL_FAILURE(StartPlay(play_, session_.display(), "play.out", {}));
  std::size_t seen = 0;
  ASSERT_TRUE(test::Eventually(
      [&] {
        // Nothing asserted while the file may not be there yet, nor while the player is still
        // making its tables (the query then answers "error: no such table").
        const std::string count = Query(history_, "SELECT count(*) FROM hands WHERE complete");
        const bool counted = !count.empty() && count.find_first_not_of("0123456789\n") ==
                                                   std::string::npos;
        seen = counted ? std::stoul(count) : 0;
        return seen >= 4;
      },
      300, 100))
      << Out("play.out");
  // Somewhere in the next hand.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  play_.Kill(SIGKILL);
  table_.Stop();

  EXPECT_EQ(Query(history_, "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(Query(history_, "SELECT ended IS NULL FROM sessions"), "1\n");
  const std::vector<test::LoggedHand> logged = test::ReadHandLog((dir_ / "hands.jsonl").string());
  const std::vector<HandRow> hands = SessionHands(history_, 1);
  EXPECT_GE(CompleteHands(hands), seen);
  // A hand drawn in the last moment may have been logged by the table and not yet seen.
  EXPECT_GE(CompleteHands(hands) + 1, logged.size());
  ExpectHandsAsLogged(hands, logged, "autoplay");
}

// Two players on two tables (two displays) writing one history at once: both sessions keep
// every hand.
TEST_F(HistoryPlayTest, TwoPlayersWritingOneHistoryBothKeepEveryHand) {
  std::string error;
  ASSERT_TRUE(session2_.Start(error)) << error;
  ASSERT_NO_FATAL_FAILURE(StartTable(table2_, session2_.display(), "hands2.jsonl", "99"));
  ASSERT_NO_FATAL_FAILURE(StartTable(table_, session_.display(), "hands1.jsonl", "98"));
  ASSERT_NO_FATAL_FAILURE(StartPlay(play_, session_.display(), "play1.out", {"--hands", "8"}));
  ASSERT_NO_FATAL_FAILURE(StartPlay(play2_, session2_.display(), "play2.out", {"--hands", "8"}));
  for (auto [play, out] : {std::pair{&play_, "play1.out"}, std::pair{&play2_, "play2.out"}}) {
    const std::optional<int> status = play->WaitExit(300);
    ASSERT_TRUE(status.has_value()) << Out(out);
    EXPECT_EQ(*status, 0) << Out(out);
    EXPECT_EQ(Out(out).find("hand history"), std::string::npos) << Out(out);
  }
  EXPECT_EQ(Query(history_, "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(Query(history_, "SELECT count(*), count(ended) FROM sessions"), "2|2\n");
  // Which session is which display: the one whose hands are that table's.
  const auto first = test::ReadHandLog((dir_ / "hands1.jsonl").string());
  const auto second = test::ReadHandLog((dir_ / "hands2.jsonl").string());
  ASSERT_EQ(first.size(), 8u);
  ASSERT_EQ(second.size(), 8u);
  std::vector<HandRow> a = SessionHands(history_, 1);
  std::vector<HandRow> b = SessionHands(history_, 2);
  ASSERT_FALSE(a.empty());
  if (a[0].dealt != Joined(first[0].dealt)) std::swap(a, b);
  EXPECT_EQ(CompleteHands(a), 8u);
  EXPECT_EQ(CompleteHands(b), 8u);
  ExpectHandsAsLogged(a, first, "autoplay");
  ExpectHandsAsLogged(b, second, "autoplay");
}

}  // namespace
}  // namespace quillon
