// The hand history database (SQLite): its schema and migrations, and every statement the
// programs run on it. One object is one connection, used by one thread at a time.
//
// Opening never replaces, truncates or reshapes a file that is not ours: a file that is not
// an SQLite database, an SQLite database of something else and a history of a newer schema
// version are refused before anything is written. Each hand is its own transaction in a WAL
// journal, so a program killed at any moment leaves every committed hand in a sound file, and
// several programs may write at once (each waits for the others' short transactions).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/HandRow.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quillon::history {

// A session with its hands counted.
struct SessionListing {
  SessionRow session;
  std::int64_t hands = 0;
  std::int64_t incomplete = 0;
};

struct HandFilter {
  std::optional<std::int64_t> session;
  // Hands at or after this local time, "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]".
  std::optional<std::string> since;
  bool mistakesOnly = false;  // complete hands whose hold cost something
};

class HistoryDatabase {
 public:
  // Version 1: sessions and hands. Version 2: the rules' hold's value, and indexes by session
  // and time.
  static constexpr int kSchemaVersion = 2;
  // How long a statement waits for another program's transaction before it gives up.
  static constexpr int kBusyTimeoutMs = 15000;

  enum class Mode {
    kRecord,  // created when missing (its folder must exist); the schema brought up to date
    kRead,    // must exist; brought up to date when it can be written, else read as it is
  };

  // Opens `file`, or says in `error` why not (one line, without the file's name).
  // `version` is for tests: the schema is brought up to that version and no further.
  static std::unique_ptr<HistoryDatabase> Open(const std::filesystem::path& file, Mode mode,
                                               std::string& error, int version = kSchemaVersion);
  ~HistoryDatabase();
  HistoryDatabase(const HistoryDatabase&) = delete;
  HistoryDatabase& operator=(const HistoryDatabase&) = delete;

  int schemaVersion() const { return version_; }

  // Adds a session row (its start time now when `session.started` is empty); its id, or
  // nothing with `error` set.
  std::optional<std::int64_t> StartSession(const SessionRow& session, std::string& error);
  // Sets the session's end time (now when `ended` is empty).
  bool EndSession(std::int64_t id, std::string& error, const std::string& ended = {});
  // Adds a hand of `hand.session` in a transaction of its own.
  bool AddHand(const HandRow& hand, std::string& error);

  bool Sessions(std::vector<SessionListing>& out, std::string& error);
  bool Hands(const HandFilter& filter, std::vector<HandRow>& out, std::string& error);
  // Whether the session exists.
  bool HasSession(std::int64_t id, std::string& error);
  // Checks a --since value: true when SQLite reads it as a date and time.
  bool ValidTime(const std::string& text);

  // For tests: no more pages than this, so that writing runs into a full file.
  void LimitPages(int pages);

 private:
  explicit HistoryDatabase(sqlite3* db) : db_(db) {}
  // One try of Open; `busy` tells whether it failed on a lock another connection held.
  static std::unique_ptr<HistoryDatabase> OpenOnce(const std::filesystem::path& file, Mode mode,
                                                   std::string& error, int version, bool& busy);
  bool Migrate(int target, std::string& error);
  bool Exec(const char* sql, std::string& error);
  // Ends the open transaction without its changes; false, for `return RollBack();`.
  bool RollBack();
  std::string Message() const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insertHand_ = nullptr;
  int version_ = 0;
};

// "YYYY-MM-DD HH:MM:SS" of the current time in UTC, as the rows keep it.
std::string UtcNow();

}  // namespace quillon::history
