#include "ui/win32/TovikWindow.h"

#include <commctrl.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/TerminalText.h"
#include "platform/win32/Win32Desktop.h"
#include "settings/Config.h"
#include "settings/SettingsLocation.h"
#include "ui/win32/AboutDlg.h"
#include "ui/win32/LateLibraries.h"
#include "ui/win32/OptionsDlg.h"
#include "ui/win32/Resource.h"
#ifdef QUILLON_HAS_HISTORY
#include "ui/win32/StatsDlg.h"
#endif
#include "window/DisplayScene.h"
#include "window/FirstPaintNote.h"
#include "res/Strings.h"
#include "window/MenuCommands.h"
#ifdef QUILLON_HAS_HISTORY
#include "window/WindowRecording.h"
#endif

namespace quillon {

static_assert(IDC_HINT_ID == IDC_HINT && IDC_START_ID == IDC_START && IDC_PLAY_ID == IDC_PLAY &&
              IDC_COLLAPSE_ID == IDC_COLLAPSE && IDC_EXPAND_ID == IDC_EXPAND &&
              IDC_STOP_ID == IDC_STOP);

namespace {

// Messages the window posts to itself from other threads.
constexpr UINT kMonitorNotifyMessage = WM_APP + 1;  // wParam: state, lParam: changed
constexpr UINT kAdvisorReadyMessage = WM_APP + 2;
constexpr UINT kTrayMessage = WM_APP + 3;  // the tray icon's mouse notifications
constexpr UINT kTickerMessage = WM_APP + 4;  // lParam: the records, or 0 after a failure
constexpr UINT kStartTickerMessage = WM_APP + 7;  // +5 and +6 are the hand messages in TovikWindow.h
constexpr UINT kTrayIconId = 1;
constexpr UINT_PTR kTimer1 = 1;
constexpr UINT_PTR kTickerDownloadTimer = 2;
// A subclassed button's window and its own window procedure.
constexpr wchar_t kButtonOwnerProp[] = L"QuillonButtonOwner";
constexpr wchar_t kButtonProcProp[] = L"QuillonButtonProc";

void Place(HWND button, const ButtonPlan& plan) {
  if (button == nullptr) return;
  if (plan.x && plan.y) {
    SetWindowPos(button, nullptr, *plan.x, *plan.y, kButtonWidth, kButtonHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (plan.enabled) EnableWindow(button, *plan.enabled ? TRUE : FALSE);
  if (plan.visible) ShowWindow(button, *plan.visible ? SW_SHOWNA : SW_HIDE);
}

// A button's picture: its caption and one of U (up), D (down), F (pointer over it) and
// X (disabled), a bitmap resource of the program.
HBITMAP ButtonPicture(HINSTANCE instance, const std::string& caption, char which) {
  const std::wstring name = WideFromUtf8(caption + which);
  return static_cast<HBITMAP>(
      LoadImageW(instance, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

}  // namespace

CTovikWindow::CTovikWindow(HINSTANCE instance, MonitorSurface& monitor,
                           std::filesystem::path settingsFile)
    : instance_(instance),
      settingsFile_(std::move(settingsFile)),
      monitor_(monitor),
      controller_(monitor_, settings_, *this) {}

CTovikWindow::~CTovikWindow() {
  OnDestroy();
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  if (icon_ != nullptr) DestroyIcon(icon_);
  if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

UINT CTovikWindow::ShowWindowMessage() {
  static const UINT message = RegisterWindowMessageW(L"Quillon.ShowWindow");
  return message;
}

bool CTovikWindow::Create() {
  // The template names its own class: a dialog class, so that the window is found by it.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefDlgProcW;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  wc.lpszClassName = L"" QUILLON_WINDOW_CLASS;
  icon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                        GetSystemMetrics(SM_CXICON),
                                        GetSystemMetrics(SM_CYICON), 0));
  smallIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDR_MAINFRAME),
                                             IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  wc.hIcon = icon_;
  wc.hIconSm = smallIcon_;
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  hwnd_ = CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_TOVIK_DIALOG), nullptr, DialogProc,
                             reinterpret_cast<LPARAM>(this));
  if (hwnd_ == nullptr) return false;
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
  return true;
}

int CTovikWindow::RunMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (hwnd_ != nullptr && IsDialogMessageW(hwnd_, &msg)) continue;
#ifdef QUILLON_HAS_HISTORY
    // The statistics window's keys too: Tab between its controls, Escape closes it.
    if (statistics_ && statistics_->hwnd() != nullptr && IsDialogMessageW(statistics_->hwnd(), &msg)) {
      continue;
    }
#endif
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

INT_PTR CALLBACK CTovikWindow::DialogProc(HWND hwnd, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  auto* self = reinterpret_cast<CTovikWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<CTovikWindow*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    self->hwnd_ = hwnd;
    self->OnInitDialog();
    return TRUE;
  }
  if (self == nullptr) return FALSE;
  return self->OnMessage(message, wParam, lParam);
}

INT_PTR CTovikWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == ShowWindowMessage() && message != 0) {
    RestoreWindow();
    return TRUE;
  }
  switch (message) {
    case WM_MOUSEMOVE:
      // The window coming up under a resting pointer hears of it too; the tooltip is made
      // once the pointer really moves over the face.
      if (!faceTipTried_) {
        MSG move{hwnd_, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
        const DWORD at = GetMessagePos();
        move.pt = {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
        if (!firstPointerAt_) {
          firstPointerAt_ = move.pt;
        } else if (move.pt.x != firstPointerAt_->x || move.pt.y != firstPointerAt_->y) {
          CreateFaceTip(move);
        }
      }
      return FALSE;
    case kMonitorNotifyMessage:
      if (static_cast<std::int32_t>(wParam) > NoGame) OpenHistory();
      controller_.OnMonitorNotify(static_cast<std::int32_t>(wParam),
                                  static_cast<std::int32_t>(lParam));
      return TRUE;
    case kTickerMessage:
      OnTickerDone(reinterpret_cast<std::vector<TickerRecord>*>(lParam));
      return TRUE;
    case kStartTickerMessage:
      StartNewsTicker();
      return TRUE;
    case kHandValuedMessage: {
      const std::unique_ptr<history::HandRow> row(reinterpret_cast<history::HandRow*>(lParam));
      if (row) OnHandValued(*row);
      return TRUE;
    }
    case kHistoryProblemMessage: {
      const std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
      if (text) ReportHistoryProblem(*text);
      return TRUE;
    }
    case kAdvisorReadyMessage:
      InvalidateAll();
      ReportPayTableProblem();
      return TRUE;
    case WM_ERASEBKGND:
      // The paint covers the whole face; erasing first would only flicker.
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_PAINT:
      OnPaint();
      return TRUE;
    case WM_DRAWITEM:
      DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED && settings_.MinimizeToTray != 0) MinimizeToTray();
      return FALSE;
    case kTrayMessage:
      if (lParam == WM_RBUTTONUP) OnTrayMenu();
      if (lParam == WM_LBUTTONDBLCLK) RestoreWindow();
      return TRUE;
    case WM_TIMER:
      if (wParam == kTimer1) controller_.OnTimer(kTimerElapsed);
      if (wParam == kTickerDownloadTimer) tickerDownload_.OnTimer();
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED || lParam == 0) OnCommand(LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd_);
      return TRUE;
    case WM_DESTROY:
      OnDestroy();
      PostQuitMessage(0);
      return TRUE;
    case WM_NCDESTROY:
      hwnd_ = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void CTovikWindow::OnInitDialog() {
  if (icon_ != nullptr) SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  if (smallIcon_ != nullptr) {
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  }

  // Background, panel pictures and lettering; anything missing is simply not drawn.
  bitmaps_.Load();
  lettering_.LoadCompiledIn();
  if (const DibImage* background = bitmaps_.Find(kBackgroundBitmap)) {
    faceWidth_ = background->width();
    faceHeight_ = background->height();
  }

  // The buttons: each follows the pointer for its picture under it. Subclassed through the
  // window procedure itself, so that the common controls library is not needed at start.
  for (const WindowButton& b : kWindowButtons) {
    HWND button = GetDlgItem(hwnd_, b.id);
    if (button == nullptr) continue;
    SetPropW(button, kButtonOwnerProp, this);
    SetPropW(button, kButtonProcProp,
             reinterpret_cast<HANDLE>(SetWindowLongPtrW(
                 button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonProc))));
  }

  if (std::string problem; !LoadSettings(settings_, settingsFile_, &problem)) {
    // The defaults hold for this run, and OK in Options will not overwrite that file.
    PrintMessage(stderr, "quillon",
                 settingsFile_.string() + ": " + problem + "; using the default options");
  }
  // The best-value tables are built off this thread; the face is repainted when they are
  // ready, and the rules advise until then.
  advisor_.SetOnReady([hwnd = hwnd_] { PostMessageW(hwnd, kAdvisorReadyMessage, 0, 0); });
  controller_.advisor = &advisor_;
  ApplyWindowSettings();
  CreateFaceTexts();
  StartRecording();
  UpdateLayout();

  // Centre on the work area.
  RECT window{}, area{};
  GetWindowRect(hwnd_, &window);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int w = window.right - window.left, h = window.bottom - window.top;
  SetWindowPos(hwnd_, nullptr, area.left + (area.right - area.left - w) / 2,
               area.top + (area.bottom - area.top - h) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  // Fire and forget: a missing or unplayable file is not reported.
  if (settings_.PlaySoundOnStart != 0) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const auto found = FindSoundFile(settings_.SoundFile, std::filesystem::current_path(),
                                     std::filesystem::path(program).parent_path(),
                                     UserFoldersFromEnvironment());
    if (found) {
      PlaySoundFileAsync(found->wstring().c_str());
    }
  }

  monitor_.Start(this);
}

