// The statistics window on a hand history worked out by hand (StatisticsFixture.h): opened
// from the window's menu, it shows the figures of the chosen hands, the final hands beside
// their exact probabilities and both plots, exports the hands shown as CSV, and shows a
// clear message for a file it cannot read, leaving the file as it was.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/FileBytes.h"
#include "tests/support/RecordingMonitor.h"
#include "tests/unit/history/StatisticsFixture.h"
#include "ui/qt/StatsWindow.h"
#include "ui/qt/TovikDlg.h"
#include "window/MenuCommands.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Runs the event loop until `done` or a generous limit (then false).
template <typename F>
bool Await(F done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The value beside `label` in the figures table.
QString Figure(CStatsWindow& w, const QString& label) {
  auto* table = w.findChild<QTableWidget*>("summary");
  for (int r = 0; table != nullptr && r < table->rowCount(); ++r) {
    if (table->item(r, 0)->text() == label) return table->item(r, 1)->text();
  }
  return "(no " + label + ")";
}

QStringList FrequencyRow(CStatsWindow& w, const QString& category) {
  auto* table = w.findChild<QTableWidget*>("frequencies");
  for (int r = 0; table != nullptr && r < table->rowCount(); ++r) {
    if (table->item(r, 0)->text() != category) continue;
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c) cells << table->item(r, c)->text();
    return cells;
  }
  return {};
}

std::vector<QPointF> Points(CStatsWindow& w, const char* chart, int series) {
  auto* view = w.findChild<QChartView*>(chart);
  if (view == nullptr || view->chart()->series().size() <= series) return {};
  auto* line = qobject_cast<QLineSeries*>(view->chart()->series()[series]);
  const QList<QPointF> points = line->points();
  return {points.begin(), points.end()};
}

void Choose(CStatsWindow& w, qlonglong data) {
  auto* scope = w.findChild<QComboBox*>("scope");
  scope->setCurrentIndex(scope->findData(QVariant::fromValue(data)));
}

class StatsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    dir_ = fs::temp_directory_path() / ("quillon-stats-window-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "history.sqlite";
    ASSERT_TRUE(testing::WriteStatisticsFixture(file_));
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  fs::path file_;
};

