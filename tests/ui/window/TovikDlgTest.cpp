#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "tests/support/RecordingMonitor.h"
#include "ui/qt/HoverButton.h"
#include "ui/qt/TovikDlg.h"

namespace quillon {
namespace {

using testing::RecordedCommand;
using testing::RecordingMonitor;

class TovikDlgTest : public ::testing::Test {
 protected:

  void SetUp() override {
    WindowEnvironment environment;
    environment.tickCount = [this] { return tick; };
    environment.cursorPos = [this] { return cursor; };
    window = std::make_unique<CTovikDlg>(monitor, environment);
  }

  void Notify(std::int32_t state, std::int32_t changed = 0) {
    monitor.stateWord = state;
    window->OnMonitorNotify(state, changed);
  }

  CHoverButton* Button(int id) { return window->button(id); }

  RecordingMonitor monitor;
  std::uint32_t tick = 1000;
  PortPoint cursor;
  std::unique_ptr<CTovikDlg> window;
};

TEST_F(TovikDlgTest, InitialisationStartsTheMonitorAndAppliesTheSettings) {
  EXPECT_EQ(monitor.starts, 1);
  EXPECT_EQ(monitor.sink, window.get());
  EXPECT_EQ(monitor.commandDelayMs, window->settings().PlaySpeed);
  EXPECT_EQ(window->windowTitle(), "Quillon 2.1 - Lumo Version");
  EXPECT_FALSE(window->icon().isNull());
  EXPECT_EQ(window->face()->size(), QSize(227, 328));
  // The ticker's place: 2 pixels in from the right and the bottom, hidden.
  EXPECT_EQ(window->tickerPlaceholder()->geometry(), QRect(142, 310, 83, 16));
  EXPECT_FALSE(window->tickerPlaceholder()->isVisibleTo(window.get()));
  for (int id : {IDC_HINT, IDC_PLAY, IDC_START, IDC_STOP, IDC_COLLAPSE, IDC_EXPAND}) {
    ASSERT_NE(Button(id), nullptr) << id;
    EXPECT_EQ(Button(id)->size(), QSize(98, 31)) << id;
  }
}

struct LayoutCase {
  bool collapsed;
  bool autoplay;
  std::int32_t alwaysHint;
  std::int32_t state;
  bool hint, play, start;  // enabled
};

class LayoutTest : public TovikDlgTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, ButtonsArePlacedShownAndEnabledByTheRules) {
  const LayoutCase& c = GetParam();
  window->settings().AlwaysHint = c.alwaysHint;
  Notify(c.state);
  if (c.collapsed) Button(IDC_COLLAPSE)->click();
  if (c.autoplay) Button(IDC_START)->click();  // enabled: every autoplay case has a game
  Notify(c.state);

  const int top = c.collapsed ? 3 : 237;
  EXPECT_EQ(window->face()->size(), QSize(227, c.collapsed ? 94 : 328));
  EXPECT_EQ(Button(IDC_HINT)->geometry(), QRect(11, top, 98, 31));
  EXPECT_EQ(Button(IDC_PLAY)->geometry(), QRect(11, top + 32, 98, 31));
  EXPECT_EQ(Button(IDC_HINT)->isEnabled(), c.hint);
  EXPECT_EQ(Button(IDC_PLAY)->isEnabled(), c.play);

  CHoverButton* shown = Button(c.autoplay ? IDC_STOP : IDC_START);
  CHoverButton* hidden = Button(c.autoplay ? IDC_START : IDC_STOP);
  EXPECT_TRUE(shown->isVisibleTo(window.get()));
  EXPECT_FALSE(hidden->isVisibleTo(window.get()));
  EXPECT_EQ(shown->geometry(), QRect(117, top, 98, 31));
  if (!c.autoplay) {
    EXPECT_EQ(shown->isEnabled(), c.start);
  }