void CTovikWindow::SetTickerAddress(std::string address, bool fromCommandLine) {
  tickerAddress_ = std::move(address);
  tickerFromCommandLine_ = fromCommandLine;
}

void CTovikWindow::StartNewsTicker() {
  std::vector<std::string>& tags = TickerTags();
  for (const char* tag : {"ALL", "DOVIZIZIVEZI", "CARD", "LUMO"}) tags.emplace_back(tag);
  // The ticker runs at most once per program run, and not at all with Ctrl held at start.
  static bool started = false;
  if (started || tickerAddress_.empty() || (GetKeyState(VK_CONTROL) & 0x8000) != 0) return;
  started = true;
  StatusBarTicker& ticker = TheTicker();
  ticker.Configure(tickerAddress_);
  ticker.allowPlainHttp = tickerFromCommandLine_;
  tickerDownload_.Start(ticker, hwnd_, kTickerDownloadTimer, kTickerMessage);
}

void CTovikWindow::OnTickerDone(std::vector<TickerRecord>* records) {
  const std::unique_ptr<std::vector<TickerRecord>> owned(records);
  if (!owned) {
    SetDlgItemTextW(hwnd_, IDC_TICKER_ERROR, WideFromUtf8(TheTicker().lastError).c_str());
    return;
  }
  // The strip takes the place the Qt front's placeholder has, at the status strip's right end.
  const TickerPlace place = TickerPlaceIn(faceWidth_, faceHeight_);
  const RECT rect{place.x, place.y, place.x + place.width, place.y + place.height};
  tickerBand_ = std::make_unique<TickerBand>(hwnd_, rect, TheTicker(), std::move(*owned),
                                             GetDlgItem(hwnd_, IDC_TICKER_TEXT));
}