TEST_F(StatsWindowTest, MenuCommandOpensTheFiguresOfTheChosenHands) {
  testing::RecordingMonitor monitor;
  WindowEnvironment environment;
  environment.tickCount = [] { return 1000u; };
  environment.cursorPos = [] { return PortPoint{}; };
  environment.settingsFile = dir_ / "settings.ini";
  CTovikDlg window(monitor, environment);
  window.SetHistoryFile(file_);
  QAction* statistics = nullptr;
  for (QAction* menu : window.findChild<QMenuBar*>()->actions()) {
    for (QAction* a : menu->menu()->actions()) {
      if (a->data().toInt() == ID_STATISTICS) statistics = a;
    }
  }
  ASSERT_NE(statistics, nullptr);
  statistics->trigger();
  auto* stats = window.findChild<CStatsWindow*>();
  ASSERT_NE(stats, nullptr);
  EXPECT_TRUE(stats->isVisible());
  ASSERT_TRUE(stats->showsFigures()) << stats->message().toStdString();

  // This session: the latest one, the second.
  EXPECT_EQ(Figure(*stats, "Hands"), "3 (3 complete, 0 incomplete)");
  EXPECT_EQ(Figure(*stats, "Return"), "150.00 %");
  EXPECT_EQ(Figure(*stats, "Expected return of the holds made"), "76.67 %");
  EXPECT_EQ(Figure(*stats, "Expected return of the best play"), "93.33 %");

  Choose(*stats, -2);  // all time
  EXPECT_EQ(Figure(*stats, "Tokens bet"), "13");
  EXPECT_EQ(Figure(*stats, "Return"), "108.33 %");
  EXPECT_EQ(Figure(*stats, "Mistakes"), "2, costing 1.50 tokens (11.54 % of the bet)");
  const std::vector<QPointF> tokens = Points(*stats, "tokensChart", 0);
  const std::vector<QPointF> net = {{1, 5}, {2, 0}, {4, 1}, {6, 1}};
  EXPECT_EQ(tokens, net);

  Choose(*stats, 1);
  EXPECT_EQ(Figure(*stats, "Hands"), "3 (2 complete, 1 incomplete)");
  EXPECT_EQ(Figure(*stats, "Return"), "100.00 %");
  EXPECT_EQ(Figure(*stats, "Mistakes"), "1, costing 1.00 tokens (10.00 % of the bet)");
  EXPECT_EQ(Figure(*stats, "Probabilities for"), "full-pay, best value, bet 5");
  EXPECT_EQ(Points(*stats, "returnChart", 0), (std::vector<QPointF>{{1, 200}, {2, 100}}));
  EXPECT_EQ(Points(*stats, "returnChart", 1), (std::vector<QPointF>{{1, 120}, {2, 80}}));

  // The exact probabilities come from the engine on a thread of their own.
  ASSERT_TRUE(Await([&] { return stats->oddsShown(); }));
  EXPECT_EQ(Figure(*stats, "Long-run return of that play"), "100.65 %");
  std::string error;
  const auto odds = history::ExactOdds("full-pay", "best", 5, error);
  ASSERT_TRUE(odds) << error;
  char probability[32];
  std::snprintf(probability, sizeof probability, "%.4f %%",
                100.0 * odds->Probability(HandCategory::kThreeOfAKind));
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.1f",
                2 * odds->Probability(HandCategory::kThreeOfAKind));
  EXPECT_EQ(FrequencyRow(*stats, "three of a kind"),
            (QStringList{"three of a kind", "1", "50.0000 %", probability, expected}));
  EXPECT_EQ(FrequencyRow(*stats, "flush").mid(0, 3), (QStringList{"flush", "0", "0.0000 %"}));

  // The hands shown, as CSV.
  const fs::path csv = dir_ / "hands.csv";
  stats->chooseExportFile = [&] { return QString::fromStdString(csv.string()); };
  QStringList failures;
  stats->reportExportError = [&](const QString& m) { failures << m; };
  stats->findChild<QPushButton*>("export")->click();
  EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
  EXPECT_EQ(test::ReadAll(csv),
            "id,session,time,complete,bet,tokens_before,tokens_after,dealt,held,final,category,"
            "payout,chooser,rules_hold,best_hold,best_value,made_value,rules_value,cost\r\n"
            "1,1,2026-12-10T09:00:10Z,1,5,100,110,Kh Kd 7c 2s 9h,11000,Kh Kd Kc 4d 5s,"
            "three of a kind,10,person,11000,11000,6.000000,6.000000,,0.000000\r\n"
            "2,1,2026-12-10T09:00:20Z,1,5,100,100,Kh Kd 7c 2s 9h,11000,Kh Kd Kc 4d 5s,"
            "nothing,0,person,11000,11000,3.000000,2.000000,,1.000000\r\n"
            "3,1,2026-12-10T09:00:30Z,0,5,100,,Kh Kd 7c 2s 9h,11000,,,,person,11000,11000,"
            "4.000000,,,\r\n");

  // A file that cannot be written: told, and the one already there kept.
  stats->chooseExportFile = [&] {
    return QString::fromStdString((dir_ / "no/such/dir.csv").string());
  };
  stats->findChild<QPushButton*>("export")->click();
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].startsWith("The hands could not be written to "))
      << failures[0].toStdString();

  // The command again raises the same window.
  window.OnCommand(ID_STATISTICS);
  EXPECT_EQ(window.findChildren<CStatsWindow*>().size(), 1);
}

TEST_F(StatsWindowTest, UnreadableFilesShowWhyAndStayAsTheyWere) {
  const fs::path notDb = dir_ / "notes.sqlite";
  std::ofstream(notDb, std::ios::binary) << "my notes\n";
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file_.string().c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=DELETE; PRAGMA user_version=5", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  const struct {
    fs::path file;
    const char* reason;
  } cases[] = {
      {dir_ / "missing.sqlite", "there is no such file"},
      {notDb, "it is not a hand history (not an SQLite database)"},
      {file_, "it was written by a newer Quillon (history schema version 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    const std::string before = test::ReadAll(c.file);
    CStatsWindow stats(c.file);
    stats.show();
    EXPECT_FALSE(stats.showsFigures());
    EXPECT_TRUE(stats.message().startsWith(QString::fromStdString(
        "The hand history " + c.file.string() + " cannot be shown: " + c.reason)))
        << stats.message().toStdString();
    EXPECT_TRUE(stats.findChild<QLabel*>("message")->isVisible());
    EXPECT_FALSE(stats.findChild<QTableWidget*>("summary")->isVisible());
    EXPECT_FALSE(stats.findChild<QPushButton*>("export")->isEnabled());
    Choose(stats, -2);
    EXPECT_FALSE(stats.showsFigures());
    EXPECT_EQ(test::ReadAll(c.file), before);
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing.sqlite"));
}

}  // namespace
}  // namespace quillon
