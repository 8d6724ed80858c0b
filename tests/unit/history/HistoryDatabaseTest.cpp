// The hand history database: its schema and the migration from the first version, the
// writer thread, every fault of the file with its message, two writers at once, and hands
// whose end was not seen.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "history/HandValuer.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryWriter.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SqliteQuery.h"
#include "tests/unit/history/HistoryFixtures.h"

namespace quillon::history {
namespace {

namespace fs = std::filesystem;
using testing::PlaySession;
using testing::Seen;

using test::Query;

class HistoryDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quillon-history-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "history.sqlite";
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  // Runs a writer over `file` for `hands` and returns its messages.
  std::vector<std::string> Record(const fs::path& file, const std::vector<ObservedHand>& hands,
                                  int pageLimit = 0, std::int64_t* written = nullptr) {
    std::vector<std::string> messages;
    std::mutex lock;
    {
      HistoryWriter::Options options;
      options.file = file;
      options.session = PlaySession();
      options.payTable = FullPayTable();
      options.pageLimit = pageLimit;
      options.report = [&](const std::string& m) {
        std::scoped_lock guard(lock);
        messages.push_back(m);
      };
      HistoryWriter writer(std::move(options));
      for (const ObservedHand& hand : hands) writer.Record(hand, kChooserAutoplay);
      writer.Flush();
      if (written != nullptr) *written = writer.written();
    }
    return messages;
  }

  fs::path dir_;
  fs::path file_;
};

const ObservedHand kPair = Seen("Kh Kd 7c 2s 9h", "11000", "Kh Kd Kc 4d 5s", 5, 990, 1000);

TEST_F(HistoryDatabaseTest, ANewFileHasTheCurrentSchemaInWalMode) {
  EXPECT_TRUE(Record(file_, {kPair}).empty());
  EXPECT_EQ(Query(file_, "PRAGMA user_version"),
            std::to_string(HistoryDatabase::kSchemaVersion) + "\n");
  EXPECT_EQ(Query(file_, "PRAGMA journal_mode"), "wal\n");
  EXPECT_EQ(Query(file_, "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(Query(file_,
                  "SELECT program, pay_table, strategy, play_speed_ms, ended IS NOT NULL"
                  " FROM sessions"),
            "quillon-play|full-pay|best|100|1\n");
  EXPECT_EQ(Query(file_,
                  "SELECT complete, bet, tokens_before, tokens_after, dealt, held, final,"
                  " category, payout, chooser, rules_hold, best_hold FROM hands"),
            "1|5|990|1000|Kh Kd 7c 2s 9h|11000|Kh Kd Kc 4d 5s|three of a kind|10|autoplay|"
            "11000|11000\n");
}

TEST_F(HistoryDatabaseTest, TheFirstVersionsFileOpensMigratedWithItsHandsKept) {
  fs::copy_file(testing::Version1Fixture(), file_);
  EXPECT_EQ(Query(file_, "PRAGMA user_version"), "1\n");
  // Read as it is, then brought up to date by the next recording program.
  std::string error;
  {
    auto db = HistoryDatabase::Open(file_, HistoryDatabase::Mode::kRead, error);
    ASSERT_NE(db, nullptr) << error;
    std::vector<HandRow> hands;
    ASSERT_TRUE(db->Hands({}, hands, error)) << error;
    ASSERT_EQ(hands.size(), 2u);
    EXPECT_TRUE(hands[0].complete);
    EXPECT_EQ(hands[0].final, "Kh Kd Kc 4d 5s");
    EXPECT_EQ(hands[0].payout, 10);
    EXPECT_FALSE(hands[0].rulesValue.has_value());  // version 1 had no such column
    EXPECT_FALSE(hands[1].complete);
    EXPECT_EQ(hands[1].held, "10010");
  }
  EXPECT_TRUE(Record(file_, {kPair}).empty());
  EXPECT_EQ(Query(file_, "PRAGMA user_version"),
            std::to_string(HistoryDatabase::kSchemaVersion) + "\n");
  EXPECT_EQ(Query(file_, "SELECT id, session_id, time, complete, rules_value IS NULL FROM hands"),
            "1|1|2026-12-13 10:01:00|1|1\n2|1|2026-12-13 10:02:00|0|1\n3|2|" +
                Query(file_, "SELECT time FROM hands WHERE id = 3").substr(0, 19) + "|1|0\n");
  EXPECT_EQ(Query(file_, "SELECT name FROM sqlite_schema WHERE type = 'index' ORDER BY name"),
            "hands_by_session\nhands_by_time\n");
  EXPECT_EQ(Query(file_, "SELECT started, ended FROM sessions WHERE id = 1"),
            "2026-12-13 10:00:00|2026-12-13 10:05:00\n");
  EXPECT_EQ(Query(file_, "PRAGMA integrity_check"), "ok\n");
}

// Each fault: one message naming the file and what is wrong, the hands given up, and the file
// left exactly as it was.
TEST_F(HistoryDatabaseTest, AFileThatIsNotADatabaseIsLeftAsItWas) {
  const std::string text = "my notes, not a database\n";
  std::ofstream(file_, std::ios::binary) << text;
  std::int64_t written = -1;
  const auto messages = Record(file_, {kPair, kPair}, 0, &written);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "the hand history " + file_.string() +
                             " cannot be used: it is not a hand history (not an SQLite "
                             "database); recording nothing");
  EXPECT_EQ(written, 0);
  EXPECT_EQ(test::ReadAll(file_), text);
  EXPECT_FALSE(fs::exists(file_.string() + "-wal"));
}

