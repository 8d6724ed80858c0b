#include "ui/win32/AboutDlg.h"

#include <shellapi.h>

#include "cli/common/Version.h"
#include "platform/win32/Win32Desktop.h"
#include "res/Strings.h"
#include "res/WebHosts.h"
#include "ui/win32/LateLibraries.h"
#include "ui/win32/Resource.h"
#include "window/WebAddresses.h"

namespace quillon {
namespace {

struct AboutState {
  HINSTANCE instance;
  HFONT bold = nullptr;
};

std::wstring StringResource(HINSTANCE instance, int id) {
  const wchar_t* text = nullptr;
  const int n = LoadStringW(instance, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 ? std::wstring(text, static_cast<std::size_t>(n)) : std::wstring();
}

INT_PTR CALLBACK AboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<AboutState*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<AboutState*>(lParam);
      SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
      SetDlgItemTextW(hwnd, IDC_VERSION,
                      WideFromUtf8(std::string("Version ") + kQuillonVersion).c_str());
      SetDlgItemTextW(hwnd, IDC_EMAIL_LINK, WideFromUtf8(SupportEmail()).c_str());
      SetDlgItemTextW(hwnd, IDC_WEB_LINK, WideFromUtf8(MakerHost()).c_str());
      SetDlgItemTextW(hwnd, IDC_WARNING, StringResource(state->instance, IDS_LEGAL_WARNING).c_str());
      SetDlgItemTextW(hwnd, IDC_TRADEMARK, StringResource(state->instance, IDS_TRADEMARK).c_str());
      // The links in bold, in the colour of links.
      LOGFONTW font{};
      GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof font, &font);
      font.lfWeight = FW_BOLD;
      state->bold = CreateFontIndirectW(&font);
      for (int id : {IDC_EMAIL_LINK, IDC_WEB_LINK}) {
        HWND link = GetDlgItem(hwnd, id);
        SendMessageW(link, WM_SETFONT, reinterpret_cast<WPARAM>(state->bold), FALSE);
        // At its place, widened when the bold address needs more room than the template
        // gives, as in the Qt front.
        wchar_t text[128] = {};
        const int length = GetWindowTextW(link, text, 128);
        HDC dc = GetDC(link);
        HGDIOBJ old = SelectObject(dc, state->bold);
        SIZE size{};
        GetTextExtentPoint32W(dc, text, length, &size);
        SelectObject(dc, old);
        ReleaseDC(link, dc);
        RECT r{};
        GetWindowRect(link, &r);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
        if (size.cx > r.right - r.left) {
          SetWindowPos(link, nullptr, 0, 0, size.cx, r.bottom - r.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
      }
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (id != IDC_EMAIL_LINK && id != IDC_WEB_LINK) return FALSE;
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(0, 0, 255));  // the colour of links
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR:
      if (const int id = GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
          id == IDC_EMAIL_LINK || id == IDC_WEB_LINK) {
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // the hand
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
          EndDialog(hwnd, IDCANCEL);
          return TRUE;
        case IDC_EMAIL_LINK:
          if (HIWORD(wParam) == STN_CLICKED) OpenWebAddress(hwnd, SupportMailAddress());
          return TRUE;
        case IDC_WEB_LINK:
          if (HIWORD(wParam) == STN_CLICKED) OpenWebAddress(hwnd, MakerWebSiteAddress());
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      if (state != nullptr && state->bold != nullptr) DeleteObject(state->bold);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void RunAboutBox(HINSTANCE instance, HWND owner) {
  AboutState state{instance};
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, AboutProc,
                  reinterpret_cast<LPARAM>(&state));
}

bool OpenWebAddress(HWND owner, const std::string& address) {
  if (!OpensInBrowser(address)) return false;
  return ShellOpen(owner, WideFromUtf8(address).c_str());
}

}  // namespace quillon
