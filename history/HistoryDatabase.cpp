#include "history/HistoryDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <system_error>
#include <thread>

namespace quillon::history {
namespace {

namespace fs = std::filesystem;

// The schema, one step per version: step n brings a version n-1 file to version n. A step is
// never changed once released; a new version adds a step.
const char* const kMigrations[] = {
    // 1: the sessions and their hands.
    "CREATE TABLE sessions ("
    "  id INTEGER PRIMARY KEY,"
    "  started TEXT NOT NULL,"
    "  ended TEXT,"
    "  program TEXT NOT NULL,"
    "  pay_table TEXT NOT NULL,"
    "  strategy TEXT NOT NULL,"
    "  play_speed_ms INTEGER"
    ");"
    "CREATE TABLE hands ("
    "  id INTEGER PRIMARY KEY,"
    "  session_id INTEGER NOT NULL REFERENCES sessions(id),"
    "  time TEXT NOT NULL,"
    "  complete INTEGER NOT NULL CHECK (complete IN (0, 1)),"
    "  bet INTEGER,"
    "  tokens_before INTEGER,"
    "  tokens_after INTEGER,"
    "  dealt TEXT NOT NULL,"
    "  held TEXT NOT NULL,"
    "  final TEXT,"
    "  category TEXT,"
    "  payout INTEGER,"
    "  chooser TEXT NOT NULL CHECK (chooser IN ('autoplay', 'person')),"
    "  rules_hold TEXT,"
    "  best_hold TEXT,"
    "  best_value REAL,"
    "  made_value REAL,"
    "  cost REAL"
    ");",
    // 2: the rules' hold's value, so that a rules player's mistakes can be told from the
    // rules' own; indexes for the listings by session and by time.
    "ALTER TABLE hands ADD COLUMN rules_value REAL;"
    "CREATE INDEX hands_by_session ON hands(session_id);"
    "CREATE INDEX hands_by_time ON hands(time);",
};
static_assert(std::size(kMigrations) == HistoryDatabase::kSchemaVersion);

// One prepared statement, finalised when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

void BindText(sqlite3_stmt* s, int i, const std::string& text) {
  sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}
void BindText(sqlite3_stmt* s, int i, const std::optional<std::string>& text) {
  if (text) {
    BindText(s, i, *text);
  } else {
    sqlite3_bind_null(s, i);
  }
}
template <typename Int>
void BindInt(sqlite3_stmt* s, int i, const std::optional<Int>& value) {
  if (value) {
    sqlite3_bind_int64(s, i, static_cast<sqlite3_int64>(*value));
  } else {
    sqlite3_bind_null(s, i);
  }
}
void BindReal(sqlite3_stmt* s, int i, const std::optional<double>& value) {
  if (value) {
    sqlite3_bind_double(s, i, *value);
  } else {
    sqlite3_bind_null(s, i);
  }
}

std::string ColumnText(sqlite3_stmt* s, int i) {
  const unsigned char* text = sqlite3_column_text(s, i);
  return text == nullptr ? std::string()
                         : std::string(reinterpret_cast<const char*>(text),
                                       static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
}
std::optional<std::string> ColumnOptionalText(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return ColumnText(s, i);
}
template <typename Int>
std::optional<Int> ColumnInt(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return static_cast<Int>(sqlite3_column_int64(s, i));
}
std::optional<double> ColumnReal(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_double(s, i);
}

}  // namespace

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
#ifdef _WIN32
  gmtime_s(&tm, &now);
#else
  gmtime_r(&now, &tm);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

std::unique_ptr<HistoryDatabase> HistoryDatabase::Open(const fs::path& file, Mode mode,
                                                       std::string& error, int version) {
  // SQLite answers "database is locked" at once, without its busy wait, where waiting could
  // deadlock: a connection that read the file wants its write lock while another holds it
  // (making the file a write-ahead log as another program writes, or two programs opening
  // one history at the same moment). The other lets go soon: open again until the same
  // time has passed that a locked write waits.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    bool busy = false;
    std::unique_ptr<HistoryDatabase> db = OpenOnce(file, mode, error, version, busy);
    if (db || !busy || std::chrono::steady_clock::now() >= deadline) return db;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

std::unique_ptr<HistoryDatabase> HistoryDatabase::OpenOnce(const fs::path& file, Mode mode,
                                                           std::string& error, int version,
                                                           bool& busy) {
  std::error_code ec;
  const bool exists = fs::exists(fs::symlink_status(file, ec));
  if (mode == Mode::kRead && !exists) {
    error = "there is no such file (nothing has been recorded there yet)";
    return nullptr;
  }
  if (exists && !fs::is_regular_file(file, ec)) {
    error = "it is not a regular file";
    return nullptr;
  }
  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (mode == Mode::kRecord ? SQLITE_OPEN_CREATE : 0) |
                    SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(file.string().c_str(), &raw, flags, nullptr);
  bool readOnly = false;
  if (rc != SQLITE_OK && mode == Mode::kRead) {
    sqlite3_close(raw);
    raw = nullptr;
    rc = sqlite3_open_v2(file.string().c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                         nullptr);
    readOnly = true;
  }
  std::unique_ptr<HistoryDatabase> db(new HistoryDatabase(raw));
  // Whether the open failed on a lock: noted on the way out, before the connection closes.
  struct BusyNote {
    sqlite3* raw;
    bool& busy;
    ~BusyNote() {
      if (raw != nullptr) busy = (sqlite3_errcode(raw) & 0xff) == SQLITE_BUSY;
    }
  } busyNote{raw, busy};
  if (rc != SQLITE_OK) {
    error = raw != nullptr ? db->Message() : "out of memory";
    return nullptr;
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);

  // Read before anything is written: the first look at the file tells whether it is ours.
  int found = 0;
  bool foreign = false;
  {
    Statement s(raw,
                "SELECT (SELECT user_version FROM pragma_user_version),"
                " (SELECT count(*) FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%')");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) {
      const int code = sqlite3_errcode(raw);
      error = code == SQLITE_NOTADB ? "it is not a hand history (not an SQLite database)"
                                    : db->Message();
      return nullptr;
    }
    found = sqlite3_column_int(s.get(), 0);
    foreign = found == 0 && sqlite3_column_int(s.get(), 1) != 0;
  }
  if (foreign) {
    error = "it is not a hand history (an SQLite database of something else)";
    return nullptr;
  }
  if (found > kSchemaVersion) {
    error = "it was written by a newer Quillon (history schema version " + std::to_string(found) +
            "; this one knows versions 1 to " + std::to_string(kSchemaVersion) + ")";
    return nullptr;
  }
  db->version_ = found;
  if (readOnly) {
    if (found == 0) {
      error = "it holds no hand history yet";
      return nullptr;
    }
    return db;
  }

  if (mode == Mode::kRecord) {
    // WAL: readers never wait for the writer, and a commit is one append to the log.
    Statement wal(raw, "PRAGMA journal_mode=WAL");
    if (!wal || sqlite3_step(wal.get()) != SQLITE_ROW) {
      error = db->Message();
      return nullptr;
    }
    if (ColumnText(wal.get(), 0) != "wal") {
      error =
          "it cannot be given a write-ahead log (journal mode " + ColumnText(wal.get(), 0) + ")";
      return nullptr;
    }
  }
  // A hand committed in WAL mode survives the program being killed; NORMAL leaves out the
  // sync after each commit, which only a power loss would need.
  if (!db->Exec("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", error)) return nullptr;

  const int target = version < kSchemaVersion ? version : kSchemaVersion;
  if (found < target) {
    std::string why;
    if (!db->Migrate(target, why)) {
      if (mode == Mode::kRecord || found == 0) {
        error = why;
        return nullptr;
      }
      // An older history on a medium that cannot be written is still read as it is.
    }
  }
  if (mode == Mode::kRead && db->version_ == 0) {
    error = "it holds no hand history yet";
    return nullptr;
  }
  return db;
}

HistoryDatabase::~HistoryDatabase() {
  sqlite3_finalize(insertHand_);
  sqlite3_close(db_);
}

std::string HistoryDatabase::Message() const {
  return db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
}

bool HistoryDatabase::Exec(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message != nullptr ? message : Message();
  sqlite3_free(message);
  return false;
}

bool HistoryDatabase::RollBack() {
  std::string ignored;  // the error being reported is the one that led here
  Exec("ROLLBACK", ignored);
  return false;
}

bool HistoryDatabase::Migrate(int target, std::string& error) {
  // IMMEDIATE takes the write lock first, so two programs starting at once migrate once:
  // the second finds the version already raised.
  if (!Exec("BEGIN IMMEDIATE", error)) return false;
  int current = 0;
  {
    Statement s(db_, "PRAGMA user_version");
    if (s && sqlite3_step(s.get()) == SQLITE_ROW) current = sqlite3_column_int(s.get(), 0);
  }
  for (int step = current + 1; step <= target; ++step) {
    if (!Exec(kMigrations[step - 1], error)) return RollBack();
  }
  if (current < target) {
    // PRAGMA takes no bound parameter; the figure is ours.
    const std::string set = "PRAGMA user_version=" + std::to_string(target);
    if (!Exec(set.c_str(), error)) return RollBack();
  }
  if (!Exec("COMMIT", error)) return RollBack();
  version_ = current > target ? current : target;
  return true;
}

std::optional<std::int64_t> HistoryDatabase::StartSession(const SessionRow& session,
                                                          std::string& error) {
  Statement s(db_,
              "INSERT INTO sessions (started, program, pay_table, strategy, play_speed_ms)"
              " VALUES (?, ?, ?, ?, ?)");
  if (!s) {
    error = Message();
    return std::nullopt;
  }
  BindText(s.get(), 1, session.started.empty() ? UtcNow() : session.started);
  BindText(s.get(), 2, session.program);
  BindText(s.get(), 3, session.payTable);
  BindText(s.get(), 4, session.strategy);
  BindInt(s.get(), 5, session.playSpeedMs);
  if (sqlite3_step(s.get()) != SQLITE_DONE) {
    error = Message();
    return std::nullopt;
  }
  return sqlite3_last_insert_rowid(db_);
}

bool HistoryDatabase::EndSession(std::int64_t id, std::string& error, const std::string& ended) {
  Statement s(db_, "UPDATE sessions SET ended = ? WHERE id = ?");
  if (!s) {
    error = Message();
    return false;
  }
  BindText(s.get(), 1, ended.empty() ? UtcNow() : ended);
  sqlite3_bind_int64(s.get(), 2, id);
  if (sqlite3_step(s.get()) != SQLITE_DONE) {
    error = Message();
    return false;
  }
  return true;
}

bool HistoryDatabase::AddHand(const HandRow& hand, std::string& error) {
  if (insertHand_ == nullptr) {
    const char* sql =
        version_ >= 2
            ? "INSERT INTO hands (session_id, time, complete, bet, tokens_before, tokens_after,"
              " dealt, held, final, category, payout, chooser, rules_hold, best_hold,"
              " best_value, made_value, cost, rules_value)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
            : "INSERT INTO hands (session_id, time, complete, bet, tokens_before, tokens_after,"
              " dealt, held, final, category, payout, chooser, rules_hold, best_hold,"
              " best_value, made_value, cost)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    if (sqlite3_prepare_v2(db_, sql, -1, &insertHand_, nullptr) != SQLITE_OK) {
      error = Message();
      return false;
    }
  }
  sqlite3_stmt* s = insertHand_;
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  sqlite3_bind_int64(s, 1, hand.session);
  BindText(s, 2, hand.time.empty() ? UtcNow() : hand.time);
  sqlite3_bind_int(s, 3, hand.complete ? 1 : 0);
  BindInt(s, 4, hand.bet);
  BindInt(s, 5, hand.tokensBefore);
  BindInt(s, 6, hand.tokensAfter);
  BindText(s, 7, hand.dealt);
  BindText(s, 8, hand.held);
  BindText(s, 9, hand.final);
  BindText(s, 10, hand.category);
  BindInt(s, 11, hand.payout);
  BindText(s, 12, hand.chooser);
  BindText(s, 13, hand.rulesHold);
  BindText(s, 14, hand.bestHold);
  BindReal(s, 15, hand.bestValue);
  BindReal(s, 16, hand.madeValue);
  BindReal(s, 17, hand.cost);
  if (version_ >= 2) BindReal(s, 18, hand.rulesValue);
  // One transaction per hand, taken for writing at once so that it waits its turn.
  if (!Exec("BEGIN IMMEDIATE", error)) return false;
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) {
    error = Message();
    return RollBack();
  }
  if (!Exec("COMMIT", error)) return RollBack();
  return true;
}

