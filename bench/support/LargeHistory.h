// A hand history of many hands for the statistics benchmarks: one session of quillon-play at
// full pay, best value, five tokens a hand, its final hands drawn from a fixed generator so
// that every run writes the same file.
#pragma once

#include <unistd.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>

#include "history/HistoryDatabase.h"

namespace quillon::bench {

// Writes `hands` hands into a fresh `file`; false with `error` set on failure.
inline bool WriteLargeHistory(const std::filesystem::path& file, int hands, std::string& error) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  auto db = history::HistoryDatabase::Open(file, history::HistoryDatabase::Mode::kRecord, error);
  if (!db) return false;
  history::SessionRow session{
      0, "2026-12-01 08:00:00", std::nullopt, "quillon-play", "full-pay", "best", 100};
  const auto id = db->StartSession(session, error);
  if (!id) return false;
  // Roughly the shares of a real game: mostly nothing, then high pairs, two pairs, trips.
  struct Final {
    const char* category;
    int payout;
  };
  constexpr std::array<Final, 7> kFinals{{{"nothing", 0},
                                          {"kings or better", 5},
                                          {"two pair", 5},
                                          {"three of a kind", 10},
                                          {"straight", 15},
                                          {"flush", 25},
                                          {"full house", 35}}};
  std::mt19937 random;
  std::discrete_distribution<int> pick({540, 200, 120, 100, 20, 12, 8});
  std::uniform_real_distribution<double> value(0.5, 6.0);
  std::int32_t tokens = 100000;
  for (int i = 0; i < hands; ++i) {
    const Final& f = kFinals[static_cast<std::size_t>(pick(random))];
    history::HandRow h;
    h.session = *id;
    h.time = "2026-12-01 08:00:00";
    h.complete = i % 500 != 499;  // now and then a hand whose end was not seen
    h.bet = 5;
    h.tokensBefore = tokens - 5;
    h.dealt = "Kh Kd 7c 2s 9h";
    h.held = "11000";
    h.chooser = history::kChooserAutoplay;
    h.rulesHold = "11000";
    h.bestHold = i % 50 == 0 ? "11100" : "11000";
    h.bestValue = value(random);
    if (h.complete) {
      h.final = "Kh Kd Kc 4d 5s";
      h.category = f.category;
      h.payout = f.payout;
      h.tokensAfter = tokens - 5 + f.payout;
      h.madeValue = i % 50 == 0 ? *h.bestValue - 0.25 : *h.bestValue;
      h.rulesValue = h.madeValue;
      h.cost = *h.bestValue - *h.madeValue;
      tokens += f.payout - 5;
    }
    if (!db->AddHand(h, error)) return false;
  }
  return true;
}

// A file in a folder of this process's own, removed when the program ends.
inline std::filesystem::path LargeHistoryFile(const char* name) {
  static const struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("quillon-bench-statistics-" + std::to_string(::getpid()));
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } folder;
  std::filesystem::create_directories(folder.path);
  return folder.path / name;
}

}  // namespace quillon::bench