TEST_F(HistoryDatabaseTest, AnotherProgramsSqliteDatabaseIsLeftAsItWas) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.string().c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE recipes (name TEXT)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const std::string before = test::ReadAll(file_);
  const auto messages = Record(file_, {kPair});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("it is not a hand history (an SQLite database of something else)"),
            std::string::npos)
      << messages[0];
  EXPECT_EQ(test::ReadAll(file_), before);
}

TEST_F(HistoryDatabaseTest, ANewerSchemaVersionIsLeftAsItWas) {
  EXPECT_TRUE(Record(file_, {kPair}).empty());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.string().c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const std::string before = test::ReadAll(file_);
  const auto messages = Record(file_, {kPair});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "the hand history " + file_.string() +
                             " cannot be used: it was written by a newer Quillon (history "
                             "schema version 99; this one knows versions 1 to " +
                             std::to_string(HistoryDatabase::kSchemaVersion) +
                             "); recording nothing");
  EXPECT_EQ(test::ReadAll(file_), before);
  EXPECT_EQ(Query(file_, "SELECT count(*) FROM hands"), "1\n");
}

TEST_F(HistoryDatabaseTest, AReadOnlyFolderGivesOneMessage) {
#ifdef _WIN32
  const bool writesAnywhere = true;  // a folder's mode bits mean nothing to Windows
#else
  const bool writesAnywhere = ::geteuid() == 0;
#endif
  if (writesAnywhere) {
    // root writes anywhere; the folder is made unusable another way: the file's name is a
    // folder path that cannot be created.
    const fs::path blocked = dir_ / "plain-file";
    std::ofstream(blocked) << "x";
    const auto messages = Record(blocked / "history.sqlite", {kPair});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "the hand history " + (blocked / "history.sqlite").string() +
                               " cannot be used: unable to open database file; recording "
                               "nothing");
    return;
  }
  const fs::path folder = dir_ / "read-only";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  const auto messages = Record(folder / "history.sqlite", {kPair});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "the hand history " + (folder / "history.sqlite").string() +
                             " cannot be used: unable to open database file; recording nothing");
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(HistoryDatabaseTest, AFullDiskGivesOneMessageAndKeepsTryingEachHand) {
  // The file may not grow past its first pages: SQLite then answers as for a full disk.
  std::vector<ObservedHand> hands(400, kPair);
  std::int64_t written = -1;
  const auto messages = Record(file_, hands, 6, &written);
  ASSERT_EQ(messages.size(), 1u) << messages.back();
  EXPECT_EQ(messages[0], "a hand could not be written to the hand history " + file_.string() +
                             ": database or disk is full; playing on, each later hand is "
                             "still tried");
  EXPECT_GT(written, 0);
  EXPECT_LT(written, 400);
  EXPECT_EQ(Query(file_, "SELECT count(*) FROM hands"), std::to_string(written) + "\n");
  EXPECT_EQ(Query(file_, "PRAGMA integrity_check"), "ok\n");
}

// Another program holds the write lock of a history that is not a write-ahead log (as one
// made by hand, or restored from a copy, may be) while this one opens it to record: the open
// waits for the lock instead of giving up at once.
TEST_F(HistoryDatabaseTest, OpeningWaitsForAnotherProgramsWriteLock) {
  ASSERT_TRUE(Record(file_, {kPair}).empty());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.string().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=DELETE; BEGIN IMMEDIATE", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  ASSERT_EQ(Query(file_, "PRAGMA journal_mode"), "delete\n");
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  });
  std::string error;
  auto db = HistoryDatabase::Open(file_, HistoryDatabase::Mode::kRecord, error);
  release.join();
  EXPECT_NE(db, nullptr) << error;
  db.reset();
  EXPECT_EQ(Query(file_, "PRAGMA journal_mode"), "wal\n");
  EXPECT_EQ(Query(file_, "SELECT count(*) FROM hands"), "1\n");
}