bool HistoryDatabase::Sessions(std::vector<SessionListing>& out, std::string& error) {
  Statement s(db_,
              "SELECT s.id, s.started, s.ended, s.program, s.pay_table, s.strategy,"
              " s.play_speed_ms, count(h.id), coalesce(sum(h.complete = 0), 0)"
              " FROM sessions s LEFT JOIN hands h ON h.session_id = s.id"
              " GROUP BY s.id ORDER BY s.id");
  if (!s) {
    error = Message();
    return false;
  }
  out.clear();
  int rc = 0;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    SessionListing l;
    l.session.id = sqlite3_column_int64(s.get(), 0);
    l.session.started = ColumnText(s.get(), 1);
    l.session.ended = ColumnOptionalText(s.get(), 2);
    l.session.program = ColumnText(s.get(), 3);
    l.session.payTable = ColumnText(s.get(), 4);
    l.session.strategy = ColumnText(s.get(), 5);
    l.session.playSpeedMs = ColumnInt<std::int32_t>(s.get(), 6);
    l.hands = sqlite3_column_int64(s.get(), 7);
    l.incomplete = sqlite3_column_int64(s.get(), 8);
    out.push_back(std::move(l));
  }
  if (rc != SQLITE_DONE) {
    error = Message();
    return false;
  }
  return true;
}

