// Records hands into the hand history on a thread of its own: the monitor's thread only
// queues what it saw, and nothing the database does (waiting for another program's
// transaction, a full disk) ever holds up the monitor or the window.
//
// A database that cannot be used gives one message and the program plays on without
// recording; a hand that cannot be written gives one message the first time, and each later
// hand is still tried. Either way each hand is still valued for `described`.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/ObservedHand.h"
#include "core/PayTable.h"
#include "history/HandRow.h"

namespace quillon::history {

class HistoryWriter {
 public:
  struct Options {
    std::filesystem::path file;  // empty: no database, the hands are only valued
    SessionRow session;  // program, pay table name, strategy, play speed
    PayTable payTable;   // the values are computed for this table
    // Receives each message, on the writer's thread: one line without the program's name.
    std::function<void(const std::string&)> report;
    int pageLimit = 0;  // tests: a file of at most this many pages (a full disk)
    // Receives each hand's row as valued (without id; session 0 when nothing is recorded),
    // on the writer's thread, after it was written or given up. Empty: nothing.
    std::function<void(const HandRow&)> described;
    // False: nothing is opened, and no thread started, until Open() or the first Record();
    // a writer never opened leaves the file untouched and records no session.
    bool openNow = true;
  };

  // Opens the database and adds the session row on the writer's thread (at once, or later
  // when the options say so).
  explicit HistoryWriter(Options options);
  // Writes what is still queued, closes the session and stops the thread.
  ~HistoryWriter();
  HistoryWriter(const HistoryWriter&) = delete;
  HistoryWriter& operator=(const HistoryWriter&) = delete;

  // Any thread: starts the writer's thread, which opens the database, unless it runs already.
  void Open();
  // Any thread; never waits for the database. The hand's time is taken now.
  void Record(const ObservedHand& hand, const char* chooser);
  // Waits until every hand queued so far has been written or given up; for tests and for a
  // program's end.
  void Flush();

  // After Flush: the session's id (none when the database could not be used), and the hands
  // written and failed so far.
  std::optional<std::int64_t> session();
  std::int64_t written();
  std::int64_t failed();

 private:
  struct Job {
    ObservedHand hand;
    const char* chooser;
    std::string time;
  };
  void Run();

  Options options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  bool busy_ = true;  // until the database is open
  bool stop_ = false;
  bool threadFinished_ = false;
  bool started_ = false;
  std::optional<std::int64_t> session_;
  std::int64_t written_ = 0;
  std::int64_t failed_ = 0;
  std::thread thread_;
};

}  // namespace quillon::history
