#include "history/HistoryStatistics.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "core/PayTable.h"
#include "core/TerminalText.h"

namespace quillon::history {
namespace {

std::string Fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

std::string PercentText(const std::optional<double>& percent) {
  return percent ? Fixed(*percent, 2) + " %" : "-";
}

// Keeps every `stride`-th point and the last, so that at most `limit` points remain.
void Thin(std::vector<CurvePoint>& curve, std::size_t limit) {
  if (limit < 2 || curve.size() <= limit) return;
  const std::size_t stride = (curve.size() + limit - 2) / (limit - 1);
  std::vector<CurvePoint> kept;
  kept.reserve(limit);
  for (std::size_t i = 0; i < curve.size(); i += stride) kept.push_back(curve[i]);
  if (kept.back().hand != curve.back().hand) kept.push_back(curve.back());
  curve = std::move(kept);
}

template <typename Key>
Key MostCommon(const std::map<Key, std::int64_t>& counts) {
  auto best = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    if (it->second > best->second) best = it;
  }
  return best->first;
}

}  // namespace

StatisticsFigures ComputeFigures(std::vector<HandRow> hands, std::vector<SessionListing> sessions,
                                 std::size_t maxCurvePoints) {
  StatisticsFigures f;
  f.sessions = std::move(sessions);
  f.hands = std::move(hands);
  f.summary = Summarize(f.hands);
  const Summary& s = f.summary;
  if (s.betOfPaid > 0) f.actualReturn = 100.0 * static_cast<double>(s.tokensWon) / s.betOfPaid;
  if (s.betOfValued > 0) {
    f.madeReturn = 100.0 * s.madeValue / static_cast<double>(s.betOfValued);
    f.bestReturn = 100.0 * s.bestValue / static_cast<double>(s.betOfValued);
  }

  // The curves, in the order the hands were played.
  std::int64_t net = 0, won = 0, betOfPaid = 0, betOfValued = 0;
  double made = 0;
  std::map<std::int64_t, const SessionRow*> sessionById;
  for (const SessionListing& l : f.sessions) sessionById[l.session.id] = &l.session;
  std::map<std::pair<std::string, std::string>, std::int64_t> games;
  std::map<int, std::int64_t> bets;
  for (std::size_t i = 0; i < f.hands.size(); ++i) {
    const HandRow& h = f.hands[i];
    const auto place = static_cast<std::int64_t>(i) + 1;
    if (!h.complete || !h.bet) continue;
    if (const auto it = sessionById.find(h.session); it != sessionById.end()) {
      ++games[{it->second->payTable, it->second->strategy}];
    }
    ++bets[*h.bet];
    if (h.payout) {
      net += *h.payout - *h.bet;
      won += *h.payout;
      betOfPaid += *h.bet;
      f.tokens.push_back({place, static_cast<double>(net)});
      f.actualCurve.push_back({place, 100.0 * static_cast<double>(won) / betOfPaid});
    }
    if (h.madeValue && h.bestValue) {
      made += *h.madeValue;
      betOfValued += *h.bet;
      f.expectedCurve.push_back({place, 100.0 * made / static_cast<double>(betOfValued)});
    }
  }
  Thin(f.tokens, maxCurvePoints);
  Thin(f.actualCurve, maxCurvePoints);
  Thin(f.expectedCurve, maxCurvePoints);

  if (!games.empty()) std::tie(f.payTable, f.strategy) = MostCommon(games);
  if (!bets.empty()) f.bet = MostCommon(bets);
  f.mixedGames = games.size() > 1 || bets.size() > 1;
  return f;
}

std::optional<std::int64_t> LatestSession(const std::vector<SessionListing>& sessions) {
  if (sessions.empty()) return std::nullopt;
  return std::max_element(sessions.begin(), sessions.end(),
                          [](const SessionListing& a, const SessionListing& b) {
                            return a.session.id < b.session.id;
                          })
      ->session.id;
}