void CTovikWindow::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  advisor_.SetOnReady(nullptr);
  KillTimer1();
  RemoveTrayIcon();
  monitor_.Stop();
  monitor_.SetHandSink(nullptr);
  controller_.onDrawQueued = nullptr;
#ifdef QUILLON_HAS_HISTORY
  recording_.reset();  // writes what is queued and ends the session
  statistics_.reset();
#endif
  tickerBand_.reset();
}

void CTovikWindow::OnGameState(std::int32_t state, bool changed) {
  if (hwnd_ != nullptr) {
    PostMessageW(hwnd_, kMonitorNotifyMessage, static_cast<WPARAM>(static_cast<std::uint32_t>(state)),
                 changed ? 1 : 0);
  }
}

PortPoint CTovikWindow::CursorPos() {
  POINT p{};
  if (!GetCursorPos(&p)) return PortPoint{0, 0};
  return PortPoint{p.x, p.y};
}

void CTovikWindow::StartTimer1() {
  if (timer1_ || hwnd_ == nullptr) return;
  timer1_ = SetTimer(hwnd_, kTimer1, kTimerPeriodMs, nullptr) != 0;
}

void CTovikWindow::KillTimer1() {
  if (timer1_ && hwnd_ != nullptr) KillTimer(hwnd_, kTimer1);
  timer1_ = false;
}

