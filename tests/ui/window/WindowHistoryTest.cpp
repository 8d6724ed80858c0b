// The window's hand history and coach with a recording monitor: which hands the window
// records and as whose, what a history that cannot be used does, and what the coach makes
// of each hand. The real monitor and table are in tests/e2e/play/test_history.py.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QString>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/CardNotation.h"
#include "history/HistoryDatabase.h"
#include "monitor/GameMonitor.h"
#include "tests/support/RecordingMonitor.h"
#include "ui/qt/TovikDlg.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::RecordingMonitor;

// A finished hand of Kd Qd Jd 7h 2c drawn holding nothing: the rules' hold, not the best
// (the three diamonds).
ObservedHand HandHoldingNothing() {
  ObservedHand hand;
  EXPECT_FALSE(ParseHand("Kd Qd Jd 7h 2c", hand.dealt).has_value());
  for (CardSlot& slot : hand.dealt.slots) slot.notHeld = 1;
  EXPECT_FALSE(ParseHand("3s 4s 5s 6s 8s", hand.final).has_value());
  hand.bet = 5;
  hand.tokensBefore = 995;
  hand.tokensAfter = 995;
  hand.complete = true;
  return hand;
}

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class WindowHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quillon-window-history-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    window_.reset();
    if (!HasFailure()) fs::remove_all(dir_);
  }

  void Open(const fs::path& history) {
    WindowEnvironment environment;
    environment.tickCount = [] { return 1000u; };
    environment.cursorPos = [] { return PortPoint{}; };
    environment.settingsFile = dir_ / "Brisolt.ini";
    environment.followHands = true;
    environment.historyFile = history;
    environment.reportHistoryError = [this](const QString& m) { reports_.push_back(m); };
    window_ = std::make_unique<CTovikDlg>(monitor_, environment);
    ASSERT_NE(monitor_.handSink, nullptr);
  }

  // Hands the hand over as the monitor's thread does and lets the window hear of its value.
  void Observe(const ObservedHand& hand) {
    monitor_.handSink->OnHandObserved(hand);
    window_->FlushHandHistory();
    QCoreApplication::processEvents();
  }

  fs::path dir_;
  RecordingMonitor monitor_;
  std::unique_ptr<CTovikDlg> window_;
  std::vector<QString> reports_;
};

// The hand drawn after the assistant's DRAW click is autoplay's, the next the person's; the
// coach judges only the person's, and in rules mode says that the rules' hold was wrong.
TEST_F(WindowHistoryTest, RecordsWhoChoseEachHoldAndCoachesOnlyThePerson) {
  const fs::path file = dir_ / "history.sqlite";
  ASSERT_NO_FATAL_FAILURE(Open(file));
  // PLAY on the dealt hand: nothing to toggle for the rules, so the assistant clicks DRAW.
  monitor_.stateWord = HandDealt;
  monitor_.snapshot = HandHoldingNothing().dealt;
  window_->OnPlay();
  ASSERT_FALSE(monitor_.commands.empty());
  ASSERT_EQ(monitor_.commands.back().code, ClickDraw);
  Observe(HandHoldingNothing());
  EXPECT_EQ(window_->coach().mistakes(), 0);

  Observe(HandHoldingNothing());  // the person drew it
  EXPECT_EQ(window_->coach().mistakes(), 1);
  const CoachNote* note = window_->coach().Note(window_->settings());
  ASSERT_NE(note, nullptr);
  EXPECT_NE(note->toolTip.find("The rules' hold was the mistake"), std::string::npos)
      << note->toolTip;
  monitor_.stateWord = AwaitingBet;
  window_->CollectPaintInputs();
  EXPECT_EQ(window_->face()->toolTip().toStdString(), note->toolTip);
  // A hand lost before its draw is autoplay's when autoplay ran during it (dealt, then
  // STOP), else the person's.
  ObservedHand lost = HandHoldingNothing();
  lost.complete = false;
  window_->OnStart();
  window_->OnStop();
  Observe(lost);
  Observe(lost);
  window_.reset();  // ends the session

  std::string error;
  auto db = history::HistoryDatabase::Open(file, history::HistoryDatabase::Mode::kRead, error);
  ASSERT_NE(db, nullptr) << error;
  std::vector<history::HandRow> hands;
  ASSERT_TRUE(db->Hands(history::HandFilter{}, hands, error)) << error;
  ASSERT_EQ(hands.size(), 4u);
  EXPECT_EQ(hands[0].chooser, "autoplay");
  EXPECT_EQ(hands[1].chooser, "person");
  EXPECT_EQ(hands[2].chooser, "autoplay");
  EXPECT_EQ(hands[3].chooser, "person");
  EXPECT_EQ(hands[1].held, "00000");
  EXPECT_EQ(hands[1].bestHold, "11100");
  EXPECT_GT(*hands[1].cost, 5.8);
  std::vector<history::SessionListing> sessions;
  ASSERT_TRUE(db->Sessions(sessions, error)) << error;
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].session.program, "quillon");
  EXPECT_EQ(sessions[0].session.strategy, "rules");
  EXPECT_TRUE(sessions[0].session.ended.has_value());
  EXPECT_TRUE(reports_.empty());
}

// A file that is not a hand history: told once, left byte for byte, and play and the coach go
// on without recording.
TEST_F(WindowHistoryTest, AFileThatIsNoHistoryIsToldOnceAndLeftAlone) {
  const fs::path file = dir_ / "notes.txt";
  const std::string text = "my own notes, not a database\n";
  std::ofstream(file, std::ios::binary) << text;
  ASSERT_NO_FATAL_FAILURE(Open(file));
  for (int i = 0; i < 3; ++i) Observe(HandHoldingNothing());
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_TRUE(reports_[0].contains(QString::fromStdString(file.string())))
      << reports_[0].toStdString();
  EXPECT_EQ(window_->coach().mistakes(), 3);
  window_.reset();
  EXPECT_EQ(Bytes(file), text);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
      << "nothing beside it either";
}

}  // namespace
}  // namespace quillon
