#include "ui/win32/AboutDlg.h"

#include <commctrl.h>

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

// A link's keys and focus: Tab reaches it (a tab stop in the template), Enter or Space opens
// it as a click does, and a dotted frame round it shows where the keys go.
LRESULT CALLBACK LinkProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
  switch (message) {
    case WM_GETDLGCODE: {
      // Enter goes to the link, not to the dialog's default button; Tab and Escape stay the
      // dialog's.
      const auto* msg = reinterpret_cast<const MSG*>(lParam);
      const LRESULT code = DefSubclassProc(link, message, wParam, lParam);
      if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        return code | DLGC_WANTMESSAGE;
      }
      return code;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_SPACE) {
        SendMessageW(GetParent(link), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(link), STN_CLICKED),
                     reinterpret_cast<LPARAM>(link));
        return 0;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(link, nullptr, TRUE);
      break;
    case WM_PAINT: {
      const LRESULT result = DefSubclassProc(link, message, wParam, lParam);
      if (GetFocus() == link) {
        RECT r{};
        GetClientRect(link, &r);
        HDC dc = GetDC(link);
        DrawFocusRect(dc, &r);
        ReleaseDC(link, dc);
      }
      return result;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(link, LinkProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(link, message, wParam, lParam);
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
        SetWindowSubclass(link, LinkProc, 1, 0);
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
