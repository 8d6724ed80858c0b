#include "ui/win32/StatsDlg.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/win32/Win32Desktop.h"
#include "ui/win32/LateLibraries.h"
#include "ui/win32/NoticeWindow.h"
#include "ui/win32/Resource.h"
#include "window/WindowMessages.h"

namespace quillon {
namespace {

constexpr UINT_PTR kOddsTimer = 1;
constexpr UINT kOddsPollMs = 50;
constexpr int kMargin = 8;
constexpr int kRowHeight = 24;  // the top row of controls
constexpr int kMinimumWidth = 640;
constexpr int kLabelId = 1;  // "Hands of:"

// The size a list view needs to show all its rows and columns without scrolling.
SIZE ListSize(HWND list) {
  int width = 0;
  HWND header = ListView_GetHeader(list);
  const int columns = header != nullptr ? Header_GetItemCount(header) : 0;
  for (int c = 0; c < columns; ++c) width += ListView_GetColumnWidth(list, c);
  int height = 0;
  if (header != nullptr && (GetWindowLongPtrW(list, GWL_STYLE) & LVS_NOCOLUMNHEADER) == 0) {
    RECT bounds{0, 0, std::max(width, 100), 1000};
    WINDOWPOS place{};
    HDLAYOUT layout{&bounds, &place};
    if (Header_Layout(header, &layout)) height += place.cy;
  }
  const int rows = ListView_GetItemCount(list);
  RECT item{};
  if (rows > 0 && ListView_GetItemRect(list, 0, &item, LVIR_BOUNDS)) {
    height += rows * (item.bottom - item.top);
  }
  // The list's own estimate, where it asks for more (it counts the spacing between rows).
  const DWORD view = static_cast<DWORD>(
      SendMessageW(list, LVM_APPROXIMATEVIEWRECT, static_cast<WPARAM>(rows), MAKELPARAM(-1, -1)));
  height = std::max<int>(height, HIWORD(view));
  // Room to spare: a list a pixel short shows a scroll bar, which then takes a row.
  const int frame = 2 * GetSystemMetrics(SM_CXEDGE) + 6;
  return SIZE{width + frame, height + frame};
}

// Fills a report-style list view with the table, each column as wide as its widest cell;
// returns the size that shows every row and column without scrolling.
SIZE FillList(HWND list, const history::TextTable& table) {
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  while (ListView_DeleteColumn(list, 0)) {
  }
  for (std::size_t c = 0; c < table.header.size(); ++c) {
    std::wstring text = WideFromUtf8(table.header[c]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = c > 0 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.pszText = text.data();
    column.iSubItem = static_cast<int>(c);
    SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    for (std::size_t c = 0; c < table.rows[r].size() && c < table.header.size(); ++c) {
      std::wstring text = WideFromUtf8(table.rows[r][c]);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(r);
      item.iSubItem = static_cast<int>(c);
      item.pszText = text.data();
      SendMessageW(list, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, c == 0 ? 0 : r,
                   reinterpret_cast<LPARAM>(&item));
    }
  }
  // Each column as wide as its widest cell or its title, whichever is wider, measured in the
  // list's own font.
  const bool titled = (GetWindowLongPtrW(list, GWL_STYLE) & LVS_NOCOLUMNHEADER) == 0;
  const auto measure = [list](const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    return static_cast<int>(
        SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(wide.c_str())));
  };
  int total = 0;
  for (std::size_t c = 0; c < table.header.size(); ++c) {
    int width = titled ? measure(table.header[c]) : 0;
    for (const auto& row : table.rows) {
      if (c < row.size()) width = std::max(width, measure(row[c]));
    }
    ListView_SetColumnWidth(list, static_cast<int>(c), width + 24);
    total += width + 24;
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  SIZE size = ListSize(list);
  size.cx = std::max<LONG>(size.cx, total + 2 * GetSystemMetrics(SM_CXEDGE) + 6);
  return size;
}

void AppendTable(std::string& text, const history::TextTable& table, bool header) {
  const auto line = [&text](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) text += (i > 0 ? "\t" : "") + cells[i];
    text += "\r\n";
  };
  if (header) line(table.header);
  for (const auto& row : table.rows) line(row);
}

// Writes `bytes` to `file` whole or not at all: into a file beside it first, which then takes
// the name. False with `error` set.
bool WriteWhole(const std::filesystem::path& file, const std::string& bytes, std::string& error) {
  std::filesystem::path part = file;
  part += L".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot create " + part.string();
      return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      DeleteFileW(part.c_str());
      error = "cannot write " + part.string();
      return false;
    }
  }
  if (!MoveFileExW(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = GetLastError();
    DeleteFileW(part.c_str());
    error = "cannot replace it (Windows error " + std::to_string(code) + ")";
    return false;
  }
  return true;
}

}  // namespace

