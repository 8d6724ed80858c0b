// CTovikWindow: the assistant's one window on Windows, a dialog made from its template in
// the program's resources. It is the game monitor's sink, runs the autoplay controller on the
// monitor's notifications, places the six skinned buttons by the shared layout and paints the
// DISPLAY, STATS and status panels: the shared scene painted into a DIB and copied to the
// window with GDI.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "control/AutoplayController.h"
#include "control/HoldAdvisor.h"
#include "control/MonitorSurface.h"
#include "history/HandRow.h"
#include "monitor/GameMonitor.h"
#include "settings/Settings.h"
#include "ui/win32/TickerBand.h"
#include "window/FaceInputs.h"
#include "window/HandCoach.h"
#include "window/SceneLettering.h"
#include "window/ScenePainter.h"
#include "window/WindowLayout.h"
#include "window/WindowMessages.h"

namespace quillon {

class StatisticsWindow;
class WindowRecording;

class CTovikWindow final : public CGameMonitorSink, private ControllerHost {
 public:
  // The monitor must outlive the window; the window starts it when it opens and stops it
  // when it closes.
  CTovikWindow(HINSTANCE instance, MonitorSurface& monitor, std::filesystem::path settingsFile);
  ~CTovikWindow() override;
  CTovikWindow(const CTovikWindow&) = delete;
  CTovikWindow& operator=(const CTovikWindow&) = delete;

  // The news ticker's file; `fromCommandLine` marks an address the user gave, which may be
  // plain http. Before Create; without it the ticker does not start.
  void SetTickerAddress(std::string address, bool fromCommandLine);

  // Follows each hand the monitor sees for the coach and records it in the hand history
  // `historyFile` (empty: nowhere), on the history's writer thread. Before Create; without it
  // no hand is followed. The statistics read `historyFile`, else the default place.
  void FollowHands(std::filesystem::path historyFile);

  // Makes the window from its template and shows it; false when it cannot be made.
  bool Create();
  HWND hwnd() const { return hwnd_; }
  // The message a later start of the program posts to bring this window back.
  static UINT ShowWindowMessage();
  // Runs the thread's message loop until the window is closed.
  int RunMessageLoop();

  // Monitor thread: hands the notification to the window thread and returns at once.
  void OnGameState(std::int32_t state, bool changed) override;

 private:
  // Messages the hand history's writer thread posts to the window.
  static constexpr UINT kHandValuedMessage = WM_APP + 5;      // lParam: a HandRow to take over
  static constexpr UINT kHistoryProblemMessage = WM_APP + 6;  // lParam: a std::string to take over

  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void OnInitDialog();
  void OnDestroy();
  void OnPaint();
  void OnCommand(int id);
  void DrawButton(const DRAWITEMSTRUCT& item);
  void OnProgramOptions();
  void ApplyWindowSettings();
  void ReportPayTableProblem();
  void RestoreWindow();
  // Hides the window behind an icon in the notification area; false where there is none.
  bool MinimizeToTray();
  void RemoveTrayIcon();
  void OnTrayMenu();
  // Adds the ticker's tags and, unless Ctrl is held, starts its download.
  void StartNewsTicker();
  // The ticker download's end: the strip over its place, or the failure's text.
  void OnTickerDone(std::vector<TickerRecord>* records);
  PaintInputs CollectPaintInputs();
  // The hidden copies of the status, hands and tokens texts.
  void UpdateTextCopies(const PaintInputs& in);
  // The hidden copies of the coach's texts and of the face's tooltip.
  void CreateFaceTexts();
  // The face's tooltip control, made when the pointer first moves over the face: the
  // common controls are loaded then, not at start. `move` is relayed to it.
  void CreateFaceTip(const MSG& move);
  // The face's tooltip (UTF-8; empty: none) and its hidden copy.
  void UpdateFaceTip(const std::string& tip);
  void StartRecording();
  // Opens the hand history being recorded into, unless it is open already or there is none.
  void OpenHistory();
  // A hand as the history valued it: the coach's note and tally.
  void OnHandValued(const history::HandRow& row);
  // Says once, beside the window, that the hand history cannot be used or written.
  void ReportHistoryProblem(const std::string& message);
  void OpenStatistics();

  // ControllerHost
  std::uint32_t TickCount() override { return GetTickCount(); }
  PortPoint CursorPos() override;
  void StartTimer1() override;
  void KillTimer1() override;
  void UpdateLayout() override;
  void InvalidateAll() override;

  HINSTANCE instance_;
  HWND hwnd_ = nullptr;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  std::filesystem::path settingsFile_;
  Settings settings_;
  MonitorSurface& monitor_;
  HoldAdvisor advisor_;
  AutoplayController controller_;
  PanelBitmaps bitmaps_;
  SceneLettering lettering_;
  int faceWidth_ = kDefaultFaceWidth, faceHeight_ = kDefaultFaceHeight;
  bool collapsed_ = false;
  bool timer1_ = false;
  bool destroyed_ = false;
  bool trayIcon_ = false;
  HWND hoverButton_ = nullptr;  // the button the pointer is over, if any
  std::optional<PaintInputs> lastPainted_;
  PayTableProblemNotice tableProblemNotice_;
  std::string tickerAddress_;
  bool tickerFromCommandLine_ = false;
  TickerDownload tickerDownload_;
  std::unique_ptr<TickerBand> tickerBand_;
  bool followHands_ = false;
  std::filesystem::path historyFile_;
  HandCoach coach_;
  bool historyProblemTold_ = false;
  HWND faceTip_ = nullptr;  // the tooltip control over the face
  bool faceTipTried_ = false;
  std::optional<POINT> firstPointerAt_;  // where the pointer was at the first move heard of
  std::wstring faceTipText_;
#ifdef QUILLON_HAS_HISTORY
  std::unique_ptr<WindowRecording> recording_;  // null: hands are not followed
  std::unique_ptr<StatisticsWindow> statistics_;
#endif
};

}  // namespace quillon
