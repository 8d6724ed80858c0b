// The statistics window's figures on a history worked out by hand (StatisticsFixture.h): for
// a session, for all time and since a date; the curves; the final hands beside the engine's
// exact probabilities; the files that cannot be read, left as they were; and the CSV export
// that a spreadsheet cannot take for formulas.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "history/HistoryStatistics.h"
#include "tests/support/FileBytes.h"
#include "tests/support/UtcTimeZone.h"
#include "tests/unit/history/StatisticsFixture.h"

namespace quillon::history {
namespace {

namespace fs = std::filesystem;

class HistoryStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quillon::test::UseUtcAsLocalTime();
    dir_ = fs::temp_directory_path() / ("quillon-statistics-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "history.sqlite";
    ASSERT_TRUE(testing::WriteStatisticsFixture(file_));
  }
  void TearDown() override { fs::remove_all(dir_); }

  StatisticsFigures Load(const StatisticsScope& scope) {
    StatisticsFigures f;
    std::string error;
    EXPECT_TRUE(LoadStatistics(file_, scope, f, error)) << error;
    return f;
  }

  fs::path dir_;
  fs::path file_;
};

std::string Line(const StatisticsFigures& f, const std::string& label) {
  for (const FigureLine& line : SummaryLines(f, nullptr)) {
    if (line.label == label) return line.value;
  }
  return "(no line " + label + ")";
}

TEST_F(HistoryStatisticsTest, FiguresOfEachScope) {
  struct Case {
    StatisticsScope scope;
    std::int64_t hands, incomplete, bet, won, mistakes;
    double cost, actual, made, best;
  };
  const Case cases[] = {
      {{StatisticsScope::Kind::kSession, 1, {}}, 3, 1, 10, 10, 1, 1.0, 100.0, 80.0, 90.0},
      {{StatisticsScope::Kind::kSession, 2, {}}, 3, 0, 3, 3, 1, 0.5, 150.0, 230.0 / 3, 280.0 / 3},
      {{StatisticsScope::Kind::kAll, 0, {}},
       6,
       1,
       13,
       13,
       2,
       1.5,
       1300.0 / 12,
       1030.0 / 13,
       1180.0 / 13},
      // Local time is UTC here: the second session's hands only.
      {{StatisticsScope::Kind::kSince, 0, "2026-12-11"},
       3,
       0,
       3,
       3,
       1,
       0.5,
       150.0,
       230.0 / 3,
       280.0 / 3},
      {{StatisticsScope::Kind::kSince, 0, "2026-12-10 09:00:15"},
       5,
       1,
       8,
       3,
       2,
       1.5,
       300.0 / 7,
       430.0 / 8,
       580.0 / 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.scope.kind) * 100 + c.scope.session);
    SCOPED_TRACE(c.scope.since);
    const StatisticsFigures f = Load(c.scope);
    EXPECT_EQ(f.sessions.size(), 2u);
    EXPECT_EQ(f.summary.hands, c.hands);
    EXPECT_EQ(f.summary.incomplete, c.incomplete);
    EXPECT_EQ(f.summary.tokensBet, c.bet);
    EXPECT_EQ(f.summary.tokensWon, c.won);
    EXPECT_EQ(f.summary.mistakes, c.mistakes);
    EXPECT_DOUBLE_EQ(f.summary.cost, c.cost);
    ASSERT_TRUE(f.actualReturn && f.madeReturn && f.bestReturn);
    EXPECT_NEAR(*f.actualReturn, c.actual, 1e-9);
    EXPECT_NEAR(*f.madeReturn, c.made, 1e-9);
    EXPECT_NEAR(*f.bestReturn, c.best, 1e-9);
  }
}