void CTovikWindow::UpdateLayout() {
  if (hwnd_ == nullptr) return;
  const WindowLayout layout = ComputeLayout(faceWidth_, faceHeight_, collapsed_,
                                            controller_.autoplayRunning, settings_.AlwaysHint,
                                            monitor_.state());
  // The window keeps its top-left corner; the client area is the face, below the menu.
  RECT frame{0, 0, layout.clientWidth, layout.clientHeight};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
  AdjustWindowRectEx(&frame, style, GetMenu(hwnd_) != nullptr, exStyle);
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A menu bar that wraps onto a second line takes height from the face: add it back.
  RECT client{};
  GetClientRect(hwnd_, &client);
  if (client.bottom != layout.clientHeight) {
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left,
                 frame.bottom - frame.top + layout.clientHeight - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  Place(GetDlgItem(hwnd_, IDC_HINT), layout.hint);
  Place(GetDlgItem(hwnd_, IDC_PLAY), layout.play);
  Place(GetDlgItem(hwnd_, IDC_START), layout.start);
  Place(GetDlgItem(hwnd_, IDC_STOP), layout.stop);
  Place(GetDlgItem(hwnd_, IDC_COLLAPSE), layout.collapse);
  Place(GetDlgItem(hwnd_, IDC_EXPAND), layout.expand);
#ifdef QUILLON_HAS_HISTORY
  if (recording_) recording_->SetAutoplayRunning(controller_.autoplayRunning);
#endif
  InvalidateAll();
}

PaintInputs CTovikWindow::CollectPaintInputs() {
  FaceReading face = ReadFace(monitor_, settings_, controller_, advisor_, collapsed_,
                              followHands_ ? &coach_ : nullptr);
  UpdateTextCopies(face.inputs);
  UpdateFaceTip(face.toolTip);
  return std::move(face.inputs);
}

void CTovikWindow::UpdateTextCopies(const PaintInputs& in) {
  const auto copy = [this](int id, const std::string& text) {
    HWND control = GetDlgItem(hwnd_, id);
    if (control == nullptr) return;
    const std::wstring wide = WideFromUtf8(text);
    wchar_t current[256] = {};
    GetWindowTextW(control, current, 256);
    if (wide != current) SetWindowTextW(control, wide.c_str());
  };
  copy(IDC_STATUS_TEXT, in.status);
  copy(IDC_HANDS_TEXT, in.hands);
  copy(IDC_TOKENS_TEXT, in.tokens);
  copy(IDC_BEST_TEXT, in.best);
  copy(IDC_ELAPSED_TEXT, in.elapsed);
  copy(IDC_MISTAKES_TEXT, in.mistakes);
  std::string coachLines;
  for (const std::string& line : in.coachLines) coachLines += (coachLines.empty() ? "" : "\n") + line;
  copy(IDC_COACH_TEXT, coachLines);
}

void CTovikWindow::InvalidateAll() {
  if (hwnd_ == nullptr) return;
  // Most of the monitor's notifications leave the face exactly as it is on screen.
  if (lastPainted_ && PaintsAlike(CollectPaintInputs(), *lastPainted_)) return;
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void CTovikWindow::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int width = client.right, height = client.bottom;
  if (width > 0 && height > 0) {
    PaintInputs in = CollectPaintInputs();
    const DisplayScene scene = BuildDisplayScene(in, bitmaps_.Sizes(), width, height);
    ScenePixels pixels(width, height, PixelOf(kMissingBackgroundColour));
    PaintScene(scene, bitmaps_, pixels);
    lettering_.DrawAll(scene, pixels);
    // 0xffRRGGBB in memory is a 32-bit DIB's blue, green, red and unused byte.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                      static_cast<UINT>(height), pixels.pixels.data(), &info, DIB_RGB_COLORS);
    lastPainted_ = std::move(in);
    static bool painted = false;
    if (!painted) {
      NoteFirstPaint();
      // The news ticker starts once the window has shown itself, as on Linux, so that its
      // download never holds up the first paint.
      PostMessageW(hwnd_, kStartTickerMessage, 0, 0);
    }
    painted = true;
  }
  EndPaint(hwnd_, &ps);
}

LRESULT CALLBACK CTovikWindow::ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<CTovikWindow*>(GetPropW(hwnd, kButtonOwnerProp));
  const auto original = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kButtonProcProp));
  if (original == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_MOUSEMOVE:
      if (self->hoverButton_ != hwnd) {
        HWND previous = self->hoverButton_;
        self->hoverButton_ = hwnd;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
        if (previous != nullptr) InvalidateRect(previous, nullptr, FALSE);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      break;
    case WM_MOUSELEAVE:
      if (self->hoverButton_ == hwnd) {
        self->hoverButton_ = nullptr;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // the picture covers the button
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
      RemovePropW(hwnd, kButtonOwnerProp);
      RemovePropW(hwnd, kButtonProcProp);
      break;
    default:
      break;
  }
  return CallWindowProcW(original, hwnd, message, wParam, lParam);
}

void CTovikWindow::DrawButton(const DRAWITEMSTRUCT& item) {
  const char* caption = nullptr;
  for (const WindowButton& b : kWindowButtons) {
    if (b.id == static_cast<int>(item.CtlID)) caption = b.caption;
  }
  if (caption == nullptr) return;
  // The same choice as the Qt front: pressed, else disabled, else under the pointer or not.
  char which = item.hwndItem == hoverButton_ ? 'F' : 'U';
  if ((item.itemState & ODS_DISABLED) != 0) which = 'X';
  if ((item.itemState & ODS_SELECTED) != 0) which = 'D';
  HBITMAP picture = ButtonPicture(instance_, caption, which);
  if (picture == nullptr && which != 'U') picture = ButtonPicture(instance_, caption, 'U');
  if (picture == nullptr) return;  // an empty slot leaves the button undrawn
  HDC memory = CreateCompatibleDC(item.hDC);
  HGDIOBJ old = SelectObject(memory, picture);
  const RECT& r = item.rcItem;
  BitBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(picture);
}

void CTovikWindow::OnCommand(int id) {
  switch (id) {
    case IDC_HINT:
      controller_.OnHint();
      return;
    case IDC_PLAY:
      controller_.OnPlay();
      return;
    case IDC_START:
      controller_.OnStart();
      return;
    case IDC_STOP:
      controller_.OnStop();
      return;
    case IDC_COLLAPSE:
      collapsed_ = true;
      UpdateLayout();
      return;
    case IDC_EXPAND:
      collapsed_ = false;
      UpdateLayout();
      return;
    case IDCANCEL:
      // Escape closes the window, as it closes the Qt front's dialog.
      DestroyWindow(hwnd_);
      return;
    case ID_PROGRAM_OPTIONS:
      OnProgramOptions();
      return;
    case ID_STATISTICS:
      OpenStatistics();
      return;
    default:
      break;
  }
  const CommonCommand command = CommonCommandFor(id);
  switch (command.kind) {
    case CommonCommand::Kind::kOpenAddress:
      OpenWebAddress(hwnd_, command.address);
      break;
    case CommonCommand::Kind::kAboutBox:
      RunAboutBox(instance_, hwnd_);
      break;
    case CommonCommand::Kind::kNone:
      break;
  }
}

bool CTovikWindow::MinimizeToTray() {
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = hwnd_;
  icon.uID = kTrayIconId;
  icon.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
  icon.uCallbackMessage = kTrayMessage;
  icon.hIcon = smallIcon_ != nullptr ? smallIcon_ : icon_;
  const std::wstring tip = WideFromUtf8(std::string(LoadString(IDS_PRODUCT_NAME)));
  wcsncpy_s(icon.szTip, tip.c_str(), _TRUNCATE);
  // Where the desktop has no tray the window simply stays minimised.
  if (!trayIcon_ && !NotifyIcon(NIM_ADD, icon)) return false;
  trayIcon_ = true;
  ShowWindow(hwnd_, SW_HIDE);
  return true;
}

void CTovikWindow::RemoveTrayIcon() {
  if (!trayIcon_) return;
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = hwnd_;
  icon.uID = kTrayIconId;
  NotifyIcon(NIM_DELETE, icon);
  trayIcon_ = false;
}

void CTovikWindow::OnTrayMenu() {
  HMENU menus = LoadMenuW(instance_, MAKEINTRESOURCEW(IDR_TRAY_MENU));
  if (menus == nullptr) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  // The menu goes away when the user clicks elsewhere only while its owner is in front.
  SetForegroundWindow(hwnd_);
  const int chosen = TrackPopupMenu(GetSubMenu(menus, 0),
                                    TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_RIGHTALIGN |
                                        TPM_BOTTOMALIGN,
                                    cursor.x, cursor.y, 0, hwnd_, nullptr);
  PostMessageW(hwnd_, WM_NULL, 0, 0);
  DestroyMenu(menus);
  switch (chosen) {
    case ID_TRAY_RESTORE: RestoreWindow(); break;
    case ID_TRAY_OPTIONS: OnProgramOptions(); break;  // the window stays in the tray
    case ID_STATISTICS: OnCommand(ID_STATISTICS); break;
    case ID_TRAY_EXIT: DestroyWindow(hwnd_); break;
    default: break;
  }
}

void CTovikWindow::OnProgramOptions() {
  if (!RunOptionsDialog(instance_, hwnd_, settings_)) return;
  // The new values hold for this run either way; a failed save is told once, after OK.
  std::string reason;
  const bool saved = SaveSettings(settings_, settingsFile_, &reason);
  ApplyWindowSettings();
  if (saved) return;
  MessageBoxW(hwnd_, WideFromUtf8(SaveErrorMessage(settingsFile_.string(), reason)).c_str(),
              WideFromUtf8(kMessageTitle).c_str(), MB_OK | MB_ICONWARNING);
}

void CTovikWindow::ApplyWindowSettings() {
  monitor_.SetCommandDelayMs(settings_.PlaySpeed);
  advisor_.Configure(settings_);
  SetWindowPos(hwnd_, settings_.AlwaysOnTop != 0 ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CTovikWindow::ReportPayTableProblem() {
  const std::optional<std::string> problem = tableProblemNotice_.Next(advisor_.tableProblem());
  if (!problem) return;
  MessageBoxW(hwnd_, WideFromUtf8(PayTableErrorMessage(settings_.PayTable, *problem)).c_str(),
              WideFromUtf8(kMessageTitle).c_str(), MB_OK | MB_ICONWARNING);
}

void CTovikWindow::RestoreWindow() {
  if (hwnd_ == nullptr) return;
  ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd_);
  RemoveTrayIcon();
}

}  // namespace quillon
