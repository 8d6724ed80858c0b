#include "ticker/TickerStart.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>
#include <memory>
#include <mutex>
#include <thread>

#include "ticker/TickerStrip.h"

namespace quillon {

namespace {

class HandOffReceiver;

// Shared by the ticker thread and the window thread. The receiver clears itself out under the
// lock when it dies (with the main window), so the thread never posts to a dead object.
struct HandOffLink {
  std::mutex mutex;
  HandOffReceiver* receiver = nullptr;
};

// Lives on the window thread and receives the records; dies with the main window.
class HandOffReceiver : public QObject {
 public:
  HandOffReceiver(QObject* owner, std::shared_ptr<HandOffLink> link)
      : QObject(owner), link_(std::move(link)) {
    std::scoped_lock lock(link_->mutex);
    link_->receiver = this;
  }
  ~HandOffReceiver() override {
    std::scoped_lock lock(link_->mutex);
    link_->receiver = nullptr;
  }

 private:
  std::shared_ptr<HandOffLink> link_;
};

// Queues `work` on the window thread and retires the receiver after it.
template <typename Work>
void PostToWindowThread(HandOffLink& link, Work work) {
  std::scoped_lock lock(link.mutex);
  HandOffReceiver* receiver = link.receiver;
  if (receiver == nullptr) return;
  QMetaObject::invokeMethod(
      receiver,
      [receiver, work = std::move(work)]() mutable {
        work();
        receiver->deleteLater();
      },
      Qt::QueuedConnection);
}

}  // namespace

QWidget* FindControl(QWidget* parent, int id) {
  if (parent == nullptr) return nullptr;
  for (QWidget* child : parent->findChildren<QWidget*>()) {
    const QVariant value = child->property(kControlIdProperty);
    if (value.isValid() && value.toInt() == id) return child;
  }
  return nullptr;
}

TickerStrip* CreateTickerStrip(StatusBarTicker& ticker, std::vector<TickerRecord> records) {
  QWidget* parent = ticker.parentWnd;
  QWidget* placeholder = FindControl(parent, ticker.placeholderId);
  if (placeholder == nullptr) {
    ticker.lastError = kTickerNoPlaceholder;
    return nullptr;
  }
  const QRect rect(placeholder->mapTo(parent, QPoint(0, 0)), placeholder->size());
  return new TickerStrip(parent, rect, ticker, std::move(records));
}

void StartTickerThread(StatusBarTicker& ticker, std::function<void(int)> finished) {
  auto link = std::make_shared<HandOffLink>();
  QObject* owner = ticker.parentWnd != nullptr ? static_cast<QObject*>(ticker.parentWnd)
                                               : QCoreApplication::instance();
  new HandOffReceiver(owner, link);

  StatusBarTicker* t = &ticker;
  std::thread([t, link, finished = std::move(finished)] {
    const int code = RunTickerThread(t, [t, &link](std::vector<TickerRecord>&& records) {
      PostToWindowThread(*link, [t, records = std::move(records)]() mutable {
        CreateTickerStrip(*t, std::move(records));
      });
    });
    if (code != 0) PostToWindowThread(*link, [] {});  // only retires the receiver
    if (finished) finished(code);
  }).detach();
}

void StartNewsTicker(QWidget* window, const std::string& address, bool fromCommandLine,
                     ModifiersQuery modifiers) {
  std::vector<std::string>& tags = TickerTags();
  for (const char* tag : {"ALL", "DOVIZIZIVEZI", "CARD", "LUMO"}) tags.emplace_back(tag);

  StatusBarTicker& ticker = TheTicker();
  if (!(modifiers() & Qt::ControlModifier)) {
    ticker.Init(window, address);
    ticker.allowPlainHttp = fromCommandLine;
  }
  if (!(modifiers() & Qt::ControlModifier)) StartTickerThread(ticker);
}

}  // namespace quillon