StatisticsWindow::StatisticsWindow(HINSTANCE instance, HWND owner, std::filesystem::path file)
    : instance_(instance), owner_(owner), file_(std::move(file)) {}

StatisticsWindow::~StatisticsWindow() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  // The engine's work cannot be cut short: wait for it rather than leave it behind.
  if (pendingOdds_.valid()) pendingOdds_.wait();
}

void StatisticsWindow::Show() {
  if (hwnd_ == nullptr) {
    if (!Create()) return;
  } else {
    Reload();
  }
  ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd_);
}

bool StatisticsWindow::Create() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(IDR_MAINFRAME));
  wc.lpszClassName = L"" QUILLON_STATISTICS_CLASS;
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // Owned by the assistant's window, so that it stays above it, yet a window of its own.
  hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"Quillon statistics",
                          WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                              WS_CLIPCHILDREN,
                          CW_USEDEFAULT, CW_USEDEFAULT, kMinimumWidth, 480, owner_, nullptr,
                          instance_, this);
  if (hwnd_ == nullptr) return false;

  const auto make = [this](const wchar_t* type, const wchar_t* text, DWORD style, int id,
                           DWORD exStyle = 0) {
    HWND control = CreateWindowExW(exStyle, type, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10,
                                   hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   instance_, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(MessageFont()), FALSE);
    return control;
  };
  make(L"Static", L"Hands of:", SS_LEFT | SS_CENTERIMAGE, kLabelId);
  make(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, IDC_STATS_SCOPE);
  make(DATETIMEPICK_CLASSW, L"", DTS_SHORTDATEFORMAT | WS_TABSTOP, IDC_STATS_SINCE);
  SendDlgItemMessageW(hwnd_, IDC_STATS_SINCE, DTM_SETFORMATW, 0,
                      reinterpret_cast<LPARAM>(L"yyyy'-'MM'-'dd"));
  make(L"Button", L"&Reload", BS_PUSHBUTTON | WS_TABSTOP, IDC_STATS_RELOAD);
  make(L"Button", L"&Export CSV...", BS_PUSHBUTTON | WS_TABSTOP, IDC_STATS_EXPORT);
  make(L"Static", L"", SS_CENTER | SS_NOPREFIX, IDC_STATS_MESSAGE);
  // Both with their column titles: Wine's list view without them scrolls by a row too few.
  for (int id : {IDC_STATS_SUMMARY, IDC_STATS_FREQUENCIES}) {
    HWND list = make(WC_LISTVIEWW, L"", LVS_REPORT | LVS_NOSORTHEADER | LVS_SHOWSELALWAYS |
                                            WS_TABSTOP, id, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  }
  HWND copy = make(L"Static", L"", SS_LEFT | SS_NOPREFIX, IDC_STATS_TEXT);
  ShowWindow(copy, SW_HIDE);

  filling_ = true;
  HWND scope = GetDlgItem(hwnd_, IDC_STATS_SCOPE);
  for (const history::ScopeChoice& choice : history::kFixedScopeChoices) {
    const LRESULT at = SendMessageW(scope, CB_ADDSTRING, 0,
                                    reinterpret_cast<LPARAM>(WideFromUtf8(choice.text).c_str()));
    SendMessageW(scope, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(choice.value));
  }
  SendMessageW(scope, CB_SETCURSEL, 0, 0);
  filling_ = false;
  Reload();
  // Beside the owner when there is room on its right, else where the desktop puts it.
  RECT owner{}, own{}, area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  if (owner_ != nullptr && GetWindowRect(owner_, &owner) && GetWindowRect(hwnd_, &own)) {
    const int w = own.right - own.left, h = own.bottom - own.top;
    int x = owner.right + kMargin;
    if (x + w > area.right) x = std::max<int>(area.left, area.right - w);
    const int y = std::clamp<int>(owner.top, area.top, std::max<int>(area.top, area.bottom - h));
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

LRESULT CALLBACK StatisticsWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<StatisticsWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr || self->hwnd_ != hwnd) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->OnMessage(message, wParam, lParam);
}