bool LoadStatistics(const std::filesystem::path& file, const StatisticsScope& scope,
                    StatisticsFigures& out, std::string& error) {
  auto db = HistoryDatabase::Open(file, HistoryDatabase::Mode::kRead, error);
  if (!db) return false;
  std::vector<SessionListing> sessions;
  if (!db->Sessions(sessions, error)) return false;
  HandFilter filter;
  switch (scope.kind) {
    case StatisticsScope::Kind::kAll:
      break;
    case StatisticsScope::Kind::kLatest:
      // No session yet: no hands.
      filter.session = LatestSession(sessions).value_or(0);
      break;
    case StatisticsScope::Kind::kSession:
      if (std::none_of(sessions.begin(), sessions.end(),
                       [&](const SessionListing& l) { return l.session.id == scope.session; })) {
        error = "there is no session " + std::to_string(scope.session);
        return false;
      }
      filter.session = scope.session;
      break;
    case StatisticsScope::Kind::kSince:
      if (!db->ValidTime(scope.since)) {
        // Built by appending: GCC 12 reports a false overlap for "..." + std::string&&.
        error = "\"";
        error += Printable(scope.since);
        error += "\" is not a date (YYYY-MM-DD [HH:MM[:SS]])";
        return false;
      }
      filter.since = scope.since;
      break;
  }
  std::vector<HandRow> hands;
  if (!db->Hands(filter, hands, error)) return false;
  out = ComputeFigures(std::move(hands), std::move(sessions));
  return true;
}

std::shared_ptr<const StrategyReturn> ExactOdds(const std::string& payTable,
                                                const std::string& strategy, int bet,
                                                std::string& error) {
  StrategyKind kind;
  if (strategy == "best") {
    kind = StrategyKind::kBest;
  } else if (strategy == "rules") {
    kind = StrategyKind::kRules;
  } else {
    error = "unknown strategy \"" + Printable(strategy) + "\"";
    return nullptr;
  }
  if (bet < 1 || bet > kMaxBet) {
    error = "no bet of " + std::to_string(bet) + " tokens";
    return nullptr;
  }
  PayTable table;
  if (!LoadPayTable(payTable, table, error)) return nullptr;

  // Keyed by the table's content, so that a changed pay table file is computed afresh.
  using Key = std::tuple<std::string, StrategyKind, int>;
  static std::mutex mutex;
  static std::map<Key, std::shared_ptr<const StrategyReturn>> cache;
  const Key key{FormatPayTable(table), kind, bet};
  {
    const std::scoped_lock lock(mutex);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
  }
  const HoldValueTable values(table, bet);
  auto result = std::make_shared<const StrategyReturn>(ComputeStrategyReturn(values, kind));
  const std::scoped_lock lock(mutex);
  return cache.emplace(key, std::move(result)).first->second;
}