TEST_F(HistoryStatisticsTest, LinesAsAFrontShowsThem) {
  const StatisticsFigures all = Load({});
  EXPECT_EQ(Line(all, "Hands"), "6 (5 complete, 1 incomplete)");
  EXPECT_EQ(Line(all, "Tokens won"), "13 (payout not read on 1 hand)");
  EXPECT_EQ(Line(all, "Net tokens"), "1");
  EXPECT_EQ(Line(all, "Return"), "108.33 %");
  EXPECT_EQ(Line(all, "Expected return of the holds made"), "79.23 %");
  EXPECT_EQ(Line(all, "Expected return of the best play"), "90.77 %");
  EXPECT_EQ(Line(all, "Mistakes"), "2, costing 1.50 tokens (11.54 % of the bet)");
  // Three of the five complete hands were played by the rules at one token.
  EXPECT_EQ(Line(all, "Probabilities for"), "full-pay, rules, bet 1 (that of most hands)");
  EXPECT_EQ(Line(Load({StatisticsScope::Kind::kSession, 1, {}}), "Probabilities for"),
            "full-pay, best value, bet 5");
}

// While the exact probabilities are asked for, and when they cannot be had, the summary's
// last line says so; the selector's values map to their scopes.
TEST_F(HistoryStatisticsTest, SummaryWhileTheOddsAreAskedFor) {
  const StatisticsFigures all = Load({});
  const std::size_t plain = SummaryLines(all, nullptr).size();
  struct Case {
    bool done;
    std::string problem;
    std::string label, value;  // of the added line; empty: none added
  };
  const Case cases[] = {
      {false, "", "Long-run return of that play", "working it out..."},
      {true, "no such pay table", "Exact probabilities", "not available: no such pay table"},
      {true, "", "", ""},
  };
  for (const Case& c : cases) {
    const TextTable t = SummaryText(SummaryLinesAsked(all, nullptr, c.done, c.problem));
    EXPECT_EQ(t.header, (std::vector<std::string>{"Figure", "Value"}));
    ASSERT_EQ(t.rows.size(), plain + (c.label.empty() ? 0 : 1)) << c.problem;
    EXPECT_EQ(t.rows[0], (std::vector<std::string>{"Hands", "6 (5 complete, 1 incomplete)"}));
    if (!c.label.empty()) {
      EXPECT_EQ(t.rows.back(), (std::vector<std::string>{c.label, c.value}));
    }
  }
  EXPECT_EQ(ScopeForChoice(kLatestSessionChoice, "").kind, StatisticsScope::Kind::kLatest);
  EXPECT_EQ(ScopeForChoice(kAllTimeChoice, "2026-12-01").kind, StatisticsScope::Kind::kAll);
  const StatisticsScope since = ScopeForChoice(kSinceDateChoice, "2026-12-01");
  EXPECT_EQ(since.kind, StatisticsScope::Kind::kSince);
  EXPECT_EQ(since.since, "2026-12-01");
  const StatisticsScope session = ScopeForChoice(7, "2026-12-01");
  EXPECT_EQ(session.kind, StatisticsScope::Kind::kSession);
  EXPECT_EQ(session.session, 7);
  EXPECT_EQ(StatisticsProblemText("h.sqlite", "not a hand history"),
            "The hand history h.sqlite cannot be shown: not a hand history.");
}

TEST_F(HistoryStatisticsTest, CurvesFollowTheHandsInOrder) {
  const StatisticsFigures f = Load({});
  // Hand 3 was not finished and hand 5's payout was not read: no tokens for them.
  ASSERT_EQ(f.tokens.size(), 4u);
  const std::int64_t places[] = {1, 2, 4, 6};
  const double net[] = {5, 0, 1, 1};
  const double actual[] = {200.0, 100.0, 1200.0 / 11, 1300.0 / 12};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.tokens[i].hand, places[i]);
    EXPECT_DOUBLE_EQ(f.tokens[i].value, net[i]);
    EXPECT_EQ(f.actualCurve[i].hand, places[i]);
    EXPECT_NEAR(f.actualCurve[i].value, actual[i], 1e-9);
  }
  // Hand 5 has values though its payout was not read.
  ASSERT_EQ(f.expectedCurve.size(), 5u);
  EXPECT_EQ(f.expectedCurve[3].hand, 5);
  EXPECT_NEAR(f.expectedCurve[3].value, 950.0 / 12, 1e-9);
  EXPECT_NEAR(f.expectedCurve[4].value, 1030.0 / 13, 1e-9);
}

