#include "ticker/TickerStart.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ticker/TickerStrip.h"

namespace quillon {

namespace {

class HandOffReceiver;

// Shared by the ticker thread and the window thread. The thread leaves the records here under
// the lock and then wakes the receiver; the receiver clears itself out under the lock when it
// dies (with the main window), so the thread never posts to a dead object.
struct HandOffLink {
  std::mutex mutex;
  HandOffReceiver* receiver = nullptr;
  std::optional<std::vector<TickerRecord>> records;
};

// Lives on the window thread, takes the records over once and then retires.
class HandOffReceiver : public QObject {
  Q_OBJECT

 public:
  HandOffReceiver(QObject* owner, std::shared_ptr<HandOffLink> link, StatusBarTicker& ticker)
      : QObject(owner), link_(std::move(link)), ticker_(ticker) {
    std::scoped_lock lock(link_->mutex);
    link_->receiver = this;
  }
  ~HandOffReceiver() override {
    std::scoped_lock lock(link_->mutex);
    link_->receiver = nullptr;
  }

  Q_INVOKABLE void Deliver() {
    std::optional<std::vector<TickerRecord>> records;
    {
      std::scoped_lock lock(link_->mutex);
      records.swap(link_->records);
    }
    if (records) CreateTickerStrip(ticker_, std::move(*records));
    deleteLater();
  }

 private:
  std::shared_ptr<HandOffLink> link_;
  StatusBarTicker& ticker_;
};

// Called by the ticker thread once: with the records after a successful parse, without them
// after a failure (which only retires the receiver).
void HandOver(HandOffLink& link, std::optional<std::vector<TickerRecord>> records) {
  std::scoped_lock lock(link.mutex);
  if (link.receiver == nullptr) return;
  link.records = std::move(records);
  QMetaObject::invokeMethod(link.receiver, "Deliver", Qt::QueuedConnection);
}

std::atomic<int> g_threadsRunning{0};

}  // namespace

bool TickerThreadRunning() { return g_threadsRunning.load() != 0; }

QWidget* FindControl(QWidget* parent, int id) {
  if (parent == nullptr) return nullptr;
  for (QWidget* child : parent->findChildren<QWidget*>()) {
    const QVariant value = child->property(kControlIdProperty);
    if (value.isValid() && value.toInt() == id) return child;
  }
  return nullptr;
}

TickerStrip* CreateTickerStrip(StatusBarTicker& ticker, std::vector<TickerRecord> records) {
  QWidget* placeholder = FindControl(ticker.parentWnd, ticker.placeholderId);
  if (placeholder == nullptr) {
    ticker.lastError = kTickerNoPlaceholder;
    return nullptr;
  }
  // The strip takes the placeholder's place beside it, above whatever paints the window.
  return new TickerStrip(placeholder->parentWidget(), placeholder->geometry(), ticker,
                         std::move(records));
}

void StartTickerThread(StatusBarTicker& ticker, std::function<void(int)> finished) {
  auto link = std::make_shared<HandOffLink>();
  QObject* owner = ticker.parentWnd != nullptr ? static_cast<QObject*>(ticker.parentWnd)
                                               : QCoreApplication::instance();
  new HandOffReceiver(owner, link, ticker);

  g_threadsRunning.fetch_add(1);
  std::thread([t = &ticker, link, finished = std::move(finished)] {
    const int code = RunTickerThread(
        t, [&link](std::vector<TickerRecord>&& records) { HandOver(*link, std::move(records)); });
    if (code != 0) HandOver(*link, std::nullopt);
    if (finished) finished(code);
    g_threadsRunning.fetch_sub(1);
  }).detach();
}

void StartNewsTicker(QWidget* window, const std::string& address, bool fromCommandLine,
                     ModifiersQuery modifiers) {
  std::vector<std::string>& tags = TickerTags();
  for (const char* tag : {"ALL", "DOVIZIZIVEZI", "CARD", "LUMO"}) tags.emplace_back(tag);

  // The ticker runs at most once per program run: a second window (tests make several) must
  // not configure it again under a thread that is still using it.
  static bool started = false;
  if (started) return;
  StatusBarTicker& ticker = TheTicker();
  if (!(modifiers() & Qt::ControlModifier)) {
    ticker.Init(window, address);
    ticker.allowPlainHttp = fromCommandLine;
  }
  if (!(modifiers() & Qt::ControlModifier)) {
    started = true;
    StartTickerThread(ticker);
  }
}

}  // namespace quillon

#include "TickerStart.moc"
