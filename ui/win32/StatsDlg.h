// The statistics window of quillon.exe: the figures of the hand history for the latest
// session, a chosen session, the hands since a date or all of them, with the final hands
// beside their exact probabilities, as two list views (no plots on Windows), and the hands
// shown exported as CSV. Every figure and text comes from history/HistoryStatistics, as in
// the Qt front's statistics window; a file that cannot be read shows why instead.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "history/HistoryStatistics.h"

namespace quillon {

class StatisticsWindow {
 public:
  StatisticsWindow(HINSTANCE instance, HWND owner, std::filesystem::path file);
  ~StatisticsWindow();
  StatisticsWindow(const StatisticsWindow&) = delete;
  StatisticsWindow& operator=(const StatisticsWindow&) = delete;

  // Opens the window, or reads the file again and raises it when it is open.
  void Show();
  HWND hwnd() const { return hwnd_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool Create();
  void Reload();
  void FillSelector();
  void ShowFigures();
  void PollOdds();
  void ShowTables();
  void OnExport();
  void Layout();
  std::int64_t Choice() const;
  std::string SinceDate() const;

  HINSTANCE instance_;
  HWND owner_;
  HWND hwnd_ = nullptr;
  std::filesystem::path file_;
  history::StatisticsFigures figures_;
  bool loaded_ = false;
  std::shared_ptr<const StrategyReturn> odds_;
  std::string oddsProblem_;
  bool oddsDone_ = false;
  struct OddsResult {
    std::shared_ptr<const StrategyReturn> odds;
    std::string error;
  };
  std::future<OddsResult> pendingOdds_;
  bool filling_ = false;
  SIZE summarySize_{}, frequenciesSize_{};  // what the two tables need to show all they hold
};

}  // namespace quillon
