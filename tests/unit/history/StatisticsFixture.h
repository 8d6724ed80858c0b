// A small hand history whose figures are worked out by hand, for the statistics' tests (the
// figures' unit tests and the statistics window's test).
//
// Session 1 (full-pay, best value, 2026-12-10 09:00 UTC):
//   hand 1  bet 5, paid 10, three of a kind, made 6.0 = best 6.0
//   hand 2  bet 5, paid 0, nothing,          made 2.0, best 3.0: a mistake costing 1.0
//   hand 3  bet 5, its end not seen
// Session 2 (full-pay, rules, 2026-12-12 15:00 UTC):
//   hand 4  bet 1, paid 2, two pair,         made 1.0, best 1.5: a mistake costing 0.5
//   hand 5  bet 1, payout not read, nothing, made 0.5 = best 0.5
//   hand 6  bet 1, paid 1, kings or better,  made 0.8 = best 0.8
//
// Session 1: 10 bet, 10 won: 100 %; expected 8/10 = 80 %, best 9/10 = 90 %; 1 mistake, 1.0.
// Session 2: 3 bet, 3 won of 2 bet with a payout read: 150 %; expected 2.3/3, best 2.8/3;
//            1 mistake, 0.5.
// All: 13 bet, 13 won of 12: 108.33 %; expected 10.3/13 = 79.23 %, best 11.8/13 = 90.77 %;
//      2 mistakes costing 1.5.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "history/HistoryDatabase.h"

namespace quillon::testing {

inline history::HandRow FixtureHand(std::int64_t session, const char* time, int bet,
                                    std::optional<std::int64_t> payout, const char* category,
                                    double made, double best) {
  history::HandRow h;
  h.session = session;
  h.time = time;
  h.complete = category != nullptr;
  h.bet = bet;
  h.tokensBefore = 100;
  h.dealt = "Kh Kd 7c 2s 9h";
  h.held = "11000";
  h.chooser = history::kChooserPerson;
  h.rulesHold = "11000";
  h.bestHold = "11000";
  h.bestValue = best;
  if (h.complete) {
    h.final = "Kh Kd Kc 4d 5s";
    h.category = category;
    h.payout = payout;
    if (payout) h.tokensAfter = static_cast<std::int32_t>(100 + *payout);
    h.madeValue = made;
    h.cost = best - made;
  }
  return h;
}

// Writes the history above into `file` (which must not exist); false on any failure.
inline bool WriteStatisticsFixture(const std::filesystem::path& file) {
  std::string error;
  auto db = history::HistoryDatabase::Open(file, history::HistoryDatabase::Mode::kRecord, error);
  if (!db) return false;
  history::SessionRow one{
      0, "2026-12-10 09:00:00", "2026-12-10 10:00:00", "quillon-play", "full-pay", "best", 100};
  history::SessionRow two{0,       "2026-12-12 15:00:00", std::nullopt, "quillon", "full-pay",
                          "rules", std::nullopt};
  const auto s1 = db->StartSession(one, error);
  const auto s2 = db->StartSession(two, error);
  if (!s1 || !s2) return false;
  const history::HandRow hands[] = {
      FixtureHand(*s1, "2026-12-10 09:00:10", 5, 10, "three of a kind", 6.0, 6.0),
      FixtureHand(*s1, "2026-12-10 09:00:20", 5, 0, "nothing", 2.0, 3.0),
      FixtureHand(*s1, "2026-12-10 09:00:30", 5, std::nullopt, nullptr, 0, 4.0),
      FixtureHand(*s2, "2026-12-12 15:00:10", 1, 2, "two pair", 1.0, 1.5),
      FixtureHand(*s2, "2026-12-12 15:00:20", 1, std::nullopt, "nothing", 0.5, 0.5),
      FixtureHand(*s2, "2026-12-12 15:00:30", 1, 1, "kings or better", 0.8, 0.8),
  };
  for (const history::HandRow& h : hands) {
    if (!db->AddHand(h, error)) return false;
  }
  return true;
}

}  // namespace quillon::testing