TEST(HistoryStatistics, LongCurvesAreThinnedKeepingTheLastHand) {
  std::vector<HandRow> rows;
  for (int i = 0; i < 10; ++i) {
    rows.push_back(testing::FixtureHand(1, "2026-12-10 09:00:00", 1, i % 2, "nothing", 0, 0));
  }
  const StatisticsFigures f = ComputeFigures(rows, {}, 4);
  ASSERT_EQ(f.tokens.size(), 4u);
  EXPECT_EQ(f.tokens[0].hand, 1);
  EXPECT_EQ(f.tokens[1].hand, 5);
  EXPECT_EQ(f.tokens[2].hand, 9);
  EXPECT_EQ(f.tokens.back().hand, 10);
  EXPECT_DOUBLE_EQ(f.tokens.back().value, -5.0);
  EXPECT_EQ(ComputeFigures(rows, {}, 20).tokens.size(), 10u);
  // No hands: no returns and no curves, and nothing to divide by.
  const StatisticsFigures none = ComputeFigures({}, {});
  EXPECT_FALSE(none.actualReturn);
  EXPECT_TRUE(none.tokens.empty());
  EXPECT_EQ(FrequencyText(FrequencyTable(none.summary, nullptr)).rows.front()[2], "-");
}

TEST_F(HistoryStatisticsTest, FinalHandsBesideTheExactProbabilities) {
  const StatisticsFigures f = Load({StatisticsScope::Kind::kSession, 1, {}});
  std::string error;
  const auto odds = ExactOdds(f.payTable, f.strategy, f.bet, error);
  ASSERT_TRUE(odds) << error;
  // The figure quillon-hold --return prints for full pay, best value, five tokens.
  EXPECT_EQ(odds->PercentText(6), "100.646297");
  // Asked again: the remembered result, not a second second of work.
  EXPECT_EQ(ExactOdds("full-pay", "best", 5, error), odds);
  const auto rules = ExactOdds("full-pay", "rules", 5, error);
  ASSERT_TRUE(rules) << error;
  EXPECT_EQ(rules->PercentText(6), "93.998261");

  const std::vector<FrequencyRow> rows = FrequencyTable(f.summary, odds.get());
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kCategoryCount));
  EXPECT_EQ(rows.front().category, HandCategory::kNaturalRoyal);
  EXPECT_EQ(rows.back().category, HandCategory::kNothing);
  for (const FrequencyRow& r : rows) {
    SCOPED_TRACE(CategoryLogName(r.category));
    const bool seen =
        r.category == HandCategory::kThreeOfAKind || r.category == HandCategory::kNothing;
    EXPECT_EQ(r.count, seen ? 1 : 0);
    EXPECT_DOUBLE_EQ(*r.share, seen ? 0.5 : 0.0);
    const double p = static_cast<double>(odds->categoryWeight[static_cast<int>(r.category)]) /
                     static_cast<double>(odds->denominator);
    EXPECT_DOUBLE_EQ(*r.probability, p);
    EXPECT_DOUBLE_EQ(*r.expected, 2 * p);
  }
  const TextTable text = FrequencyText(rows);
  ASSERT_EQ(text.header.size(), 5u);
  EXPECT_EQ(text.rows[8], (std::vector<std::string>{"three of a kind", "1", "50.0000 %",
                                                    text.rows[8][3], text.rows[8][4]}));
  EXPECT_EQ(Line(f, "Return"), "100.00 %");
  bool longRun = false;
  for (const FigureLine& line : SummaryLines(f, odds.get())) {
    if (line.label == "Long-run return of that play") {
      longRun = true;
      EXPECT_EQ(line.value, "100.65 %");
    }
  }
  EXPECT_TRUE(longRun);
}

