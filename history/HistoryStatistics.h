// The statistics window's figures, computed here without any toolkit so that every front
// (the Qt window, a Win32 dialog) shows the same numbers: for a session, the hands since a
// time, or all of them, the tokens bet and won, the actual return beside the expected return
// of the holds made and of the best play, the mistakes and their cost, the final hands'
// frequencies beside their exact probabilities, and the two curves the window plots.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/StrategyReturn.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryReport.h"

namespace quillon::history {

// Which hands the figures are for.
struct StatisticsScope {
  // kLatest: the latest session of the file, the one a running program records into.
  enum class Kind { kAll, kSession, kSince, kLatest };
  Kind kind = Kind::kAll;
  std::int64_t session = 0;  // kSession
  std::string since;         // kSince: local time, "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]"
};

// One point of a curve: the hand's place among the hands shown (1 = the first) and a value.
struct CurvePoint {
  std::int64_t hand = 0;
  double value = 0;
};

struct StatisticsFigures {
  std::vector<SessionListing> sessions;  // every session of the database, for the selector
  std::vector<HandRow> hands;            // the hands shown, oldest first
  Summary summary;
  // Percentages of the tokens bet; none without a hand to measure them on.
  std::optional<double> actualReturn;  // tokens won / bet of the hands whose payout was read
  std::optional<double> madeReturn;    // expected payouts of the holds made / their bet
  std::optional<double> bestReturn;    // the same for the best holds
  // Net tokens (won minus bet) after each complete hand whose payout was read.
  std::vector<CurvePoint> tokens;
  // The running returns after each hand, in percent: actual, and expected of the holds made.
  std::vector<CurvePoint> actualCurve;
  std::vector<CurvePoint> expectedCurve;
  // The game the exact probabilities are for: that of most of the hands shown.
  std::string payTable;
  std::string strategy;  // "rules" or "best"
  int bet = 5;
  bool mixedGames = false;  // the hands shown were played at more than one table, strategy or bet
};

// At most this many points per curve: a long history is thinned evenly, its last point kept.
inline constexpr std::size_t kMaxCurvePoints = 2000;

// Figures for the rows `hands` (oldest first) of a database with these sessions.
StatisticsFigures ComputeFigures(std::vector<HandRow> hands, std::vector<SessionListing> sessions,
                                 std::size_t maxCurvePoints = kMaxCurvePoints);

// Reads the hands of `scope` from the history `file` and computes their figures. The file is
// opened for reading: a missing file, one that is not a hand history and one of a newer
// schema are refused untouched, with `error` saying why in one line.
bool LoadStatistics(const std::filesystem::path& file, const StatisticsScope& scope,
                    StatisticsFigures& out, std::string& error);

// The latest session of the list (the one a running program records into), if any.
std::optional<std::int64_t> LatestSession(const std::vector<SessionListing>& sessions);

// The exact final-hand probabilities of a pay table (a built-in name or a pay table file),
// strategy ("rules" or "best") and bet, from the engine behind quillon-hold --return. About a
// second of work the first time; remembered for the rest of the process. Any thread.
std::shared_ptr<const StrategyReturn> ExactOdds(const std::string& payTable,
                                                const std::string& strategy, int bet,
                                                std::string& error);

// One row of the final-hands table, best hand first.
struct FrequencyRow {
  HandCategory category = HandCategory::kNothing;
  std::int64_t count = 0;
  std::optional<double> share;        // count / hands with a final category
  std::optional<double> probability;  // exact, per deal
  std::optional<double> expected;     // probability * hands with a final category
};
std::vector<FrequencyRow> FrequencyTable(const Summary& summary, const StrategyReturn* odds);

// The figures as text for a front to show as they are: labelled lines, and the final-hands
// table with its header.
struct FigureLine {
  std::string label;
  std::string value;
};
std::vector<FigureLine> SummaryLines(const StatisticsFigures& figures, const StrategyReturn* odds);
struct TextTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};
TextTable FrequencyText(const std::vector<FrequencyRow>& rows);

// The summary as a window shows it while the exact probabilities are asked for on a thread of
// their own: SummaryLines with a last line saying they are still being worked out (not
// `oddsDone`), or why they cannot be had (`oddsProblem`, when done without them).
std::vector<FigureLine> SummaryLinesAsked(const StatisticsFigures& figures,
                                          const StrategyReturn* odds, bool oddsDone,
                                          const std::string& oddsProblem);

// The summary lines as a two-column table ("Figure", "Value").
TextTable SummaryText(const std::vector<FigureLine>& lines);

// What a statistics window says instead of figures when `file` cannot be read (`error`, one
// line): "The hand history FILE cannot be shown: ERROR."
std::string StatisticsProblemText(const std::filesystem::path& file, const std::string& error);

// The entries a statistics window's selector starts with, before one entry per session (whose
// value is the session's id).
struct ScopeChoice {
  const char* text;
  std::int64_t value;
};
inline constexpr std::int64_t kLatestSessionChoice = -1;
inline constexpr std::int64_t kAllTimeChoice = -2;
inline constexpr std::int64_t kSinceDateChoice = -3;
inline constexpr ScopeChoice kFixedScopeChoices[] = {{"This session", kLatestSessionChoice},
                                                     {"All time", kAllTimeChoice},
                                                     {"Since the date", kSinceDateChoice}};
// The scope of a selector's value; `sinceDate` ("YYYY-MM-DD") for kSinceDateChoice.
StatisticsScope ScopeForChoice(std::int64_t choice, const std::string& sinceDate);

// A session as the selector lists it: "Session 3 · 2026-12-13 17:06 · quillon-play · 120 hands".
std::string SessionChoiceText(const SessionListing& session);

// The hands as CSV (the columns of quillon-history --csv) for a spreadsheet: every text cell
// that a spreadsheet would read as a formula (starting with = + - @, a tab or a carriage
// return) is led by an apostrophe, so it stays text.
std::string HandsCsvForSpreadsheet(const std::vector<HandRow>& hands);

}  // namespace quillon::history
