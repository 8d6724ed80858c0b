// What quillon-history prints: the sessions, a summary of hands, and the hands themselves as
// text for a person, or as CSV (RFC 4180) or JSON for programs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/HandRank.h"
#include "history/HistoryDatabase.h"

namespace quillon::history {

struct Summary {
  std::int64_t hands = 0;
  std::int64_t incomplete = 0;
  std::int64_t tokensBet = 0;     // complete hands whose bet was read
  std::int64_t tokensWon = 0;     // of those, the ones whose payout was read
  std::int64_t betOfPaid = 0;     // the bet of the hands counted in tokensWon
  std::int64_t payoutUnread = 0;  // complete hands without a payout
  double madeValue = 0;           // expected payouts of the holds made
  double bestValue = 0;           // and of the best holds, for the same hands
  std::int64_t betOfValued = 0;   // the bet of the hands counted in the values
  std::int64_t mistakes = 0;
  double cost = 0;
  std::array<std::int64_t, kCategoryCount> finals{};  // complete hands by final category
};

Summary Summarize(const std::vector<HandRow>& hands);

// A UTC time as the rows keep it, in local time for a person: "2026-12-13 17:06:01".
std::string LocalTime(const std::string& utc);
// The same as ISO 8601 in UTC for programs: "2026-12-13T16:06:01Z".
std::string IsoTime(const std::string& utc);

std::string FormatSessions(const std::vector<SessionListing>& sessions);
std::string FormatSummary(const Summary& summary);
std::string FormatHandsText(const std::vector<HandRow>& hands);
// With `spreadsheet`, a text cell that a spreadsheet would take for a formula (one starting
// with = + - @, a tab or a carriage return) is led by an apostrophe so that it stays text.
std::string FormatHandsCsv(const std::vector<HandRow>& hands, bool spreadsheet = false);
std::string FormatHandsJson(const std::vector<HandRow>& hands);

// A CSV field, quoted when it holds a comma, a quote or a line break (quotes doubled).
std::string CsvField(const std::string& text);
// The same, an apostrophe first when the text starts like a spreadsheet formula.
std::string SpreadsheetCsvField(const std::string& text);
// A JSON string literal; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);

}  // namespace quillon::history