  CHoverButton* size = Button(c.collapsed ? IDC_EXPAND : IDC_COLLAPSE);
  EXPECT_TRUE(size->isVisibleTo(window.get()));
  EXPECT_FALSE(Button(c.collapsed ? IDC_COLLAPSE : IDC_EXPAND)->isVisibleTo(window.get()));
  EXPECT_EQ(size->geometry(), QRect(117, top + 32, 98, 31));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LayoutTest,
    ::testing::Values(
        //          collapsed autoplay hint state          HINT   PLAY   START
        LayoutCase{false, false, 0, Stopped, false, false, false},
        LayoutCase{false, false, 0, NoGame, false, false, false},
        LayoutCase{false, false, 0, UnknownScreen, false, false, true},
        LayoutCase{false, false, 0, AwaitingBet, true, true, true},
        LayoutCase{false, false, 1, AwaitingBet, false, true, true},  // hints always on
        LayoutCase{false, false, 0, LeaveGameDialog, true, true, true},
        LayoutCase{false, false, 0, 7, true, true, true},  // compared as a signed word
        LayoutCase{false, false, 0, -1, false, false, false},
        LayoutCase{false, true, 0, HandDealt, false, false, false},
        LayoutCase{true, false, 0, HandDealt, false, true, true},  // collapsed: no HINT
        LayoutCase{true, true, 0, HandDealt, false, false, false}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
      const LayoutCase& c = info.param;
      return std::string(c.collapsed ? "collapsed" : "expanded") +
             (c.autoplay ? "_autoplay" : "_idle") + "_alwaysHint" +
             std::to_string(c.alwaysHint) + "_state" +
             (c.state < 0 ? "m" + std::to_string(-c.state) : std::to_string(c.state));
    });

TEST_F(TovikDlgTest, CollapseAndExpandKeepTheTopLeftCorner) {
  window->move(40, 60);
  const QPoint corner = window->pos();
  Button(IDC_COLLAPSE)->click();
  EXPECT_TRUE(window->collapsed());
  // The client area below the menu bar.
  EXPECT_EQ(window->face()->size(), QSize(227, 94));
  EXPECT_EQ(window->height(), window->face()->y() + 94);
  EXPECT_EQ(window->pos(), corner);
  Button(IDC_EXPAND)->click();
  EXPECT_FALSE(window->collapsed());
  EXPECT_EQ(window->face()->size(), QSize(227, 328));
  EXPECT_EQ(window->height(), window->face()->y() + 328);
  EXPECT_EQ(window->pos(), corner);
  EXPECT_EQ(Button(IDC_HINT)->y(), 237);
}

TEST_F(TovikDlgTest, ButtonsDriveTheController) {
  Notify(AwaitingBet);
  monitor.commands.clear();
  Button(IDC_PLAY)->click();
  EXPECT_EQ(monitor.commands,
            (std::vector<RecordedCommand>{{FocusGame, 0}, {ClickBetMax, 0}}));

  window->settings().AlwaysHint = 0;
  Notify(AwaitingBet);
  Button(IDC_HINT)->click();
  EXPECT_TRUE(window->controller().hintRequested);

  monitor.commands.clear();
  Button(IDC_START)->click();
  EXPECT_TRUE(window->controller().autoplayRunning);
  EXPECT_EQ(monitor.autoplayActive, 1);
  EXPECT_EQ(monitor.commands, (std::vector<RecordedCommand>{{FocusGame, 0}}));
  EXPECT_EQ(window->GetStatusText(), "Playing");
  Button(IDC_STOP)->click();
  EXPECT_FALSE(window->controller().autoplayRunning);
  EXPECT_EQ(monitor.autoplayActive, 0);
  EXPECT_EQ(window->GetStatusText(), "Stopped");
}

TEST_F(TovikDlgTest, NotificationFromAnotherThreadIsHandledLaterOnTheWindowThread) {
  // The sink only posts: nothing has happened when the monitor thread's call returns.
  std::thread monitorThread([&] {
    monitor.stateWord = HandDealt;
    window->OnGameState(HandDealt, true);
  });
  monitorThread.join();
  window->controller().hintRequested = true;
  EXPECT_TRUE(window->controller().hintRequested);
  QCoreApplication::processEvents();
  // Handled now: a changed state retires the hint and the layout follows the state.
  EXPECT_FALSE(window->controller().hintRequested);
  EXPECT_TRUE(Button(IDC_PLAY)->isEnabled());
}

TEST_F(TovikDlgTest, ClosingStopsTheMonitorAndTimerOnce) {
  Notify(AwaitingBet);
  Button(IDC_START)->click();
  window->reject();  // Escape and the close box end the dialog this way
  EXPECT_EQ(monitor.stops, 1);
  EXPECT_EQ(monitor.sink, nullptr);
  window.reset();
  EXPECT_EQ(monitor.stops, 1);
}

TEST_F(TovikDlgTest, TextsFollowTheMonitorAndTheClock) {
  EXPECT_EQ(window->GetStatusText(), "Ready");
  monitor.stateWord = NoGame;
  EXPECT_EQ(window->GetStatusText(), "Game not found");
  Notify(AwaitingBet);
  EXPECT_EQ(window->GetStatusText(), "Monitoring game");
  EXPECT_EQ(window->GetElapsedText(), "");
  monitor.hands = 3;
  EXPECT_EQ(window->GetHandsText(), "Hands: 3");
  tick = 2000;
  Button(IDC_START)->click();
  tick = 2000 + 360000u * 1000u + 5000;
  EXPECT_EQ(window->GetElapsedText(), "100:00:05");
}

TEST_F(TovikDlgTest, PaintingTheFaceShowsTheMonitorsHand) {
  monitor.stateWord = HandDealt;
  for (int i = 0; i < 5; ++i) SetCard(monitor.snapshot.slots[i], i, i % 4, false);
  QImage image(227, 328, QImage::Format_RGB32);
  QPainter painter(&image);
  window->PaintFace(painter);
  painter.end();
  EXPECT_GE(monitor.snapshotCopies, 1);
  for (int left : {37, 69, 101, 133, 165}) {
    EXPECT_EQ(image.pixel(left, 80), qRgb(128, 128, 128)) << left;
  }
  // The monitor's own snapshot is never evaluated in place.
  for (const CardSlot& slot : monitor.snapshot.slots) EXPECT_EQ(slot.holdWanted, 0);
}

// With the best-value strategy the arrows, PLAY and the tooltip follow the best hold: the
// rules throw Ah Kd Qc Js 3h away, the best hold keeps the ace and the king.
TEST_F(TovikDlgTest, BestValueModeAdvisesTheBestHoldAndShowsItsValue) {
  monitor.stateWord = HandDealt;
  monitor.betShown = 5;
  const int ranks[] = {12, 11, 10, 9, 1}, suits[] = {1, 0, 3, 2, 1};
  for (int i = 0; i < 5; ++i) SetCard(monitor.snapshot.slots[i], ranks[i], suits[i], false);
  const auto arrows = [&] {
    QImage image(227, 328, QImage::Format_RGB32);
    QPainter painter(&image);
    window->PaintFace(painter);
    painter.end();
    std::string marks;
    for (int left : {37, 69, 101, 133, 165}) {
      marks += image.pixel(left + 10, 35) == qRgb(255, 0, 0) ? '1' : '0';
    }
    return marks;
  };
  EXPECT_EQ(arrows(), "00000");  // the rules: draw five new cards
  EXPECT_EQ(window->face()->toolTip(), "");

  window->settings().Strategy = "best";
  window->ApplyWindowSettings();
  window->advisor().WaitUntilBuilt();
  EXPECT_EQ(arrows(), "11000");
  EXPECT_EQ(window->face()->toolTip(),
            "Best hold: Ah Kd, 0.447676 per coin (the rules' hold 0.295463; full-pay, bet 5)");
  for (const CardSlot& slot : monitor.snapshot.slots) EXPECT_EQ(slot.holdWanted, 0);

  window->OnPlay();
  EXPECT_EQ(monitor.commands,
            (std::vector<RecordedCommand>{{FocusGame, 0}, {ClickCard, 0}}));

  monitor.stateWord = AwaitingBet;
  arrows();
  EXPECT_EQ(window->face()->toolTip(), "Best expected value, pay table full-pay");

  window->settings().Strategy = "rules";
  window->ApplyWindowSettings();
  monitor.stateWord = HandDealt;
  EXPECT_EQ(arrows(), "00000");
  EXPECT_EQ(window->face()->toolTip(), "");
}

// A pay table the best-value advice cannot use is told once, where a failed save is told,
// the advice then names the table it uses, and nothing waits on the file: neither the
// advice nor closing the window.
TEST(TovikDlgPayTable, AnUnusableTableIsToldOnceAndFullPayAdvises) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "quillon-paytable-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = (dir / "big.txt").string();
  { std::ofstream(big) << "name: big\n"; }
  fs::resize_file(big, 100u * 1024 * 1024);
  const std::string nul = (dir / "nul.txt").string();
  std::ofstream(nul, std::ios::binary) << std::string("name: x\nfour of a kind: 2\0", 26);

