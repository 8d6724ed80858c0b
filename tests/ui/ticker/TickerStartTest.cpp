// The ticker from start to strip: a real download from a loopback HTTP server on the ticker
// thread, the hand-over to the window thread, and the strip over the placeholder.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <future>
#include <memory>

#include "tests/support/LoopbackHttpServer.h"
#include "tests/ui/ticker/TickerTestSupport.h"
#include "ticker/TickerStart.h"
#include "ticker/TickerStrip.h"

namespace quillon {
namespace {

using test::LoopbackHttpServer;

const char kPath[] = "/tickertext/ticker.txt";
const char kFile[] =
    "1/1/2000 1:00 AM\r\n12/31/2099 11:00 PM\r\n30\r\nALL\r\nFirst news\r\n"
    "1/1/2000 1:00 AM\r\n12/31/2099 11:00 PM\r\n30\r\nPOKER\r\nNot for us\r\n"
    "1/1/2000 1:00 AM\r\n12/31/2099 11:00 PM\r\n30\r\nLUMO\r\nSecond news\r\n";

class TickerStartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::App(); }
  void SetUp() override {
    // As in the main window: the placeholder sits on the painted face, below a menu bar.
    window.resize(227, 348);
    face = new QWidget(&window);
    face->setGeometry(0, 20, 227, 328);
    placeholder = new QWidget(face);
    placeholder->setProperty(kControlIdProperty, kTickerPlaceholderId);
    placeholder->setGeometry(142, 310, 83, 16);
    placeholder->hide();
    server.Serve(kPath, {200, kFile, ""});
  }

  // Starts the thread and returns a future of its exit code.
  std::future<int> Start(StatusBarTicker& ticker) {
    auto done = std::make_shared<std::promise<int>>();
    std::future<int> result = done->get_future();
    StartTickerThread(ticker, [done](int code) { done->set_value(code); });
    return result;
  }

  static bool Ready(std::future<int>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  StatusBarTicker Configured(const std::string& url) {
    StatusBarTicker ticker;
    ticker.Init(&window, url);
    ticker.tags = {"ALL", "DOVIZIZIVEZI", "CARD", "LUMO"};
    ticker.allowPlainHttp = true;
    return ticker;
  }

  LoopbackHttpServer server;
  QWidget window;
  QWidget* face = nullptr;
  QWidget* placeholder = nullptr;
};

TEST_F(TickerStartTest, DownloadedNewsAppearsOverThePlaceholder) {
  StatusBarTicker ticker = Configured(server.Url(kPath));
  window.show();
  std::future<int> done = Start(ticker);

  TickerStrip* strip = nullptr;
  ASSERT_TRUE(test::PumpUntil([&] { return (strip = window.findChild<TickerStrip*>()) != nullptr; }));
  EXPECT_EQ(done.get(), 0);
  EXPECT_EQ(ticker.lastError, "");
  EXPECT_EQ(strip->parentWidget(), face);
  EXPECT_EQ(strip->geometry(), placeholder->geometry());
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(strip->text(), "First news ... Second news");
  EXPECT_GT(test::CountPixels(strip->grab().toImage()).text, 20);
}

TEST_F(TickerStartTest, ASilentServerLeavesTheWindowResponsive) {
  LoopbackHttpServer silent(LoopbackHttpServer::Mode::Silent);
  StatusBarTicker ticker = Configured(silent.Url(kPath));
  ticker.transferTimeoutMs = 2000;
  window.show();

  // The window thread keeps handling its own timer while the download hangs.
  int windowTicks = 0;
  QTimer heartbeat;
  QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++windowTicks; });
  heartbeat.start(10);

  std::future<int> done = Start(ticker);
  EXPECT_FALSE(Ready(done));  // starting does not wait for the download
  EXPECT_TRUE(TickerThreadRunning());
  ASSERT_TRUE(test::PumpUntil([&] { return Ready(done); }));
  EXPECT_TRUE(test::PumpUntil([] { return !TickerThreadRunning(); }));
  EXPECT_GT(windowTicks, 0);
  EXPECT_EQ(done.get(), 1);
  EXPECT_EQ(ticker.lastError, kTickerDownloadFailed);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(window.findChild<TickerStrip*>(), nullptr);
  EXPECT_TRUE(window.isVisible());
}