bool HistoryDatabase::Hands(const HandFilter& filter, std::vector<HandRow>& out,
                            std::string& error) {
  std::string sql = std::string(
                        "SELECT id, session_id, time, complete, bet, tokens_before, tokens_after,"
                        " dealt, held, final, category, payout, chooser, rules_hold, best_hold,"
                        " best_value, made_value, cost, ") +
                    (version_ >= 2 ? "rules_value" : "NULL") +
                    " FROM hands WHERE (?1 IS NULL OR session_id = ?1)"
                    " AND (?2 IS NULL OR time >= datetime(?2, 'utc'))"
                    " AND (?3 = 0 OR (complete = 1 AND cost > 0)) ORDER BY id";
  Statement s(db_, sql.c_str());
  if (!s) {
    error = Message();
    return false;
  }
  BindInt(s.get(), 1, filter.session);
  BindText(s.get(), 2, filter.since);
  sqlite3_bind_int(s.get(), 3, filter.mistakesOnly ? 1 : 0);
  out.clear();
  int rc = 0;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    sqlite3_stmt* r = s.get();
    HandRow h;
    h.id = sqlite3_column_int64(r, 0);
    h.session = sqlite3_column_int64(r, 1);
    h.time = ColumnText(r, 2);
    h.complete = sqlite3_column_int(r, 3) != 0;
    h.bet = ColumnInt<std::int32_t>(r, 4);
    h.tokensBefore = ColumnInt<std::int32_t>(r, 5);
    h.tokensAfter = ColumnInt<std::int32_t>(r, 6);
    h.dealt = ColumnText(r, 7);
    h.held = ColumnText(r, 8);
    h.final = ColumnOptionalText(r, 9);
    h.category = ColumnOptionalText(r, 10);
    h.payout = ColumnInt<std::int64_t>(r, 11);
    h.chooser = ColumnText(r, 12);
    h.rulesHold = ColumnOptionalText(r, 13);
    h.bestHold = ColumnOptionalText(r, 14);
    h.bestValue = ColumnReal(r, 15);
    h.madeValue = ColumnReal(r, 16);
    h.cost = ColumnReal(r, 17);
    h.rulesValue = ColumnReal(r, 18);
    out.push_back(std::move(h));
  }
  if (rc != SQLITE_DONE) {
    error = Message();
    return false;
  }
  return true;
}

bool HistoryDatabase::HasSession(std::int64_t id, std::string& error) {
  Statement s(db_, "SELECT 1 FROM sessions WHERE id = ?");
  if (!s) {
    error = Message();
    return false;
  }
  sqlite3_bind_int64(s.get(), 1, id);
  return sqlite3_step(s.get()) == SQLITE_ROW;
}

bool HistoryDatabase::ValidTime(const std::string& text) {
  Statement s(db_, "SELECT datetime(?, 'utc')");
  if (!s) return false;
  BindText(s.get(), 1, text);
  return sqlite3_step(s.get()) == SQLITE_ROW && sqlite3_column_type(s.get(), 0) != SQLITE_NULL;
}

void HistoryDatabase::LimitPages(int pages) {
  const std::string sql = "PRAGMA max_page_count=" + std::to_string(pages);
  std::string ignored;
  Exec(sql.c_str(), ignored);
}

}  // namespace quillon::history