TEST(HistoryStatistics, OddsOfAnUnknownGameSayWhy) {
  std::string error;
  EXPECT_FALSE(ExactOdds("full-pay", "hunch", 5, error));
  EXPECT_EQ(error, "unknown strategy \"hunch\"");
  EXPECT_FALSE(ExactOdds("no-such-table-here", "best", 5, error));
  EXPECT_NE(error.find("no-such-table-here"), std::string::npos) << error;
  EXPECT_FALSE(ExactOdds("full-pay", "best", 0, error));
}

TEST_F(HistoryStatisticsTest, FilesThatCannotBeReadAreLeftAsTheyWere) {
  const fs::path notDb = dir_ / "notes.sqlite";
  std::ofstream(notDb, std::ios::binary) << "these are my notes, not a database\n";
  // A history of a newer version: the fixture with its schema version raised.
  const fs::path newer = dir_ / "newer.sqlite";
  ASSERT_TRUE(testing::WriteStatisticsFixture(newer));
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(newer.string().c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=DELETE; PRAGMA user_version=9", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(raw);

  struct Case {
    fs::path file;
    const char* message;
  };
  const Case cases[] = {
      {dir_ / "missing.sqlite", "there is no such file"},
      {notDb, "not a hand history (not an SQLite database)"},
      {newer, "newer Quillon (history schema version 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    const std::string before = test::ReadAll(c.file);
    StatisticsFigures f;
    std::string error;
    EXPECT_FALSE(LoadStatistics(c.file, {}, f, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(test::ReadAll(c.file), before);
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing.sqlite"));
  EXPECT_FALSE(fs::exists(newer.string() + "-wal"));

  // A session or a date that the file does not have.
  StatisticsFigures f;
  std::string error;
  EXPECT_FALSE(LoadStatistics(file_, {StatisticsScope::Kind::kSession, 7, {}}, f, error));
  EXPECT_EQ(error, "there is no session 7");
  EXPECT_FALSE(LoadStatistics(file_, {StatisticsScope::Kind::kSince, 0, "last tuesday"}, f, error));
  EXPECT_NE(error.find("is not a date"), std::string::npos) << error;
}

TEST(HistoryStatistics, SpreadsheetCsvKeepsFormulasAsText) {
  HandRow h = testing::FixtureHand(1, "2026-12-10 09:00:10", 5, 10, "three of a kind", 6, 6);
  h.id = 4;
  h.dealt = "-- Kd 7c 2s 9h";
  h.chooser = "=HYPERLINK(\"http://x\",\"y\")";
  h.category = "@SUM(A1)";
  const std::string csv = HandsCsvForSpreadsheet({h});
  const std::string row = csv.substr(csv.find("\r\n") + 2);
  EXPECT_EQ(row,
            "4,1,2026-12-10T09:00:10Z,1,5,100,110,'-- Kd 7c 2s 9h,11000,Kh Kd Kc 4d 5s,"
            "'@SUM(A1),10,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",11000,11000,6.000000,"
            "6.000000,,0.000000\r\n");
  // quillon-history --csv, for programs, keeps the cells as they are.
  const std::string plain = FormatHandsCsv({h});
  EXPECT_NE(plain.find(",-- Kd 7c 2s 9h,"), std::string::npos) << plain;
  EXPECT_EQ(SpreadsheetCsvField("+1"), "'+1");
  EXPECT_EQ(SpreadsheetCsvField("\tx"), "'\tx");
  EXPECT_EQ(SpreadsheetCsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(SpreadsheetCsvField(""), "");
}

}  // namespace
}  // namespace quillon::history