TEST_F(TickerStartTest, MissingPlaceholderShowsNothing) {
  delete placeholder;
  StatusBarTicker ticker = Configured(server.Url(kPath));
  std::future<int> done = Start(ticker);
  ASSERT_TRUE(test::PumpUntil([&] { return !ticker.lastError.empty(); }));
  EXPECT_EQ(done.get(), 0);  // the download itself worked
  EXPECT_EQ(ticker.lastError, kTickerNoPlaceholder);
  EXPECT_EQ(window.findChild<TickerStrip*>(), nullptr);
}

TEST_F(TickerStartTest, WindowClosedBeforeTheRecordsArrive) {
  auto doomed = std::make_unique<QWidget>();
  auto* slot = new QWidget(doomed.get());
  slot->setProperty(kControlIdProperty, kTickerPlaceholderId);
  StatusBarTicker ticker;
  ticker.Init(doomed.get(), server.Url(kPath));
  ticker.tags = {"ALL"};
  ticker.allowPlainHttp = true;
  std::future<int> done = Start(ticker);
  doomed.reset();  // the hand-over must not reach the destroyed window
  EXPECT_EQ(done.get(), 0);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(ticker.lastError, "");
}

TEST_F(TickerStartTest, CtrlHeldSkipsInitAndThreadButAddsTheTags) {
  const std::size_t appChildren = QCoreApplication::instance()->children().size();
  const std::size_t windowChildren = window.children().size();
  StartNewsTicker(&window, server.Url(kPath), true, [] { return Qt::KeyboardModifiers(Qt::ControlModifier); });
  EXPECT_EQ(TickerTags(), (std::vector<std::string>{"ALL", "DOVIZIZIVEZI", "CARD", "LUMO"}));
  EXPECT_EQ(TheTicker().parentWnd, nullptr);
  EXPECT_EQ(TheTicker().url, "");
  EXPECT_EQ(TheTicker().placeholderId, 0);
  // No hand-over receiver was created, so no thread was started.
  EXPECT_EQ(QCoreApplication::instance()->children().size(), appChildren);
  EXPECT_EQ(window.children().size(), windowChildren);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(TickerStartTest, WithoutCtrlTheProgramsTickerRuns) {
  window.show();
  StartNewsTicker(&window, server.Url(kPath), true, [] { return Qt::KeyboardModifiers(); });
  EXPECT_EQ(TheTicker().parentWnd, &window);
  EXPECT_EQ(TheTicker().placeholderId, kTickerPlaceholderId);
  TickerStrip* strip = nullptr;
  ASSERT_TRUE(test::PumpUntil([&] { return (strip = window.findChild<TickerStrip*>()) != nullptr; }));
  EXPECT_EQ(strip->text(), "First news ... Second news");
  EXPECT_EQ(strip->geometry(), QRect(142, 310, 83, 16));

  // The ticker runs once per program run: a second window only adds the tags again.
  QWidget second;
  StartNewsTicker(&second, "http://127.0.0.1:1/other", true, [] { return Qt::KeyboardModifiers(); });
  EXPECT_EQ(TheTicker().parentWnd, &window);
  EXPECT_EQ(TickerTags().size(), 8u);
  EXPECT_TRUE(second.children().empty());
}

TEST_F(TickerStartTest, TheBuiltInAddressIsHttpsOnly) {
  EXPECT_EQ(TickerFileUrl(), "https://www.quillon-poker.com/tickertext/ticker.txt");
  // A plain http address that did not come from the command line is refused.
  StatusBarTicker ticker = Configured(server.Url(kPath));
  ticker.allowPlainHttp = false;
  std::future<int> done = Start(ticker);
  EXPECT_EQ(done.get(), 1);
  EXPECT_EQ(ticker.lastError, kTickerDownloadFailed);
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace quillon
