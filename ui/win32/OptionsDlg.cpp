#include "ui/win32/OptionsDlg.h"

#include <commctrl.h>
#include <commdlg.h>

#include <filesystem>
#include <string>

#include "core/PayTable.h"
#include "platform/win32/Win32Desktop.h"
#include "settings/SettingsLocation.h"
#include "ui/win32/LateLibraries.h"
#include "ui/win32/Resource.h"
#include "ui/win32/ToolTips.h"
#include "window/OptionsRules.h"

namespace quillon {
namespace {

class OptionsDialog {
 public:
  OptionsDialog(HINSTANCE instance, Settings initial)
      : settings(std::move(initial)), instance_(instance) {}

  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<OptionsDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (message == WM_INITDIALOG) {
      self = reinterpret_cast<OptionsDialog*>(lParam);
      SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
      self->hwnd_ = hwnd;
      self->InitDialog();
      return TRUE;
    }
    return self == nullptr ? FALSE : self->OnMessage(message, wParam, lParam);
  }

  Settings settings;

 private:
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

  std::wstring Text(int id) const {
    HWND control = Item(id);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(),
                                                        static_cast<int>(text.size()))));
    return text;
  }

  bool Checked(int id) const { return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED; }
  void Check(int id, bool on) { CheckDlgButton(hwnd_, id, on ? BST_CHECKED : BST_UNCHECKED); }
  int Selection(int id) const {
    return static_cast<int>(SendMessageW(Item(id), CB_GETCURSEL, 0, 0));
  }
  void Select(int id, int index) {
    SendMessageW(Item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  void Add(int id, const char* text) {
    SendMessageW(Item(id), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
  }

  void InitDialog() {
    for (const StrategyChoice& choice : StrategyChoices()) Add(IDC_STRATEGY, choice.text);
    for (const PayTable& t : BuiltInPayTables()) Add(IDC_PAY_TABLE, t.name.c_str());
    for (const StrategyChoice& choice : CoachPlaceChoices()) Add(IDC_COACH_PLACE, choice.text);
    DataExchangeIn();
    const auto icon = [this](int id) {
      return LoadImageW(instance_, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0);
    };
    SendDlgItemMessageW(hwnd_, IDC_PLAY_BUTTON, BM_SETIMAGE, IMAGE_ICON,
                        reinterpret_cast<LPARAM>(icon(IDI_PLAY)));
    SendDlgItemMessageW(hwnd_, IDC_BROWSE_BUTTON, BM_SETIMAGE, IMAGE_ICON,
                        reinterpret_cast<LPARAM>(icon(IDI_BROWSE)));
    HWND tips = CreateToolTips(hwnd_);
    AddToolTip(tips, Item(IDC_PLAY_BUTTON), kPlaySoundTip);
    AddToolTip(tips, Item(IDC_BROWSE_BUTTON), kBrowseSoundTip);
    AddToolTip(tips, Item(IDC_PAY_TABLE), kPayTableTip);
    AddToolTip(tips, Item(IDC_COACH), kCoachTip);
    // Like fresh drop-down lists: nothing chosen until the settings say.
    for (const OptionsChoice& e : PlayTimeChoices()) Add(IDC_PLAY_TIME, e.text);
    for (const OptionsChoice& e : BetChoices()) Add(IDC_BET_LIST, e.text);
    SendDlgItemMessageW(hwnd_, IDC_SPEED, TBM_SETRANGE, FALSE, MAKELPARAM(1, kSpeedPositions));
    SendDlgItemMessageW(hwnd_, IDC_SPEED, TBM_SETTICFREQ, 1, 0);
    SendDlgItemMessageW(hwnd_, IDC_SPEED, TBM_SETLINESIZE, 0, 1);
    SendDlgItemMessageW(hwnd_, IDC_SPEED, TBM_SETPAGESIZE, 0, 1);
    UpdateControls();
  }

  // The check boxes, texts and strategy from the settings.
  void DataExchangeIn() {
    const OptionsForm form = FormForSettings(settings);
    Check(IDC_ALWAYS_ON_TOP, form.alwaysOnTop);
    Check(IDC_ALWAYS_HINT, form.alwaysHint);
    Check(IDC_MINIMIZE_TO_TRAY, form.minimizeToTray);
    Check(IDC_ALWAYS_PLAY_AGAIN, form.alwaysPlayAgain);
    Check(IDC_PLAY_SOUND, form.playSoundOnStart);
    SetDlgItemTextW(hwnd_, IDC_SOUND_FILE, WideFromUtf8(form.soundFile).c_str());
    // What the boxes show is kept, so that OK can tell whether the user changed it.
    shownSoundFile_ = Text(IDC_SOUND_FILE);
    Select(IDC_STRATEGY, form.strategyIndex);
    SetDlgItemTextW(hwnd_, IDC_PAY_TABLE, WideFromUtf8(form.payTable).c_str());
    shownPayTable_ = Text(IDC_PAY_TABLE);
    Check(IDC_COACH, form.coach);
    Select(IDC_COACH_PLACE, form.coachPlaceIndex);
  }

  OptionsForm FormShown() const {
    OptionsForm form;
    form.alwaysOnTop = Checked(IDC_ALWAYS_ON_TOP);
    form.alwaysHint = Checked(IDC_ALWAYS_HINT);
    form.minimizeToTray = Checked(IDC_MINIMIZE_TO_TRAY);
    form.alwaysPlayAgain = Checked(IDC_ALWAYS_PLAY_AGAIN);
    form.playSoundOnStart = Checked(IDC_PLAY_SOUND);
    form.soundFile = Utf8FromWide(Text(IDC_SOUND_FILE));
    form.speedPosition =
        static_cast<int>(SendDlgItemMessageW(hwnd_, IDC_SPEED, TBM_GETPOS, 0, 0));
    form.playTimeIndex = Selection(IDC_PLAY_TIME);
    form.betMax = !Checked(IDC_BET_VALUE);
    form.betIndex = Selection(IDC_BET_LIST);
    form.strategyIndex = Selection(IDC_STRATEGY);
    form.payTable = Utf8FromWide(Text(IDC_PAY_TABLE));
    form.coach = Checked(IDC_COACH);
    form.coachPlaceIndex = Selection(IDC_COACH_PLACE);
    return form;
  }

  void UpdateControls() {
    const OptionsForm form = FormForSettings(settings);
    Check(IDC_BET_MAX, form.betMax);
    Check(IDC_BET_VALUE, !form.betMax);
    Select(IDC_BET_LIST, form.betIndex);
    Select(IDC_PLAY_TIME, form.playTimeIndex);
    SendDlgItemMessageW(hwnd_, IDC_SPEED, TBM_SETPOS, TRUE, form.speedPosition);
    UpdateSpeedCaption();
    OnPlaySoundOnStart();
    OnAlwaysPlayAgain();
    OnCoach();
  }

  void UpdateSpeedCaption() {
    const int position = static_cast<int>(SendDlgItemMessageW(hwnd_, IDC_SPEED, TBM_GETPOS, 0, 0));
    SetDlgItemTextW(hwnd_, IDC_SPEED_GROUP, WideFromUtf8(SpeedCaption(position)).c_str());
  }

  void OnAlwaysPlayAgain() { EnableWindow(Item(IDC_PLAY_TIME), FormShown().PlayTimeEnabled()); }

  void OnPlaySoundOnStart() {
    const BOOL on = FormShown().SoundControlsEnabled() ? TRUE : FALSE;
    EnableWindow(Item(IDC_SOUND_FILE), on);
    EnableWindow(Item(IDC_PLAY_BUTTON), on);
    EnableWindow(Item(IDC_BROWSE_BUTTON), on);
  }

  void OnCoach() { EnableWindow(Item(IDC_COACH_PLACE), FormShown().CoachPlaceEnabled()); }

  void OnDefault() {
    settings = Settings{};
    DataExchangeIn();
    UpdateControls();
  }

  void OnPlay() {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::error_code ignored;
    const auto found = FindSoundFile(Utf8FromWide(Text(IDC_SOUND_FILE)),
                                     std::filesystem::current_path(ignored),
                                     std::filesystem::path(program).parent_path(),
                                     UserFoldersFromEnvironment());
    if (found) PlaySoundFileAsync(found->wstring().c_str());
  }

  void OnBrowse() {
    wchar_t file[MAX_PATH] = {};
    OPENFILENAMEW open{};
    open.lStructSize = sizeof open;
    open.hwndOwner = hwnd_;
    open.lpstrFilter = L"Wav Files (*.wav)\0*.wav\0All Files (*.*)\0*.*\0";
    open.lpstrFile = file;
    open.nMaxFile = MAX_PATH;
    open.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (ChooseFileToOpen(open)) SetDlgItemTextW(hwnd_, IDC_SOUND_FILE, file);
  }

  void OnOk() {
    // An untouched name is kept as it was read, byte for byte; the pay table's likewise.
    ApplyForm(FormShown(), Text(IDC_SOUND_FILE) != shownSoundFile_,
              Text(IDC_PAY_TABLE) != shownPayTable_, settings);
    EndDialog(hwnd_, IDOK);
  }

  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
      case WM_HSCROLL:
        UpdateSpeedCaption();
        return TRUE;
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case IDOK: OnOk(); return TRUE;
          case IDCANCEL: EndDialog(hwnd_, IDCANCEL); return TRUE;
          case IDC_DEFAULT: OnDefault(); return TRUE;
          case IDC_ALWAYS_PLAY_AGAIN: OnAlwaysPlayAgain(); return TRUE;
          case IDC_PLAY_SOUND: OnPlaySoundOnStart(); return TRUE;
          case IDC_COACH: OnCoach(); return TRUE;
          case IDC_PLAY_BUTTON: OnPlay(); return TRUE;
          case IDC_BROWSE_BUTTON: OnBrowse(); return TRUE;
          case IDC_BET_LIST:
            // Opening the bet list chooses a bet value over bet max.
            if (HIWORD(wParam) == CBN_DROPDOWN) {
              Check(IDC_BET_VALUE, true);
              Check(IDC_BET_MAX, false);
            }
            return TRUE;
          default: return FALSE;
        }
      default:
        return FALSE;
    }
  }

  HINSTANCE instance_;
  HWND hwnd_ = nullptr;
  std::wstring shownSoundFile_, shownPayTable_;
};

}  // namespace

bool RunOptionsDialog(HINSTANCE instance, HWND owner, Settings& settings) {
  OptionsDialog dialog(instance, settings);
  // The speed's trackbar and the tooltips come from the common controls.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  const INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_OPTIONS), owner,
                                         OptionsDialog::Proc, reinterpret_cast<LPARAM>(&dialog));
  if (result != IDOK) return false;
  settings = dialog.settings;
  return true;
}

}  // namespace quillon