  const struct {
    const char* name;
    std::string table;
    std::string reason;
  } cases[] = {
      {"a FIFO", fifo, fifo + ": is not a regular file"},
      {"/dev/zero", "/dev/zero", "/dev/zero: is not a regular file"},
      {"a directory", dir.string(), dir.string() + ": is a directory"},
      {"100 MB", big, big + ": is larger than 65536 bytes"},
      {"a NUL byte", nul, nul + ": line 2: holds a NUL byte, so it is not a text file"},
      {"no such table", "nonesuch",
       "unknown pay table \"nonesuch\" (neither a built-in name nor a readable file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingMonitor monitor;
    std::vector<std::pair<QString, QString>> told;
    WindowEnvironment environment;
    environment.tickCount = [] { return 1000u; };
    environment.cursorPos = [] { return PortPoint{}; };
    environment.settingsFile = dir / "Brisolt.ini";
    environment.reportPayTableError = [&](const QString& table, const QString& reason) {
      told.emplace_back(table, reason);
    };
    auto window = std::make_unique<CTovikDlg>(monitor, environment);
    window->settings().Strategy = "best";
    window->settings().PayTable = c.table;
    window->ApplyWindowSettings();
    auto built = std::async(std::launch::async, [&] { window->advisor().WaitUntilBuilt(); });
    if (built.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the advice is still reading " << c.table;
      std::abort();  // its thread is stuck in the file: nothing else can end it
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first.toStdString(), c.table);
    EXPECT_EQ(told[0].second.toStdString(), c.reason);

    QImage image(227, 328, QImage::Format_RGB32);
    {
      QPainter painter(&image);
      window->PaintFace(painter);
    }
    EXPECT_EQ(window->face()->toolTip().toStdString(),
              "Best expected value, pay table full-pay (" + c.reason + "; full-pay is used)");
    // Applying the same settings again (OK in Options) does not tell it again.
    window->ApplyWindowSettings();
    window->advisor().WaitUntilBuilt();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(told.size(), 1u);
    window.reset();
  }
  fs::remove_all(dir);
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Notifications that change nothing on the face repaint nothing; one that changes something
// repaints, and the face on screen then shows exactly a fresh paint of the window.
TEST_F(TovikDlgTest, OnlyNotificationsThatChangeTheFaceRepaintIt) {
  monitor.stateWord = HandDealt;
  monitor.tokenCount = 995;
  for (int i = 0; i < 5; ++i) SetCard(monitor.snapshot.slots[i], i, i % 4, false);
  window->show();
  PaintCounter counter;
  window->face()->installEventFilter(&counter);
  const auto settle = [] {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  };
  // What the window shows (its backing store), and what painting it all afresh gives.
  const QRect faceArea = window->face()->geometry();
  const auto onScreen = [&] {
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .copy(faceArea)
        .convertToFormat(QImage::Format_RGB32);
  };
  const auto fresh = [&] {
    return window->grab().toImage().copy(faceArea).convertToFormat(QImage::Format_RGB32);
  };
  Notify(HandDealt, 1);
  settle();
  ASSERT_GE(counter.paints, 1) << "the shown window paints its face";

  // Ten polls of the same dealt screen: a new random bet each time, nothing to see.
  const int before = counter.paints;
  for (int i = 0; i < 10; ++i) {
    Notify(HandDealt, 0);
    settle();
  }
  EXPECT_EQ(counter.paints, before);

  // The user holds a card in the game: the face follows at the next notification.
  monitor.snapshot.slots[2].notHeld = 0;
  Notify(HandDealt, 0);
  settle();
  EXPECT_EQ(counter.paints, before + 1);
  EXPECT_EQ(onScreen(), fresh());
  window->face()->removeEventFilter(&counter);
}

}  // namespace
}  // namespace quillon
