#include "history/HistoryWriter.h"

#include <memory>

#include "history/HandValuer.h"
#include "history/HistoryDatabase.h"

namespace quillon::history {

HistoryWriter::HistoryWriter(Options options) : options_(std::move(options)) {
  if (options_.openNow) Open();
}

HistoryWriter::~HistoryWriter() {
  {
    std::scoped_lock lock(mutex_);
    if (!started_) return;
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void HistoryWriter::Open() {
  std::scoped_lock lock(mutex_);
  if (started_) return;
  started_ = true;
  thread_ = std::thread(&HistoryWriter::Run, this);
}

void HistoryWriter::Record(const ObservedHand& hand, const char* chooser) {
  Open();
  {
    std::scoped_lock lock(mutex_);
    queue_.push_back(Job{hand, chooser, UtcNow()});
  }
  wake_.notify_one();
}

void HistoryWriter::Flush() {
  std::unique_lock lock(mutex_);
  if (!started_) return;  // nothing was handed over
  idle_.wait(lock, [&] { return (queue_.empty() && !busy_) || threadFinished_; });
}

std::optional<std::int64_t> HistoryWriter::session() {
  std::scoped_lock lock(mutex_);
  return session_;
}

std::int64_t HistoryWriter::written() {
  std::scoped_lock lock(mutex_);
  return written_;
}

std::int64_t HistoryWriter::failed() {
  std::scoped_lock lock(mutex_);
  return failed_;
}

void HistoryWriter::Run() {
  const std::string file = options_.file.string();
  auto report = [&](const std::string& message) {
    if (options_.report) options_.report(message);
  };
  std::string error;
  std::unique_ptr<HistoryDatabase> db;
  if (!options_.file.empty()) {
    db = HistoryDatabase::Open(options_.file, HistoryDatabase::Mode::kRecord, error);
  }
  if (db && options_.pageLimit > 0) db->LimitPages(options_.pageLimit);
  std::optional<std::int64_t> session;
  if (options_.file.empty()) {
    // Nothing to record into: the hands are only valued.
  } else if (!db) {
    report("the hand history " + file + " cannot be used: " + error + "; recording nothing");
  } else if (!(session = db->StartSession(options_.session, error))) {
    report("the hand history " + file + " cannot be written: " + error + "; recording nothing");
    db.reset();
  }
  // The value tables (a few MiB) are built for the first hand, not before: a window that
  // follows no game never needs them.
  const bool valuing = db || options_.described;
  std::unique_ptr<HandValuer> valuer;
  {
    std::scoped_lock lock(mutex_);
    session_ = session;
  }

  bool told = false;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      busy_ = false;
      idle_.notify_all();
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) break;  // stopping, everything written
      job = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
    }
    bool ok = false;
    if (valuing && !valuer) valuer = std::make_unique<HandValuer>(options_.payTable);
    if (valuer) {
      HandRow row = valuer->Describe(job.hand, job.chooser);
      row.time = job.time;
      if (db) {
        row.session = *session;
        ok = db->AddHand(row, error);
        if (!ok && !told) {
          report("a hand could not be written to the hand history " + file + ": " + error +
                 "; playing on, each later hand is still tried");
          told = true;
        }
      }
      if (options_.described) options_.described(row);
    }
    std::scoped_lock lock(mutex_);
    ++(ok ? written_ : failed_);
  }
  if (db && !db->EndSession(*session, error) && !told) {
    report("the end of the session could not be written to the hand history " + file + ": " +
           error);
  }
  std::scoped_lock lock(mutex_);
  threadFinished_ = true;
  idle_.notify_all();
}

}  // namespace quillon::history
