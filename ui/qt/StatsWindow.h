// The statistics window: the figures of the hand history (history/HistoryStatistics.h) for
// the latest session, a chosen session, the hands since a date or all of them, with the final
// hands beside their exact probabilities, a plot of the tokens and one of the return against
// the expected return, and the hands shown exported as CSV. It only shows what the history
// library computes; a file that cannot be read shows why instead of figures.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "history/HistoryStatistics.h"

class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTimer;

namespace quillon {

class CStatsWindow : public QDialog {
  Q_OBJECT

 public:
  // Opens over the history `file`; reads it at once.
  explicit CStatsWindow(std::filesystem::path file, QWidget* parent = nullptr);
  ~CStatsWindow() override;

  // Reads the file again for the scope chosen in the selector.
  void Reload();
  // Writes the hands shown as CSV to `file`; false with `error` set when it cannot. An
  // existing file is replaced only once the new one is completely written.
  bool ExportCsv(const QString& file, QString& error) const;

  // How the export button asks for the file; empty shows a file dialog. Tests answer instead.
  std::function<QString()> chooseExportFile;
  // How an export failure is told; empty shows a message box.
  std::function<void(const QString&)> reportExportError;

  // For tests and fronts: what is shown now.
  bool showsFigures() const;
  QString message() const;
  bool oddsShown() const { return oddsShown_; }
  const history::StatisticsFigures& figures() const { return figures_; }

 private:
  void FillSelector();
  void ShowFigures();
  void ShowOdds();
  void PollOdds();
  void OnExport();

  std::filesystem::path file_;
  history::StatisticsFigures figures_;
  bool loaded_ = false;
  std::shared_ptr<const StrategyReturn> odds_;
  QString oddsProblem_;
  bool oddsShown_ = false;
  struct OddsResult {
    std::shared_ptr<const StrategyReturn> odds;
    std::string error;
  };
  std::future<OddsResult> pendingOdds_;

  QComboBox* scope_ = nullptr;
  QDateEdit* since_ = nullptr;
  QPushButton* export_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QLabel* message_ = nullptr;
  QTableWidget* summary_ = nullptr;
  QTableWidget* frequencies_ = nullptr;
  QChartView* tokensView_ = nullptr;
  QChartView* returnView_ = nullptr;
  QTimer* oddsTimer_ = nullptr;
  bool filling_ = false;
};

// Shows the statistics window over `file`, opening it when `window` holds none (it is
// deleted when closed), else raising it and reading the file again.
CStatsWindow* ShowStatisticsWindow(QPointer<CStatsWindow>& window,
                                   const std::filesystem::path& file, QWidget* parent);

}  // namespace quillon
