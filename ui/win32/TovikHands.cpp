// The assistant window's hands: each one the monitor follows goes to the hand history's
// writer thread and comes back valued for the coach, whose tally and note the face shows and
// whose note is also the face's tooltip; the statistics window reads the same history.
#include "ui/win32/TovikWindow.h"

#include <commctrl.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "core/TerminalText.h"
#include "platform/win32/Win32Desktop.h"
#include "ui/win32/NoticeWindow.h"
#include "ui/win32/Resource.h"
#include "window/WindowMessages.h"
#ifdef QUILLON_HAS_HISTORY
#include "history/HistoryLocation.h"
#include "ui/win32/StatsDlg.h"
#include "window/WindowRecording.h"
#endif

namespace quillon {

void CTovikWindow::FollowHands(std::filesystem::path historyFile) {
  followHands_ = true;
  historyFile_ = std::move(historyFile);
}

void CTovikWindow::CreateFaceTexts() {
  for (int id : {IDC_MISTAKES_TEXT, IDC_COACH_TEXT, IDC_FACE_TIP_TEXT}) {
    CreateWindowExW(0, L"Static", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 1, 1, hwnd_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  }
}

void CTovikWindow::CreateFaceTip(const MSG& move) {
  faceTipTried_ = true;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  // One tool: the dialog's own client area, the face, wherever no button is.
  faceTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                             instance_, nullptr);
  if (faceTip_ == nullptr) return;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  tool.lpszText = faceTipText_.data();
  SendMessageW(faceTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // Long notes wrap instead of running off the screen.
  SendMessageW(faceTip_, TTM_SETMAXTIPWIDTH, 0, 360);
  SendMessageW(faceTip_, TTM_ACTIVATE, faceTipText_.empty() ? FALSE : TRUE, 0);
  // The move that made it is the first the tooltip hears of; the later ones it takes itself.
  SendMessageW(faceTip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
}

void CTovikWindow::UpdateFaceTip(const std::string& tip) {
  const std::wstring text = WideFromUtf8(tip);
  if (text == faceTipText_) return;
  faceTipText_ = text;
  SetDlgItemTextW(hwnd_, IDC_FACE_TIP_TEXT, text.c_str());
  if (faceTip_ == nullptr) return;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  tool.hinst = instance_;
  tool.lpszText = faceTipText_.data();
  SendMessageW(faceTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(faceTip_, TTM_ACTIVATE, text.empty() ? FALSE : TRUE, 0);
}

#ifdef QUILLON_HAS_HISTORY
void CTovikWindow::StartRecording() {
  if (!followHands_) return;
  WindowRecording::Options options;
  options.file = historyFile_;
  options.strategy = settings_.Strategy;
  options.payTable = settings_.PayTable;
  options.playSpeedMs = settings_.PlaySpeed;
  // Opened once a game is found (OnMonitorNotify): a window that follows no game never
  // loads the database engine, nor gives it a thread.
  options.openNow = false;
  // Both on the writer's thread: the window hears of them through its message queue, and
  // takes over what is posted (or the writer keeps it when the window is gone).
  const HWND hwnd = hwnd_;
  options.report = [hwnd](const std::string& message) {
    PrintMessage(stderr, "quillon", message);
    auto text = std::make_unique<std::string>(message);
    if (PostMessageW(hwnd, kHistoryProblemMessage, 0, reinterpret_cast<LPARAM>(text.get()))) {
      text.release();
    }
  };
  options.described = [hwnd](const history::HandRow& row) {
    auto copy = std::make_unique<history::HandRow>(row);
    if (PostMessageW(hwnd, kHandValuedMessage, 0, reinterpret_cast<LPARAM>(copy.get()))) {
      copy.release();
    }
  };
  recording_ = std::make_unique<WindowRecording>(std::move(options));
  controller_.onDrawQueued = [this] { recording_->NoteAssistantDraw(); };
  monitor_.SetHandSink(recording_.get());
}

void CTovikWindow::OpenHistory() {
  if (recording_) recording_->Open();
}
#else
void CTovikWindow::StartRecording() {}
void CTovikWindow::OpenHistory() {}
#endif

void CTovikWindow::OnHandValued(const history::HandRow& row) {
  coach_.OnHand(row, settings_);
  InvalidateAll();
}

void CTovikWindow::ReportHistoryProblem(const std::string& message) {
  if (historyProblemTold_ || message.empty()) return;
  historyProblemTold_ = true;
  // Beside the window, not over its input: play goes on while it is up.
  std::string text = message;
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  text += '.';
  ShowNotice(instance_, hwnd_, kMessageTitle, text);
}

void CTovikWindow::OpenStatistics() {
#ifdef QUILLON_HAS_HISTORY
  // The file this window records into; else the one it would record into by default.
  std::filesystem::path file = historyFile_;
  if (file.empty()) file = history::ChooseHistory(std::nullopt).file;
  if (!statistics_) statistics_ = std::make_unique<StatisticsWindow>(instance_, hwnd_, file);
  statistics_->Show();
#else
  MessageBoxW(hwnd_, L"This build keeps no hand history.", WideFromUtf8(kMessageTitle).c_str(),
              MB_OK | MB_ICONINFORMATION);
#endif
}

}  // namespace quillon
