// Makes the fixture of the first schema version: tests/unit/history/history-v1.sqlite. Kept so
// that it can be made again exactly as it was: it runs the version 1 migration only.
//
//   build/default/tests/unit/history/make_history_v1_fixture tests/unit/history/history-v1.sqlite
#include <cstdio>
#include <filesystem>

#include "history/HandValuer.h"
#include "history/HistoryDatabase.h"
#include "tests/unit/history/HistoryFixtures.h"

int main(int argc, char** argv) {
  using namespace quillon;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_history_v1_fixture FILE\n");
    return 2;
  }
  std::filesystem::remove(argv[1]);
  std::string error;
  auto db =
      history::HistoryDatabase::Open(argv[1], history::HistoryDatabase::Mode::kRecord, error, 1);
  if (!db) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  history::SessionRow session = testing::PlaySession();
  session.started = "2026-12-13 10:00:00";
  const auto id = db->StartSession(session, error);
  const history::HandValuer valuer(FullPayTable());
  history::HandRow complete =
      valuer.Describe(testing::Seen("Kh Kd 7c 2s 9h", "11000", "Kh Kd Kc 4d 5s", 5, 990, 1000),
                      history::kChooserAutoplay);
  complete.session = *id;
  complete.time = "2026-12-13 10:01:00";
  ObservedHand lost;
  lost.dealt = testing::Hand("As 8d 3c Jk Td", "10010");
  lost.bet = 5;
  lost.tokensBefore = 995;
  history::HandRow incomplete = valuer.Describe(lost, history::kChooserAutoplay);
  incomplete.session = *id;
  incomplete.time = "2026-12-13 10:02:00";
  if (!db->AddHand(complete, error) || !db->AddHand(incomplete, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return db->EndSession(*id, error, "2026-12-13 10:05:00") ? 0 : 1;
}
