// CTovikDlg: the assistant's one window. It is the game monitor's sink, runs the autoplay
// controller on the monitor's notifications, lays out the six skinned buttons and paints the
// DISPLAY, STATS and status panels.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "control/AutoplayController.h"
#include "control/HoldAdvisor.h"
#include "control/MonitorSurface.h"
#include "history/HandRow.h"
#include "monitor/GameMonitor.h"
#include "settings/Settings.h"
#include "ticker/StatusBarTicker.h"
#include "ui/qt/DisplayPainter.h"
#include "ui/qt/TaskBarIcon.h"
#include "window/HandCoach.h"
#include "window/WindowLayout.h"
#include "window/WindowMessages.h"

class QMenuBar;

namespace quillon {

class CHoverButton;
class COptionsDlg;
class CStatsWindow;
class WindowRecording;

static_assert(IDC_TICKER_PLACEHOLDER == kTickerPlaceholderId,
              "the news ticker finds its place by this id");

// Where the window reads the time and the pointer; tests replace both.
struct WindowEnvironment {
  std::function<std::uint32_t()> tickCount;  // milliseconds, wrapping at 2^32
  std::function<PortPoint()> cursorPos;
  // The settings file; empty means the usual place (settings/SettingsLocation.h).
  std::filesystem::path settingsFile;
  // Tells the user that the options could not be saved (file and reason); empty shows a
  // message box over the window.
  std::function<void(const QString& file, const QString& reason)> reportSaveError;
  // Tells the user that the chosen pay table cannot be used (its name and the reason), in
  // the same place; empty shows a message box over the window.
  std::function<void(const QString& table, const QString& reason)> reportPayTableError;
  // The desktop's tray; empty means the real one (QSystemTrayIcon).
  std::function<std::unique_ptr<TrayShell>()> trayShell;
  // The news ticker's file: the built-in address, or one given on the command line.
  std::string tickerUrl;
  bool tickerUrlFromCommandLine = false;
  // Called on the window thread before each monitor notification is handled; the end-to-end
  // tests use it to hold the window thread up as a busy desktop would. Empty: nothing.
  std::function<void()> beforeNotification;
  // Each hand the monitor follows is recorded in the hand history `historyFile` (empty:
  // nowhere) and valued for the coach, on the history's writer thread. Off: neither.
  bool followHands = false;
  std::filesystem::path historyFile;
  // Tells the user, once, that the hand history cannot be used or written (the reason, one
  // line); empty shows a message box beside the window that does not stop play.
  std::function<void(const QString& message)> reportHistoryError;
  static WindowEnvironment Desktop();
};

class CTovikDlg : public QDialog,
                  public CGameMonitorSink,
                  public CTaskBarIcon,
                  private ControllerHost {
  Q_OBJECT

 public:
  // The monitor must outlive the window; the window starts it in its initialisation and
  // stops it when it closes.
  explicit CTovikDlg(MonitorSurface& monitor, QWidget* parent = nullptr);
  CTovikDlg(MonitorSurface& monitor, WindowEnvironment environment, QWidget* parent = nullptr);
  ~CTovikDlg() override;

  // Monitor thread: hands the notification to the window thread and returns at once.
  void OnGameState(std::int32_t state, bool changed) override;

  void UpdateLayout() override;
  void ApplyWindowSettings();

  QString GetStatusText() const;
  QString GetHandsText() const;
  QString GetTokensText() const;
  QString GetBestText() const;
  QString GetElapsedText();

  // Puts a menu bar above the painted face; the face keeps its size below it.
  void AttachMenuBar(QMenuBar* menuBar);

  Settings& settings() { return settings_; }
  AutoplayController& controller() { return controller_; }
  HoldAdvisor& advisor() { return advisor_; }
  const HandCoach& coach() const { return coach_; }
  // Waits until every hand seen so far is recorded and valued (tests); the coach hears of
  // them through the window thread's queue.
  void FlushHandHistory();
  bool collapsed() const { return collapsed_; }
  QWidget* face() const { return face_; }
  QWidget* tickerPlaceholder() const { return tickerPlaceholder_; }
  CHoverButton* button(int controlId) const;
  const QIcon& icon() const { return icon_; }

  // Everything one paint of the face shows, read afresh.
  PaintInputs CollectPaintInputs();
  void PaintFace(QPainter& painter);
  // The face widget's own paint: PaintFace, remembering what the face shows when the paint
  // covers all of it (wholeFace), so that notifications that change nothing repaint nothing.
  void PaintFaceOnScreen(QPainter& painter, bool wholeFace);

 public Q_SLOTS:
  void OnHint() { controller_.OnHint(); }
  void OnPlay() { controller_.OnPlay(); }
  void OnStart() { controller_.OnStart(); }
  void OnStop() { controller_.OnStop(); }
  void OnCollapse();
  void OnExpand();
  void OnMonitorNotify(std::int32_t state, std::int32_t changed);
  // A hand as the history valued it: the coach's note and tally.
  void OnHandValued(const history::HandRow& row);

  void done(int result) override;

 public:
  // A menu command: the options dialog here, everything else through the common handler.
  void OnCommand(int commandId);
  // Runs the options dialog over the settings; on OK saves and applies them.
  void OnProgramOptions();
  // How OnProgramOptions runs the dialog; empty runs it modally. Tests drive it instead.
  std::function<int(COptionsDlg&)> runOptionsDialog;
  // The hand history the statistics window reads (the default place until set).
  void SetHistoryFile(std::filesystem::path file) { historyFile_ = std::move(file); }
  // Opens the statistics window, or raises it; null in a build without the hand history.
  CStatsWindow* OpenStatistics();

  // CTaskBarIcon: the tray menu on a right click, restore on a left double-click.
  void OnRButtonUp() override;
  void OnLButtonDblClk() override;

 protected:
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void OnInitDialog();
  void OnDestroy();
  std::filesystem::path SettingsFile() const;
  // Says once that the pay table chosen for the best-value advice cannot be used.
  void ReportPayTableProblem();
  // Starts following hands for the history and the coach, as the environment says.
  void StartRecording();
  void ReportHistoryProblem(const std::string& message);

  // ControllerHost
  std::uint32_t TickCount() override { return environment_.tickCount(); }
  PortPoint CursorPos() override { return environment_.cursorPos(); }
  void StartTimer1() override;
  void KillTimer1() override;
  void InvalidateAll() override;

  WindowEnvironment environment_;
  Settings settings_;
  PanelArt art_;  // background 201, the seven panel pictures and the lettering
  DisplayPainter painter_;
  CHoverButton* hintButton_ = nullptr;
  CHoverButton* playButton_ = nullptr;
  CHoverButton* startButton_ = nullptr;
  CHoverButton* stopButton_ = nullptr;
  CHoverButton* expandButton_ = nullptr;
  CHoverButton* collapseButton_ = nullptr;
  bool collapsed_ = false;
  MonitorSurface& monitor_;
  HoldAdvisor advisor_;             // the best-value advice, when chosen
  AutoplayController controller_;  // random, randomBet, autoplay flags, statistics, times
  QIcon icon_;

  QWidget* face_ = nullptr;
  QWidget* tickerPlaceholder_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  int timer1_ = 0;  // Qt's id of timer 1, 0 while it is off
  std::optional<PaintInputs> lastPainted_;  // what the face shows; empty when unknown
  bool tickerStarted_ = false;
  PayTableProblemNotice tableProblemNotice_;  // tells each pay table problem once
  bool destroyed_ = false;
  std::filesystem::path historyFile_;  // the statistics window's; empty: chosen on opening
  QPointer<CStatsWindow> statsWindow_;
  HandCoach coach_;
  std::unique_ptr<WindowRecording> recording_;  // null: hands are not followed
  bool historyProblemTold_ = false;
};

}  // namespace quillon