TEST_F(HistoryDatabaseTest, TwoWritersAtOnceBothKeepEveryHand) {
  constexpr int kHands = 300;
  std::vector<std::string> messages[2];
  std::thread writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = std::thread([&, w] {
      HistoryWriter::Options options;
      options.file = file_;
      options.session = PlaySession();
      options.session.program = w == 0 ? "quillon-play" : "quillon-watch";
      options.payTable = FullPayTable();
      options.report = [&messages, w](const std::string& m) { messages[w].push_back(m); };
      HistoryWriter writer(std::move(options));
      for (int i = 0; i < kHands; ++i) writer.Record(kPair, kChooserAutoplay);
    });
  }
  for (std::thread& t : writers) t.join();
  EXPECT_TRUE(messages[0].empty()) << messages[0].front();
  EXPECT_TRUE(messages[1].empty()) << messages[1].front();
  EXPECT_EQ(Query(file_,
                  "SELECT s.program, count(h.id) FROM sessions s JOIN hands h"
                  " ON h.session_id = s.id GROUP BY s.id ORDER BY s.program"),
            "quillon-play|300\nquillon-watch|300\n");
  EXPECT_EQ(Query(file_, "PRAGMA integrity_check"), "ok\n");
}

// A writer told to open later touches nothing until it is opened: dropped unopened it leaves
// no file; opened by its first hand, or by Open() with none, it records its session.
TEST_F(HistoryDatabaseTest, AWriterOpenedLaterTouchesNothingBefore) {
  const auto options = [&] {
    HistoryWriter::Options o;
    o.file = file_;
    o.session = PlaySession();
    o.payTable = FullPayTable();
    o.openNow = false;
    return o;
  };
  {
    HistoryWriter writer(options());
    writer.Flush();
    EXPECT_EQ(writer.session(), std::nullopt);
  }
  EXPECT_FALSE(fs::exists(file_));
  {
    HistoryWriter writer(options());
    writer.Record(kPair, kChooserAutoplay);
    writer.Record(kPair, kChooserPerson);
    writer.Flush();
    EXPECT_EQ(writer.written(), 2);
  }
  {
    HistoryWriter writer(options());
    writer.Open();
    writer.Open();
    writer.Flush();
    EXPECT_NE(writer.session(), std::nullopt);
  }
  EXPECT_EQ(Query(file_,
                  "SELECT s.id, count(h.id) FROM sessions s LEFT JOIN hands h"
                  " ON h.session_id = s.id GROUP BY s.id ORDER BY s.id"),
            "1|2\n2|0\n");
}

TEST_F(HistoryDatabaseTest, AHandWhoseEndWasNotSeenIsKeptIncomplete) {
  ObservedHand lost;
  lost.dealt = testing::Hand("As 8d 3c Jk Td", "10010");
  lost.bet = 5;
  lost.tokensBefore = 995;
  EXPECT_TRUE(Record(file_, {lost}).empty());
  EXPECT_EQ(Query(file_,
                  "SELECT complete, bet, tokens_before, tokens_after, dealt, held, final,"
                  " category, payout, made_value, cost, best_hold IS NOT NULL FROM hands"),
            "0|5|995|NULL|As 8d 3c Jk Td|10010|NULL|NULL|NULL|NULL|NULL|1\n");
}

// Every value reaches SQL as a bound parameter: names from the user's files are kept as text.
TEST_F(HistoryDatabaseTest, TextIsStoredAsItIs) {
  const std::string name = "x'); DROP TABLE hands; --\"";
  std::string error;
  auto db = HistoryDatabase::Open(file_, HistoryDatabase::Mode::kRecord, error);
  ASSERT_NE(db, nullptr) << error;
  ASSERT_TRUE(db->StartSession(PlaySession(name), error)) << error;
  db.reset();
  EXPECT_EQ(Query(file_, "SELECT pay_table FROM sessions"), name + "\n");
  EXPECT_EQ(Query(file_, "SELECT count(*) FROM hands"), "0\n");
}

TEST_F(HistoryDatabaseTest, ReadingNeverCreatesAFile) {
  std::string error;
  EXPECT_EQ(HistoryDatabase::Open(file_, HistoryDatabase::Mode::kRead, error), nullptr);
  EXPECT_EQ(error, "there is no such file (nothing has been recorded there yet)");
  EXPECT_FALSE(fs::exists(file_));
}

}  // namespace
}  // namespace quillon::history
