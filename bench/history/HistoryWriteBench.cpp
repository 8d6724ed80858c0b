// The hand history's write per hand: a hand made into a row (its values from the engine) and
// written in a transaction of its own into a WAL database on disk, as the writer thread does
// for every hand; and a whole hand through the writer, from Record to its commit.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "core/CardNotation.h"
#include "history/HandValuer.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryWriter.h"

namespace quillon::history {
namespace {

namespace fs = std::filesystem;

ObservedHand Pair() {
  ObservedHand hand;
  const char* dealt[] = {"Kh", "Kd", "7c", "2s", "9h"};
  const char* final[] = {"Kh", "Kd", "Kc", "4d", "5s"};
  for (int i = 0; i < kHandSize; ++i) {
    const Card d = *ParseCard(dealt[i]);
    const Card f = *ParseCard(final[i]);
    SetCard(hand.dealt.slots[i], d.rankIndex, d.suitIndex, i < 2);
    SetCard(hand.final.slots[i], f.rankIndex, f.suitIndex, true);
  }
  hand.bet = 5;
  hand.tokensBefore = 990;
  hand.tokensAfter = 1000;
  hand.complete = true;
  return hand;
}

fs::path FreshFile(const char* name) {
  const fs::path dir =
      fs::temp_directory_path() / ("quillon-bench-history-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / name;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
  return file;
}

// The row: cards, payout, category and the values of the hold made and the best hold.
void BM_DescribeHand(benchmark::State& state) {
  const HandValuer valuer(FullPayTable());
  const ObservedHand hand = Pair();
  for (auto _ : state) {
    HandRow row = valuer.Describe(hand, kChooserAutoplay);
    benchmark::DoNotOptimize(row);
  }
}
BENCHMARK(BM_DescribeHand)->Unit(benchmark::kMicrosecond);

// One hand's transaction: insert and commit to the WAL file.
void BM_AddHand(benchmark::State& state) {
  const fs::path file = FreshFile("add.sqlite");
  std::string error;
  auto db = HistoryDatabase::Open(file, HistoryDatabase::Mode::kRecord, error);
  if (!db) {
    state.SkipWithError(error.c_str());
    return;
  }
  HandRow row = HandValuer(FullPayTable()).Describe(Pair(), kChooserAutoplay);
  row.session = *db->StartSession(SessionRow{0, "", {}, "bench", "full-pay", "best", 100}, error);
  row.time = UtcNow();
  for (auto _ : state) {
    if (!db->AddHand(row, error)) state.SkipWithError(error.c_str());
  }
  state.SetItemsProcessed(state.iterations());
  db.reset();
  fs::remove_all(file.parent_path());
}
BENCHMARK(BM_AddHand)->Unit(benchmark::kMicrosecond);

// Through the writer thread: queued, made into a row, written; timed until all are committed.
void BM_WriterPerHand(benchmark::State& state) {
  const fs::path file = FreshFile("writer.sqlite");
  {
    HistoryWriter::Options options;
    options.file = file;
    options.session = SessionRow{0, "", {}, "bench", "full-pay", "best", 100};
    options.payTable = FullPayTable();
    HistoryWriter writer(std::move(options));
    writer.Flush();
    const ObservedHand hand = Pair();
    for (auto _ : state) {
      writer.Record(hand, kChooserAutoplay);
      writer.Flush();
    }
    state.SetItemsProcessed(state.iterations());
  }
  fs::remove_all(file.parent_path());
}
BENCHMARK(BM_WriterPerHand)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon::history