LRESULT StatisticsWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_STATS_SCOPE:
          if (HIWORD(wParam) == CBN_SELCHANGE && !filling_) Reload();
          return 0;
        case IDC_STATS_RELOAD:
          Reload();
          return 0;
        case IDC_STATS_EXPORT:
          OnExport();
          return 0;
        case IDCANCEL:
          ShowWindow(hwnd_, SW_HIDE);
          return 0;
        default:
          break;
      }
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == IDC_STATS_SINCE && header->code == DTN_DATETIMECHANGE && !filling_ &&
          Choice() == history::kSinceDateChoice) {
        Reload();
      }
      break;
    }
    case WM_TIMER:
      if (wParam == kOddsTimer) PollOdds();
      return 0;
    case WM_CLOSE:
      // Closed, it is only hidden: the next Statistics command reads the file again.
      ShowWindow(hwnd_, SW_HIDE);
      return 0;
    case WM_NCDESTROY:
      hwnd_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

std::int64_t StatisticsWindow::Choice() const {
  HWND scope = GetDlgItem(hwnd_, IDC_STATS_SCOPE);
  const LRESULT at = SendMessageW(scope, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return history::kLatestSessionChoice;
  return static_cast<std::int64_t>(SendMessageW(scope, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

std::string StatisticsWindow::SinceDate() const {
  SYSTEMTIME day{};
  if (SendDlgItemMessageW(hwnd_, IDC_STATS_SINCE, DTM_GETSYSTEMTIME, 0,
                          reinterpret_cast<LPARAM>(&day)) != GDT_VALID) {
    GetLocalTime(&day);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", static_cast<unsigned>(day.wYear),
                static_cast<unsigned>(day.wMonth), static_cast<unsigned>(day.wDay));
  return text;
}

void StatisticsWindow::Reload() {
  const std::int64_t choice = Choice();
  EnableWindow(GetDlgItem(hwnd_, IDC_STATS_SINCE), choice == history::kSinceDateChoice);
  std::string error;
  loaded_ = history::LoadStatistics(file_, history::ScopeForChoice(choice, SinceDate()), figures_,
                                    error);
  if (!loaded_) {
    figures_ = {};
    SetDlgItemTextW(hwnd_, IDC_STATS_MESSAGE,
                    WideFromUtf8(history::StatisticsProblemText(file_, error)).c_str());
    SetDlgItemTextW(hwnd_, IDC_STATS_TEXT, L"");
    EnableWindow(GetDlgItem(hwnd_, IDC_STATS_EXPORT), FALSE);
    Layout();
    return;
  }
  SetDlgItemTextW(hwnd_, IDC_STATS_MESSAGE, L"");
  FillSelector();
  ShowFigures();
}

void StatisticsWindow::FillSelector() {
  // The sessions after the fixed entries, keeping the choice.
  filling_ = true;
  const std::int64_t chosen = Choice();
  HWND scope = GetDlgItem(hwnd_, IDC_STATS_SCOPE);
  const LRESULT fixed = static_cast<LRESULT>(std::size(history::kFixedScopeChoices));
  while (SendMessageW(scope, CB_GETCOUNT, 0, 0) > fixed) {
    SendMessageW(scope, CB_DELETESTRING, static_cast<WPARAM>(fixed), 0);
  }
  LRESULT select = 0;
  for (const history::SessionListing& l : figures_.sessions) {
    const LRESULT at = SendMessageW(
        scope, CB_ADDSTRING, 0,
        reinterpret_cast<LPARAM>(WideFromUtf8(history::SessionChoiceText(l)).c_str()));
    SendMessageW(scope, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(l.session.id));
    if (l.session.id == chosen) select = at;
  }
  for (LRESULT i = 0; i < fixed; ++i) {
    if (history::kFixedScopeChoices[i].value == chosen) select = i;
  }
  SendMessageW(scope, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
  filling_ = false;
}

void StatisticsWindow::ShowFigures() {
  EnableWindow(GetDlgItem(hwnd_, IDC_STATS_EXPORT), figures_.hands.empty() ? FALSE : TRUE);
  // The exact probabilities take a moment the first time: asked for on a thread of their
  // own, shown when they come.
  KillTimer(hwnd_, kOddsTimer);
  odds_.reset();
  oddsDone_ = false;
  oddsProblem_.clear();
  if (pendingOdds_.valid()) pendingOdds_.wait();
  if (!figures_.payTable.empty()) {
    pendingOdds_ =
        std::async(std::launch::async,
                   [table = figures_.payTable, strategy = figures_.strategy, bet = figures_.bet] {
                     OddsResult result;
                     result.odds = history::ExactOdds(table, strategy, bet, result.error);
                     return result;
                   });
    PollOdds();
    if (!oddsDone_) SetTimer(hwnd_, kOddsTimer, kOddsPollMs, nullptr);
  } else {
    oddsDone_ = true;
  }
  ShowTables();
}

void StatisticsWindow::PollOdds() {
  if (!pendingOdds_.valid() ||
      pendingOdds_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return;
  }
  OddsResult result = pendingOdds_.get();
  KillTimer(hwnd_, kOddsTimer);
  odds_ = result.odds;
  if (!odds_) oddsProblem_ = result.error;
  oddsDone_ = true;
  ShowTables();
}

void StatisticsWindow::ShowTables() {
  const history::TextTable summary = history::SummaryText(
      history::SummaryLinesAsked(figures_, odds_.get(), oddsDone_, oddsProblem_));
  const history::TextTable frequencies =
      history::FrequencyText(history::FrequencyTable(figures_.summary, odds_.get()));
  summarySize_ = FillList(GetDlgItem(hwnd_, IDC_STATS_SUMMARY), summary);
  frequenciesSize_ = FillList(GetDlgItem(hwnd_, IDC_STATS_FREQUENCIES), frequencies);
  std::string copy;
  AppendTable(copy, summary, false);
  AppendTable(copy, frequencies, true);
  SetDlgItemTextW(hwnd_, IDC_STATS_TEXT, WideFromUtf8(copy).c_str());
  Layout();
}

void StatisticsWindow::Layout() {
  HWND summary = GetDlgItem(hwnd_, IDC_STATS_SUMMARY);
  HWND frequencies = GetDlgItem(hwnd_, IDC_STATS_FREQUENCIES);
  HWND message = GetDlgItem(hwnd_, IDC_STATS_MESSAGE);
  const SIZE s = summarySize_, f = frequenciesSize_;
  const int width = std::max<int>({kMinimumWidth - 2 * kMargin, s.cx, f.cx});
  int y = kMargin;
  const auto place = [this](int id, int x, int top, int w, int h) {
    SetWindowPos(GetDlgItem(hwnd_, id), nullptr, x, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  // The top row: "Hands of:", the selector, the date, then Reload and Export at the right.
  place(kLabelId, kMargin, y, 60, kRowHeight);
  place(IDC_STATS_SCOPE, kMargin + 64, y, 300, 200);
  place(IDC_STATS_SINCE, kMargin + 372, y, 100, kRowHeight);
  place(IDC_STATS_EXPORT, kMargin + width - 100, y, 100, kRowHeight);
  place(IDC_STATS_RELOAD, kMargin + width - 180, y, 72, kRowHeight);
  y += kRowHeight + kMargin;
  int height = 0;
  if (loaded_) {
    ShowWindow(message, SW_HIDE);
    ShowWindow(summary, SW_SHOWNA);
    ShowWindow(frequencies, SW_SHOWNA);
    place(IDC_STATS_SUMMARY, kMargin, y, s.cx, s.cy);
    place(IDC_STATS_FREQUENCIES, kMargin, y + s.cy + kMargin, f.cx, f.cy);
    height = y + s.cy + kMargin + f.cy + kMargin;
  } else {
    ShowWindow(summary, SW_HIDE);
    ShowWindow(frequencies, SW_HIDE);
    ShowWindow(message, SW_SHOWNA);
    place(IDC_STATS_MESSAGE, kMargin, y + 40, width, 80);
    height = y + 40 + 80 + kMargin;
  }
  RECT frame{0, 0, width + 2 * kMargin, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void StatisticsWindow::OnExport() {
  wchar_t name[MAX_PATH] = L"hands.csv";
  OPENFILENAMEW save{};
  save.lStructSize = sizeof save;
  save.hwndOwner = hwnd_;
  save.lpstrFilter = L"CSV files (*.csv)\0*.csv\0All Files (*.*)\0*.*\0";
  save.lpstrFile = name;
  save.nMaxFile = MAX_PATH;
  save.lpstrTitle = L"Export the hands";
  save.lpstrDefExt = L"csv";
  save.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  if (!ChooseFileToSave(save)) return;
  const std::filesystem::path file(name);
  std::string error;
  if (WriteWhole(file, history::HandsCsvForSpreadsheet(figures_.hands), error)) return;
  std::string text = "The hands could not be written to ";
  text += file.string();
  text += ": ";
  text += error;
  MessageBoxW(hwnd_, WideFromUtf8(text).c_str(), WideFromUtf8(kMessageTitle).c_str(),
              MB_OK | MB_ICONWARNING);
}

}  // namespace quillon