std::vector<FrequencyRow> FrequencyTable(const Summary& summary, const StrategyReturn* odds) {
  std::int64_t total = 0;
  for (std::int64_t n : summary.finals) total += n;
  std::vector<FrequencyRow> rows;
  for (int c = kCategoryCount - 1; c >= 0; --c) {
    FrequencyRow row;
    row.category = static_cast<HandCategory>(c);
    row.count = summary.finals[c];
    if (total > 0) row.share = static_cast<double>(row.count) / static_cast<double>(total);
    if (odds != nullptr && odds->denominator > 0) {
      row.probability = odds->Probability(row.category);
      row.expected = *row.probability * static_cast<double>(total);
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<FigureLine> SummaryLines(const StatisticsFigures& f, const StrategyReturn* odds) {
  const Summary& s = f.summary;
  std::vector<FigureLine> lines;
  lines.push_back({"Hands", std::to_string(s.hands) + " (" +
                                std::to_string(s.hands - s.incomplete) + " complete, " +
                                std::to_string(s.incomplete) + " incomplete)"});
  lines.push_back({"Tokens bet", std::to_string(s.tokensBet)});
  std::string won = std::to_string(s.tokensWon);
  if (s.payoutUnread > 0) {
    won += " (payout not read on " + std::to_string(s.payoutUnread) + " hand" +
           (s.payoutUnread == 1 ? "" : "s") + ")";
  }
  lines.push_back({"Tokens won", won});
  lines.push_back({"Net tokens", std::to_string(s.tokensWon - s.betOfPaid)});
  lines.push_back({"Return", PercentText(f.actualReturn)});
  lines.push_back({"Expected return of the holds made", PercentText(f.madeReturn)});
  lines.push_back({"Expected return of the best play", PercentText(f.bestReturn)});
  std::string mistakes = std::to_string(s.mistakes) + ", costing " + Fixed(s.cost, 2) + " tokens";
  if (s.betOfValued > 0) {
    mistakes +=
        " (" + Fixed(100.0 * s.cost / static_cast<double>(s.betOfValued), 2) + " % of the bet)";
  }
  lines.push_back({"Mistakes", mistakes});
  if (!f.payTable.empty()) {
    std::string game = Printable(f.payTable) + ", " +
                       (f.strategy == "best"    ? "best value"
                        : f.strategy == "rules" ? "rules"
                                                : Printable(f.strategy)) +
                       ", bet " + std::to_string(f.bet);
    if (f.mixedGames) game += " (that of most hands)";
    lines.push_back({"Probabilities for", game});
  }
  if (odds != nullptr) {
    lines.push_back({"Long-run return of that play", odds->PercentText(2) + " %"});
  }
  return lines;
}

TextTable FrequencyText(const std::vector<FrequencyRow>& rows) {
  TextTable t;
  t.header = {"Final hand", "Count", "Frequency", "Probability", "Expected count"};
  for (const FrequencyRow& r : rows) {
    t.rows.push_back({CategoryLogName(r.category), std::to_string(r.count),
                      r.share ? Fixed(100.0 * *r.share, 4) + " %" : "-",
                      r.probability ? Fixed(100.0 * *r.probability, 4) + " %" : "-",
                      r.expected ? Fixed(*r.expected, 1) : "-"});
  }
  return t;
}

std::vector<FigureLine> SummaryLinesAsked(const StatisticsFigures& figures,
                                          const StrategyReturn* odds, bool oddsDone,
                                          const std::string& oddsProblem) {
  std::vector<FigureLine> lines = SummaryLines(figures, odds);
  if (!oddsDone) {
    lines.push_back({"Long-run return of that play", "working it out..."});
  } else if (!oddsProblem.empty()) {
    lines.push_back({"Exact probabilities", "not available: " + oddsProblem});
  }
  return lines;
}

TextTable SummaryText(const std::vector<FigureLine>& lines) {
  TextTable t;
  t.header = {"Figure", "Value"};
  for (const FigureLine& l : lines) t.rows.push_back({l.label, l.value});
  return t;
}

std::string StatisticsProblemText(const std::filesystem::path& file, const std::string& error) {
  std::string text = "The hand history ";
  text += file.string();
  text += " cannot be shown: ";
  text += error;
  text += '.';
  return text;
}

StatisticsScope ScopeForChoice(std::int64_t choice, const std::string& sinceDate) {
  StatisticsScope scope;
  if (choice == kLatestSessionChoice) {
    scope.kind = StatisticsScope::Kind::kLatest;
  } else if (choice >= 0) {
    scope = {StatisticsScope::Kind::kSession, choice, {}};
  } else if (choice == kSinceDateChoice) {
    scope = {StatisticsScope::Kind::kSince, 0, sinceDate};
  }
  return scope;
}

std::string SessionChoiceText(const SessionListing& l) {
  std::string text = "Session " + std::to_string(l.session.id) + " \xC2\xB7 " +
                     LocalTime(l.session.started).substr(0, 16) + " \xC2\xB7 " + l.session.program +
                     " \xC2\xB7 " + std::to_string(l.hands) + " hand" + (l.hands == 1 ? "" : "s");
  // The program's name comes from the file: shown escaped.
  return Printable(text);
}

std::string HandsCsvForSpreadsheet(const std::vector<HandRow>& hands) {
  return FormatHandsCsv(hands, true);
}

}  // namespace quillon::history
