// quillon.exe, the assistant window, with the practice table on Wine's desktop (or Windows
// itself): started as a real process, driven with real pointer input, and checked against the
// table's hand log, its own hidden text copies and, for the DISPLAY panel, the shared scene
// painted by ScenePainter.
// Winsock's header before windows.h, which would bring the old one.
#include "tests/win32/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/CardNotation.h"
#include "control/HoldAdvisor.h"
#include "core/HoldStrategy.h"
#include "monitor/GameMonitor.h"
#include "platform/win32/Win32Desktop.h"
#include "settings/Config.h"
#include "settings/Settings.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HandLog.h"
#include "tests/win32/WinProcess.h"
#include "tests/win32/WaitFor.h"
// After windows.h, which WinProcess.h brings.
#include <commctrl.h>
#include <psapi.h>

#include "ui/win32/NoticeWindow.h"
#include "ui/win32/Resource.h"
#include "res/Strings.h"
#include "window/DisplayScene.h"
#include "window/MenuCommands.h"
#include "window/OptionsRules.h"
#include "window/WebAddresses.h"
#include "window/FaceInputs.h"
#include "window/SceneLettering.h"
#include "window/ScenePainter.h"
#include "window/WindowLayout.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::WaitFor;

// The advice quillon-hold gives (--batch): five digits, 1 for each card to hold.
std::string Advice(const std::vector<std::string>& dealt) {
  std::string line;
  for (const std::string& card : dealt) line += card + " ";
  GameSnapshot hand;
  if (ParseHand(line, hand)) return "unreadable hand " + line;
  HoldStrategy::evaluate(hand);
  std::string mask;
  for (const CardSlot& slot : hand.slots) mask += slot.holdWanted != 0 ? '1' : '0';
  return mask;
}

// The text of a control of another process's window.
std::string ControlText(HWND window, int id) {
  HWND control = GetDlgItem(window, id);
  if (control == nullptr) return "<no control " + std::to_string(id) + ">";
  wchar_t text[512] = {};
  DWORD_PTR ignored = 0;
  if (SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text),
                          SMTO_ABORTIFHUNG, 5000, &ignored) == 0) {
    return "<no answer>";
  }
  return Utf8FromWide(text);
}

// One left click in the middle of `control` with real input: the move, press and release in
// one SendInput call, so that no other program's input comes between them.
bool ClickWithInput(HWND control) {
  RECT r{};
  if (!GetWindowRect(control, &r)) return false;
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT input[3] = {};
  for (INPUT& i : input) i.type = INPUT_MOUSE;
  input[0].mi.dx = static_cast<LONG>((x * 65535LL + w / 2) / (w - 1));
  input[0].mi.dy = static_cast<LONG>((y * 65535LL + h / 2) / (h - 1));
  input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return SendInput(3, input, sizeof(INPUT)) == 3;
}

// A left click at a point of the screen, with real input: the pointer goes there first and
// rests a moment, so that a window that has just opened under it (a menu, a drop-down list)
// has taken it in before the button goes down.
bool ClickAt(int x, int y) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT input[3] = {};
  for (INPUT& i : input) i.type = INPUT_MOUSE;
  input[0].mi.dx = static_cast<LONG>((x * 65535LL + w / 2) / (w - 1));
  input[0].mi.dy = static_cast<LONG>((y * 65535LL + h / 2) / (h - 1));
  input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  if (SendInput(1, input, sizeof(INPUT)) != 1) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const bool sent = SendInput(2, input + 1, sizeof(INPUT)) == 2;
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return sent;
}

// The pointer moved to a point of the screen with real input, nothing pressed.
bool MovePointerTo(int x, int y) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = static_cast<LONG>((x * 65535LL + w / 2) / (w - 1));
  input.mi.dy = static_cast<LONG>((y * 65535LL + h / 2) / (h - 1));
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return SendInput(1, &input, sizeof(INPUT)) == 1;
}

bool ClickOn(HWND control) {
  RECT r{};
  return GetWindowRect(control, &r) && ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The lines of a file, each with its own end (CR LF, LF or none).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(from, next - from));
    from = next;
  }
  return lines;
}

bool Shown(HWND window, int id) {
  HWND control = GetDlgItem(window, id);
  return control != nullptr && IsWindowVisible(control) != FALSE;
}

// The tooltip control another process made for `owner`'s controls; null when there is none.
HWND ToolTipsOf(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search{owner, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (lstrcmpiW(name, TOOLTIPS_CLASSW) == 0 && GetWindow(window, GW_OWNER) == s->owner) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The text of the tool over `control` (of dialog `owner`) in another process's tooltip
// control. TTM_GETTEXTW reads the tool's record and writes the text through pointers, so both
// are made in that process's memory; "<...>" when it cannot be read.
std::string ToolText(HWND tips, HWND owner, HWND control) {
  DWORD pid = 0;
  GetWindowThreadProcessId(tips, &pid);
  HANDLE process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (process == nullptr) return "<no access to the process>";
  constexpr std::size_t kChars = 1024;
  const std::size_t bytes = sizeof(TTTOOLINFOW) + kChars * sizeof(wchar_t);
  auto* remote = static_cast<char*>(
      VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  std::string result = "<no memory in the process>";
  if (remote != nullptr) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = reinterpret_cast<wchar_t*>(remote + sizeof tool);
    std::wstring text(kChars, L'\0');
    DWORD_PTR ignored = 0;
    if (WriteProcessMemory(process, remote, &tool, sizeof tool, nullptr) &&
        WriteProcessMemory(process, tool.lpszText, text.data(), kChars * sizeof(wchar_t),
                           nullptr) &&
        SendMessageTimeoutW(tips, TTM_GETTEXTW, kChars, reinterpret_cast<LPARAM>(remote),
                            SMTO_ABORTIFHUNG, 5000, &ignored) != 0 &&
        ReadProcessMemory(process, tool.lpszText, text.data(), kChars * sizeof(wchar_t),
                          nullptr)) {
      text.resize(std::min(text.find(L'\0'), kChars));
      result = Utf8FromWide(text);
    } else {
      result = "<no answer>";
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return result;
}

// The latest state the test's own monitor reported.
class StateSink : public CGameMonitorSink {
 public:
  void OnGameState(std::int32_t state, bool) override {
    std::scoped_lock lock(mutex_);
    state_ = state;
  }
  std::int32_t state() {
    std::scoped_lock lock(mutex_);
    return state_;
  }

 private:
  std::mutex mutex_;
  std::int32_t state_ = -1;
};

// Deals a hand at BET MAX on the table through `monitor` (started with `sink`), and reads it.
void DealAtBetMax(CGameMonitor& monitor, StateSink& sink, GameSnapshot& dealt) {
  monitor.SetCommandDelayMs(0);
  monitor.Start(&sink);
  ASSERT_TRUE(WaitFor(60, [&] { return sink.state() == AwaitingBet; })) << sink.state();
  monitor.QueueCommand(ClickBetMax, 0);
  ASSERT_TRUE(WaitFor(20, [&] { return sink.state() == ReadyToDeal && monitor.bet() == 5; }));
  monitor.QueueCommand(ClickDeal, 0);
  ASSERT_TRUE(WaitFor(20, [&] {
    if (sink.state() != HandDealt) return false;
    monitor.CopySnapshot(dealt);
    for (const CardSlot& slot : dealt.slots) {
      if (slot.present == 0) return false;
    }
    return true;
  }));
}

class AssistantWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quillon-window-" + std::to_string(GetCurrentProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir_, ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);  // read-only files too
    }
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    handLog_ = dir_ / "hands.jsonl";
    // A copy of the program in a folder of its own: its settings file is the one beside it.
    // The ticker's download program goes beside it, as the installer puts it.
    exe_ = dir_ / "quillon.exe";
    fs::copy_file(QUILLON_EXE, exe_);
    fs::copy_file(QUILLON_FETCH_EXE, dir_ / "quillon-fetch.exe");
  }

  void TearDown() override {
    second_.Stop();
    assistant_.Stop();
    table_.Stop();
    if (!HasFailure()) fs::remove_all(dir_);
  }

  void WriteSettings(const std::string& text) {
    std::ofstream(dir_ / "Brisolt.ini", std::ios::binary) << text;
  }

  void StartTable(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{TABLE_EXE, "--seed", "20261213", "--hand-log", handLog_.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ASSERT_TRUE(table_.Start(argv, (dir_ / "table.log").string()));
    ASSERT_TRUE(WaitFor(60, [&] { return (tableWindow_ = FindWindowW(L"QuillonTable", nullptr)); }))
        << test::ReadAll(dir_ / "table.log");
  }

  // Starts the assistant and puts its window beside the table's, where it hides none of it.
  void StartAssistant(const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv{exe_.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    ASSERT_TRUE(assistant_.Start(argv, (dir_ / "quillon.log").string()));
    ASSERT_TRUE(WaitFor(60, [&] {
      window_ = FindWindowW(L"" QUILLON_WINDOW_CLASS, nullptr);
      return window_ != nullptr && IsWindowVisible(window_);
    })) << test::ReadAll(dir_ / "quillon.log");
    RECT table{};
    if (tableWindow_ != nullptr) GetWindowRect(tableWindow_, &table);
    SetWindowPos(window_, nullptr, table.right + 8, std::max<LONG>(table.top, 0), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  std::vector<test::LoggedHand> Hands() { return test::ReadHandLog(handLog_.string()); }
  std::string Log() { return test::ReadAll(dir_ / "quillon.log"); }

  fs::path dir_, handLog_, exe_;
  test::WinProcess table_, assistant_, second_;
  HWND tableWindow_ = nullptr;
  HWND window_ = nullptr;
};

// START clicked on screen: the window plays ten hands and more on its own, every hold as
// quillon-hold advises and at the bet of the settings; its hand count is the table's; STOP
// clicked on screen stops it, and no hand is played after that.
TEST_F(AssistantWindowTest, StartAutoplaysAsAdvisedAndStopStops) {
  WriteSettings("[SPEED]\nPlaySpeed:=100\n[GAME]\nBetValue:=3\n");
  ASSERT_NO_FATAL_FAILURE(StartTable());
  ASSERT_NO_FATAL_FAILURE(StartAssistant());
  HWND start = GetDlgItem(window_, IDC_START);
  ASSERT_TRUE(WaitFor(60, [&] {
    return ControlText(window_, IDC_STATUS_TEXT) == "Monitoring game" && IsWindowEnabled(start);
  })) << ControlText(window_, IDC_STATUS_TEXT) << "\n" << Log();
  EXPECT_EQ(ControlText(window_, IDC_HANDS_TEXT), "Hands: 0");

  // Wine may drop a click that arrives with the pointer's first move onto a window: one more
  // click then, never a message instead of the click.
  const auto started = [&] { return Shown(window_, IDC_STOP) && !Shown(window_, IDC_START); };
  for (int attempt = 0; attempt < 3 && !started(); ++attempt) {
    ASSERT_TRUE(ClickOn(start));
    WaitFor(5, started);
  }
  ASSERT_TRUE(started()) << "START did not start autoplay";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, IDC_PLAY)));
  ASSERT_TRUE(WaitFor(300, [&] { return Hands().size() >= 10; }))
      << Hands().size() << " hands; status " << ControlText(window_, IDC_STATUS_TEXT);
  EXPECT_EQ(ControlText(window_, IDC_STATUS_TEXT), "Playing");

  // STOP is clicked in one SendInput call, so that the pointer moves of autoplay's own clicks
  // cannot come between the move and the press.
  const auto stopped = [&] { return Shown(window_, IDC_START) && !Shown(window_, IDC_STOP); };
  for (int attempt = 0; attempt < 3 && !stopped(); ++attempt) {
    ASSERT_TRUE(ClickWithInput(GetDlgItem(window_, IDC_STOP)));
    WaitFor(5, stopped);
  }
  ASSERT_TRUE(stopped()) << "STOP did not stop autoplay";
  EXPECT_EQ(ControlText(window_, IDC_STATUS_TEXT), "Stopped");
  // A hand under way when STOP came may still be finished by a click already queued; after
  // that, nothing more is played.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::size_t played = Hands().size();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(Hands().size(), played) << "hands were played after STOP";

  const std::vector<test::LoggedHand> hands = Hands();
  ASSERT_GE(hands.size(), 10u);
  for (const test::LoggedHand& h : hands) {
    EXPECT_EQ(h.bet, 3) << "hand " << h.hand;
    std::string held;
    for (int mark : h.held) held += static_cast<char>('0' + mark);
    EXPECT_EQ(held, Advice(h.dealt)) << "hand " << h.hand << " dealt " << h.dealt[0] << " "
                                     << h.dealt[1] << " " << h.dealt[2] << " " << h.dealt[3]
                                     << " " << h.dealt[4];
  }
  // The window counts the hands the table's own counter shows.
  ASSERT_TRUE(WaitFor(10, [&] {
    return ControlText(window_, IDC_HANDS_TEXT) == "Hands: " + std::to_string(hands.size());
  })) << ControlText(window_, IDC_HANDS_TEXT) << " for " << hands.size() << " logged hands";
  EXPECT_EQ(ControlText(window_, IDC_TOKENS_TEXT),
            "Tokens: " + std::to_string(hands.back().tokens - 1000));
}

void SaveBmp(const PixelRows& rows, const fs::path& file) {
  const int stride = (rows.width * 3 + 3) & ~3;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = rows.width;
  ih.biHeight = rows.height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  fh.bfType = 0x4d42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(stride * rows.height);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
  out.write(reinterpret_cast<const char*>(&ih), sizeof ih);
  std::vector<char> row(static_cast<std::size_t>(stride), 0);
  for (int y = rows.height - 1; y >= 0; --y) {
    std::copy_n(rows.bgr.begin() + static_cast<std::ptrdiff_t>(y) * rows.width * 3,
                rows.width * 3, row.begin());
    out.write(row.data(), stride);
  }
}

// The window on a dealt hand: its face, read back from the screen, is the scene the shared
// logic describes for what it shows, painted by ScenePainter, pixel for pixel outside the
// text runs and the buttons.
TEST_F(AssistantWindowTest, DealtHandPanelIsTheSharedScenePixelForPixel) {
  WriteSettings("[SPEED]\nPlaySpeed:=100\n[GAME]\nBetValue:=-1\n");
  ASSERT_NO_FATAL_FAILURE(StartTable());
  ASSERT_NO_FATAL_FAILURE(StartAssistant());

  // The test deals the hand itself, through a monitor of its own.
  std::string error;
  std::unique_ptr<DesktopPort> port = CreateWin32DesktopPort(error);
  ASSERT_NE(port, nullptr) << error;
  CGameMonitor monitor(*port);
  StateSink sink;
  GameSnapshot dealt;
  ASSERT_NO_FATAL_FAILURE(DealAtBetMax(monitor, sink, dealt));
  // The window has read the same hand when its hint button has come up.
  ASSERT_TRUE(WaitFor(20, [&] { return IsWindowEnabled(GetDlgItem(window_, IDC_PLAY)); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its next repaint

  // What the window shows, as the shared logic reads it.
  PaintInputs in;
  in.state = HandDealt;
  in.bet = 5;
  in.snapshot = dealt;
  in.alwaysHint = Settings{}.AlwaysHint;
  in.betValue = -1;
  in.hands = ControlText(window_, IDC_HANDS_TEXT);
  in.tokens = ControlText(window_, IDC_TOKENS_TEXT);
  in.best = ControlText(window_, IDC_BEST_TEXT);
  in.status = ControlText(window_, IDC_STATUS_TEXT);
  in.elapsed = ControlText(window_, IDC_ELAPSED_TEXT);
  PanelBitmaps bitmaps;
  ASSERT_TRUE(bitmaps.Load());
  RECT client{};
  ASSERT_TRUE(GetClientRect(window_, &client));
  const int width = client.right, height = client.bottom;
  const DisplayScene scene = BuildDisplayScene(in, bitmaps.Sizes(), width, height);
  ScenePixels expected(width, height, PixelOf(kMissingBackgroundColour));
  PaintScene(scene, bitmaps, expected);
  // The lettering too: it gives the Qt front's text pixels (tests/ui/window/FrontsAgreeTest).
  ScenePixels lettered = expected;
  SceneLettering lettering;
  ASSERT_TRUE(lettering.LoadCompiledIn());
  lettering.DrawAll(scene, lettered);

  // The face as it is on screen.
  SetForegroundWindow(window_);
  const WindowId id = static_cast<WindowId>(reinterpret_cast<ULONG_PTR>(window_) & 0xffffffffu);
  PixelRows shown;
  ASSERT_TRUE(port->Capture(id, PortRect{0, 0, width, height}, shown));
  ASSERT_EQ(shown.width, width);
  ASSERT_EQ(shown.height, height);
  SaveBmp(shown, dir_ / "window-face.bmp");
  if (const char* keep = std::getenv("QUILLON_TEST_SHOT")) SaveBmp(shown, keep);

  // Left out: the buttons over the face; and, for the comparison without lettering, every
  // text run's ink.
  std::vector<SceneRect> buttons, texts;
  int arrows = 0, cards = 0;
  for (const SceneItem& item : scene.items) {
    if (const auto* text = std::get_if<SceneText>(&item)) texts.push_back(text->ink);
    if (std::holds_alternative<SceneArrow>(item)) ++arrows;
    if (std::holds_alternative<SceneCard>(item)) ++cards;
  }
  EXPECT_EQ(cards, 5);
  // The hint always shows: arrows over the cards to toggle, or over the DRAW picture.
  EXPECT_GE(arrows, 1);
  for (const WindowButton& b : kWindowButtons) {
    HWND button = GetDlgItem(window_, b.id);
    if (button == nullptr || !IsWindowVisible(button)) continue;
    RECT r{};
    GetWindowRect(button, &r);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    buttons.push_back(SceneRect{r.left, r.top, r.right - r.left, r.bottom - r.top});
  }
  const auto inside = [](const std::vector<SceneRect>& rects, int x, int y) {
    for (const SceneRect& r : rects) {
      if (x >= r.x && x < r.right() && y >= r.y && y < r.bottom()) return true;
    }
    return false;
  };
  int compared = 0, differing = 0, differingLettered = 0;
  std::string firstDifferences;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (inside(buttons, x, y)) continue;
      const std::uint8_t* shownBgr =
          &shown.bgr[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)) * 3];
      const std::uint32_t onScreen = 0xff000000u | (std::uint32_t{shownBgr[2]} << 16) |
                                     (std::uint32_t{shownBgr[1]} << 8) | shownBgr[0];
      differingLettered += onScreen != lettered.At(x, y);
      if (inside(texts, x, y)) continue;
      ++compared;
      const std::uint8_t* bgr =
          &shown.bgr[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)) * 3];
      const std::uint32_t got = 0xff000000u | (std::uint32_t{bgr[2]} << 16) |
                                (std::uint32_t{bgr[1]} << 8) | bgr[0];
      if (got != expected.At(x, y)) {
        if (++differing <= 5) {
          char line[96];
          std::snprintf(line, sizeof line, " (%d,%d) %08x!=%08x", x, y, got, expected.At(x, y));
          firstDifferences += line;
        }
      }
    }
  }
  EXPECT_GT(compared, width * height / 2);
  EXPECT_EQ(differing, 0) << "of " << compared << " pixels:" << firstDifferences;
  EXPECT_EQ(differingLettered, 0) << "with the texts";
  monitor.Stop();
}

// With the best-value strategy, the face's tooltip on a dealt hand is the advice's line as
// the shared advisor words it for that hand and bet.
TEST_F(AssistantWindowTest, FaceToolTipOnADealtHandIsTheAdvisorsLine) {
  WriteSettings("[SPEED]\nPlaySpeed:=100\n[GAME]\nBetValue:=-1\n[STRATEGY]\nStrategy:=best\n");
  ASSERT_NO_FATAL_FAILURE(StartTable());
  ASSERT_NO_FATAL_FAILURE(StartAssistant());
  // The tooltip is made when the pointer first moves over the face (the DISPLAY panel, at the
  // top of the window), not before.
  HWND tips = nullptr;
  int moves = 0;
  ASSERT_TRUE(WaitFor(10, [&] {
    POINT at{++moves % 2 == 0 ? 20 : 40, 20};
    ClientToScreen(window_, &at);
    MovePointerTo(at.x, at.y);
    return (tips = ToolTipsOf(window_)) != nullptr;
  })) << "the window has no tooltip";
  Settings settings;
  settings.Strategy = "best";
  HoldAdvisor advisor;
  advisor.Configure(settings);
  // Before a deal: the mode, as the advisor describes it.
  const std::string before = ToolText(tips, window_, window_);
  EXPECT_NE(before.find("Best"), std::string::npos) << before;

  std::string error;
  std::unique_ptr<DesktopPort> port = CreateWin32DesktopPort(error);
  ASSERT_NE(port, nullptr) << error;
  CGameMonitor monitor(*port);
  StateSink sink;
  GameSnapshot dealt;
  ASSERT_NO_FATAL_FAILURE(DealAtBetMax(monitor, sink, dealt));
  advisor.WaitUntilBuilt();
  ASSERT_TRUE(advisor.ready());
  GameSnapshot hand = dealt;
  const HoldAdvisor::Advice advice = advisor.Advise(hand, 5);
  const std::string expected = advisor.DescribeAdvice(hand, advice);
  ASSERT_NE(expected.find("Best hold"), std::string::npos) << expected;
  std::string shown;
  EXPECT_TRUE(WaitFor(120, [&] { return (shown = ToolText(tips, window_, window_)) == expected; }))
      << "shown '" << shown << "', expected '" << expected << "'";
  monitor.Stop();
}

// The options dialog's fields carry the same tooltips as the Qt front's.
TEST_F(AssistantWindowTest, OptionsFieldsHaveTheirToolTips) {
  ASSERT_NO_FATAL_FAILURE(StartAssistant());
  PostMessageW(window_, WM_COMMAND, ID_PROGRAM_OPTIONS, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitFor(10, [&] {
    dialog = FindWindowW(L"#32770", L"Program options");
    return dialog != nullptr && IsWindowVisible(dialog);
  })) << "the options dialog did not open";
  HWND tips = ToolTipsOf(dialog);
  ASSERT_NE(tips, nullptr) << "the dialog has no tooltip";
  const struct {
    int id;
    const char* text;
  } fields[] = {{IDC_PLAY_BUTTON, kPlaySoundTip},
                {IDC_BROWSE_BUTTON, kBrowseSoundTip},
                {IDC_PAY_TABLE, kPayTableTip},
                {IDC_COACH, kCoachTip}};
  for (const auto& field : fields) {
    EXPECT_EQ(ToolText(tips, dialog, GetDlgItem(dialog, field.id)), field.text) << field.id;
  }
  // The pay table's edit field takes the pointer's moves: it has the tooltip too.
  HWND edit = FindWindowExW(GetDlgItem(dialog, IDC_PAY_TABLE), nullptr, L"Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(ToolText(tips, dialog, edit), kPayTableTip);
  // A field without one answers with no text.
  EXPECT_EQ(ToolText(tips, dialog, GetDlgItem(dialog, IDC_SPEED)), "");
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(WaitFor(10, [&] { return IsWindow(dialog) == FALSE; }));
}

// Program options opened from the menu and changed with the pointer and the keyboard: one
// step slower and a bet of 2, then OK. The file beside the program holds the new values and
// every line the dialog did not change, byte for byte; a read-only file is told and kept.
class OptionsByInputTest : public AssistantWindowTest {
 protected:
  // Options > Program options, clicked.
  HWND OpenOptions() {
    // The menu bar lies right above the client area; "Options" is its first item.
    POINT client{0, 0};
    if (!ClientToScreen(window_, &client)) return nullptr;
    SetForegroundWindow(window_);
    ClickAt(client.x + 20, client.y - GetSystemMetrics(SM_CYMENU) / 2);
    HWND popup = nullptr;
    if (!WaitFor(10, [&] {
          popup = FindWindowW(L"#32768", nullptr);
          return popup != nullptr && IsWindowVisible(popup);
        })) {
      return nullptr;
    }
    RECT r{};
    GetWindowRect(popup, &r);
    ClickAt(r.left + 30, r.top + GetSystemMetrics(SM_CYMENUSIZE) / 2 + 3);
    HWND dialog = nullptr;
    WaitFor(10, [&] {
      dialog = FindWindowW(L"#32770", L"Program options");
      return dialog != nullptr && IsWindowVisible(dialog);
    });
    return dialog;
  }

  // One page (one step) slower on the slider, then bet value 2 from the list, then OK.
  void SlowerAndBetTwo(HWND dialog) {
    // A click in the slider's channel well right of its thumb moves it by one page.
    HWND speed = GetDlgItem(dialog, IDC_SPEED);
    const LRESULT position = SendMessageW(speed, TBM_GETPOS, 0, 0);
    RECT slider{};
    GetWindowRect(speed, &slider);
    ASSERT_TRUE(ClickAt(slider.left + (slider.right - slider.left) * 3 / 4,
                        slider.top + (slider.bottom - slider.top) / 3));
    ASSERT_TRUE(WaitFor(10, [&] { return SendMessageW(speed, TBM_GETPOS, 0, 0) == position + 1; }))
        << "the slider stayed at " << SendMessageW(speed, TBM_GETPOS, 0, 0);
    ASSERT_TRUE(ClickOn(GetDlgItem(dialog, IDC_BET_VALUE)));
    ASSERT_TRUE(ClickOn(GetDlgItem(dialog, IDC_BET_LIST)));
    HWND list = nullptr;
    ASSERT_TRUE(WaitFor(10, [&] {
      list = FindWindowW(L"ComboLBox", nullptr);
      return list != nullptr && IsWindowVisible(list);
    })) << "the bet list did not open";
    // The second entry of the open list, "2".
    RECT open{};
    GetWindowRect(list, &open);
    const auto item = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(item, 0);
    ASSERT_TRUE(ClickAt(open.left + 10, open.top + item + item / 2 + 1));
    ASSERT_TRUE(WaitFor(10, [&] {
      return SendDlgItemMessageW(dialog, IDC_BET_LIST, CB_GETDROPPEDSTATE, 0, 0) == 0;
    }));
    ASSERT_EQ(SendDlgItemMessageW(dialog, IDC_BET_LIST, CB_GETCURSEL, 0, 0), 1);
    ASSERT_TRUE(ClickOn(GetDlgItem(dialog, IDOK)));
    ASSERT_TRUE(WaitFor(10, [&] { return IsWindow(dialog) == FALSE; })) << "OK left it open";
  }

  const std::string original_ =
      "; my own notes, kept\r\n"
      "[SPEED]\r\nPlaySpeed:=1000\r\n"
      "[GENERAL]\r\nAlwaysHint:=1\r\nAlwaysOnTop:=1\r\nMyOwnKey:=  spaced  \r\n"
      "\r\n[GAME]\r\nBetValue:=-1\r\n"
      "[ELSEWHERE]\nlf only=yes\n";
};

TEST_F(OptionsByInputTest, OkWritesTheNewValuesAndKeepsEveryUntouchedLine) {
  WriteSettings(original_);
  Settings before;
  LoadSettings(before, dir_ / "Brisolt.ini");
  ASSERT_NO_FATAL_FAILURE(StartAssistant());
  HWND dialog = OpenOptions();
  ASSERT_NE(dialog, nullptr) << "the options dialog did not open";
  wchar_t caption[64] = {};
  GetDlgItemTextW(dialog, IDC_SPEED_GROUP, caption, 64);
  EXPECT_EQ(Utf8FromWide(caption), "Play Speed 3");
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_BET_MAX), UINT{BST_CHECKED});
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SOUND_FILE)));
  ASSERT_NO_FATAL_FAILURE(SlowerAndBetTwo(dialog));
  // The window saves once the dialog has ended.
  ASSERT_TRUE(WaitFor(10, [&] { return test::ReadAll(dir_ / "Brisolt.ini") != original_; }))
      << "nothing was saved";

  const std::string saved = test::ReadAll(dir_ / "Brisolt.ini");
  Settings after;
  ASSERT_TRUE(LoadSettings(after, dir_ / "Brisolt.ini"));
  EXPECT_EQ(after.PlaySpeed, 1500) << saved;
  EXPECT_EQ(after.BetValue, 2) << saved;
  Settings expected = before;
  expected.PlaySpeed = 1500;
  expected.BetValue = 2;
  EXPECT_EQ(after, expected) << saved;
  // Every line but the two changed ones is there, in order, byte for byte.
  const std::vector<std::string> written = Lines(saved);
  std::size_t at = 0;
  for (const std::string& line : Lines(original_)) {
    if (line.starts_with("PlaySpeed:=") || line.starts_with("BetValue:=")) continue;
    while (at < written.size() && written[at] != line) ++at;
    EXPECT_LT(at, written.size()) << "lost: [" << line << "] in\n" << saved;
    if (at < written.size()) ++at;
  }
}

TEST_F(OptionsByInputTest, AReadOnlyFileIsToldAndKept) {
  WriteSettings(original_);
  ASSERT_TRUE(SetFileAttributesW((dir_ / "Brisolt.ini").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_NO_FATAL_FAILURE(StartAssistant());
  HWND dialog = OpenOptions();
  ASSERT_NE(dialog, nullptr) << "the options dialog did not open";
  ASSERT_NO_FATAL_FAILURE(SlowerAndBetTwo(dialog));
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor(10, [&] {
    box = FindWindowW(L"#32770", L"Quillon");
    return box != nullptr && IsWindowVisible(box);
  })) << "no message after the failed save";
  wchar_t text[1024] = {};
  GetDlgItemTextW(box, 0xffff, text, 1024);  // a message box's text
  const std::string said = Utf8FromWide(text);
  EXPECT_NE(said.find((dir_ / "Brisolt.ini").string()), std::string::npos) << said;
  ASSERT_TRUE(ClickOn(GetDlgItem(box, IDOK)));
  EXPECT_TRUE(WaitFor(10, [&] { return IsWindow(box) == FALSE; }));
  SetFileAttributesW((dir_ / "Brisolt.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(test::ReadAll(dir_ / "Brisolt.ini"), original_);
}

// A second start finds the first window, brings it back from the taskbar and exits 0; the
// first goes on.
TEST_F(AssistantWindowTest, SecondStartBringsTheFirstForwardAndExits) {
  ASSERT_NO_FATAL_FAILURE(StartAssistant());
  ShowWindow(window_, SW_MINIMIZE);
  ASSERT_TRUE(WaitFor(10, [&] { return IsIconic(window_) != FALSE; }));
  ASSERT_TRUE(second_.Start({exe_.string()}, (dir_ / "second.log").string()));
  const std::optional<int> status = second_.WaitExit(60);
  const std::string said = test::ReadAll(dir_ / "second.log");
  ASSERT_TRUE(status.has_value()) << "the second start kept running:\n" << said;
  EXPECT_EQ(*status, 0) << said;
  EXPECT_NE(said.find("quillon: already running for this user; brought its window to the front"),
            std::string::npos)
      << said;
  EXPECT_TRUE(WaitFor(10, [&] { return IsIconic(window_) == FALSE && IsWindowVisible(window_); }));
  EXPECT_EQ(FindWindowExW(nullptr, window_, L"" QUILLON_WINDOW_CLASS, nullptr), nullptr)
      << "a second window opened";
  EXPECT_FALSE(assistant_.WaitExit(0).has_value()) << "the first window closed";
}

// The desktop's icon for the window while it is in the tray: the one Wine docks into the X
// desktop's tray, or else Wine's own tray window where the desktop has no tray.
HWND TrayIconWindow() {
  struct Search {
    HWND found = nullptr;
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM self) {
      wchar_t name[64] = {};
      GetClassNameW(hwnd, name, 64);
      auto* search = reinterpret_cast<Search*>(self);
      if (std::wstring(name) == L"__winex11_tray_icon") search->found = hwnd;
      if (search->found == nullptr) EnumChildWindows(hwnd, Visit, self);
      return search->found == nullptr;
    }
  } search;
  EnumWindows(Search::Visit, reinterpret_cast<LPARAM>(&search));
  if (search.found != nullptr) return search.found;
  HWND standalone = FindWindowW(L"Shell_TrayWnd", nullptr);
  return standalone != nullptr && IsWindowVisible(standalone) ? standalone : nullptr;
}

// Minimised with "Minimize to tray" on, the window hides behind an icon in the desktop's
// tray; the icon's menu brings it back, and the icon goes. The pointer cannot reach an icon
// docked in this desktop's X tray, so its right click is handed to Wine's icon window as the
// window system would; the menu item is clicked with real input.
TEST_F(AssistantWindowTest, MinimizedToTrayAndRestoredFromTheIconsMenu) {
  WriteSettings("[GENERAL]\r\nMinimizeToTray:=1\r\n");
  ASSERT_NO_FATAL_FAILURE(StartAssistant());
  ASSERT_EQ(TrayIconWindow(), nullptr) << "an icon before the window went to the tray";
  ShowWindow(window_, SW_MINIMIZE);
  ASSERT_TRUE(WaitFor(10, [&] { return IsWindowVisible(window_) == FALSE; }))
      << "the window stayed on the desktop";
  HWND icon = nullptr;
  ASSERT_TRUE(WaitFor(10, [&] { return (icon = TrayIconWindow()) != nullptr; }))
      << "no icon in the tray";
  const LPARAM at = MAKELPARAM(4, 4);
  PostMessageW(icon, WM_RBUTTONDOWN, MK_RBUTTON, at);
  PostMessageW(icon, WM_RBUTTONUP, 0, at);
  HWND menu = nullptr;
  ASSERT_TRUE(WaitFor(10, [&] {
    menu = FindWindowW(L"#32768", nullptr);
    return menu != nullptr && IsWindowVisible(menu);
  })) << "the icon's menu did not open";
  RECT m{};
  GetWindowRect(menu, &m);
  ASSERT_TRUE(ClickAt(m.left + 30, m.top + GetSystemMetrics(SM_CYMENUSIZE) / 2 + 3));  // Restore
  EXPECT_TRUE(WaitFor(10, [&] { return IsWindowVisible(window_) && !IsIconic(window_); }))
      << "Restore left the window hidden";
  EXPECT_TRUE(WaitFor(10, [&] { return TrayIconWindow() == nullptr; })) << "the icon stayed";

  // Back in the tray, a second start brings it out too.
  ShowWindow(window_, SW_MINIMIZE);
  ASSERT_TRUE(WaitFor(10, [&] { return !IsWindowVisible(window_) && TrayIconWindow(); }));
  ASSERT_TRUE(second_.Start({exe_.string()}, (dir_ / "second.log").string()));
  const std::optional<int> status = second_.WaitExit(60);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << test::ReadAll(dir_ / "second.log");
  EXPECT_TRUE(WaitFor(10, [&] { return IsWindowVisible(window_) && !IsIconic(window_); }))
      << "the second start left the window in the tray";
  EXPECT_TRUE(WaitFor(10, [&] { return TrayIconWindow() == nullptr; })) << "the icon stayed";
}

// --references names the folder of reference bitmaps: a file there that is no bitmap is told
// and left out, and the window opens and closes as usual.
TEST_F(AssistantWindowTest, ReferencesFolderIsReadAndABadFileIsTold) {
  const fs::path refs = dir_ / "my refs";
  fs::create_directories(refs);
  std::ofstream(refs / "logo.bmp", std::ios::binary) << "not a bitmap";
  ASSERT_TRUE(assistant_.Start({exe_.string(), "--references", refs.string()},
                               (dir_ / "quillon.log").string()));
  ASSERT_TRUE(WaitFor(60, [&] {
    window_ = FindWindowW(L"" QUILLON_WINDOW_CLASS, nullptr);
    return window_ != nullptr && IsWindowVisible(window_);
  })) << Log();
  const std::string said = Log();
  // The path as Windows writes it, its backslashes escaped in the message.
  EXPECT_NE(said.find("my refs\\\\logo.bmp: not a 24-bit uncompressed BMP; using the compiled-in "
                      "one"),
            std::string::npos)
      << said;
  PostMessageW(window_, WM_CLOSE, 0, 0);
  const std::optional<int> status = assistant_.WaitExit(30);
  ASSERT_TRUE(status.has_value()) << "the window did not close";
  EXPECT_EQ(*status, 0);
}

// The news ticker's file from a loopback server (plain http, allowed for an address given on
// the command line): its text is in the strip at the right end of the status strip, white on
// red, and in the strip's hidden copy.
TEST_F(AssistantWindowTest, TickerFromALoopbackServerIsShownInTheStrip) {
  const std::string text = "Quillon news over loopback";
  test::LoopbackHttp server("1/1/2000 1:00 AM\r\n12/31/2099 11:00 PM\r\n600\r\nALL\r\n" + text +
                                "\r\n",
                            true);
  ASSERT_NE(server.port(), 0);
  ASSERT_NO_FATAL_FAILURE(StartAssistant({"--ticker-url", server.Url("/tickertext/ticker.txt")}));
  ASSERT_TRUE(WaitFor(60, [&] { return ControlText(window_, IDC_TICKER_TEXT) == text; }))
      << "ticker text '" << ControlText(window_, IDC_TICKER_TEXT) << "', error '"
      << ControlText(window_, IDC_TICKER_ERROR) << "'\n" << Log();
  EXPECT_EQ(server.requests(), 1);
  EXPECT_EQ(ControlText(window_, IDC_TICKER_ERROR), "");

  HWND strip = FindWindowExW(window_, nullptr, L"QuillonTickerBand", nullptr);
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(IsWindowVisible(strip));
  RECT r{};
  GetWindowRect(strip, &r);
  POINT corner{r.left, r.top};
  ScreenToClient(window_, &corner);
  const TickerPlace place = TickerPlaceIn(kDefaultFaceWidth, kDefaultFaceHeight);
  EXPECT_EQ(corner.x, place.x);
  EXPECT_EQ(corner.y, place.y);
  EXPECT_EQ(r.right - r.left, place.width);
  EXPECT_EQ(r.bottom - r.top, place.height);

  // On screen: a red band with white lettering in it.
  SetForegroundWindow(window_);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its next repaint
  std::string error;
  std::unique_ptr<DesktopPort> port = CreateWin32DesktopPort(error);
  ASSERT_NE(port, nullptr) << error;
  const WindowId id = static_cast<WindowId>(reinterpret_cast<ULONG_PTR>(window_) & 0xffffffffu);
  PixelRows shown;
  ASSERT_TRUE(port->Capture(id, PortRect{place.x, place.y, place.x + place.width, place.y + place.height}, shown));
  int red = 0, white = 0;
  for (std::size_t i = 0; i + 2 < shown.bgr.size(); i += 3) {
    const int b = shown.bgr[i], g = shown.bgr[i + 1], rr = shown.bgr[i + 2];
    if (rr == 255 && g == 0 && b == 0) ++red;
    if (rr == 255 && g == 255 && b == 255) ++white;
  }
  const int pixels = place.width * place.height;
  EXPECT_GT(red, pixels / 2) << red << " red of " << pixels;
  EXPECT_GT(white, 10) << white << " white of " << pixels;
  if (const char* keep = std::getenv("QUILLON_TEST_SHOT")) SaveBmp(shown, keep);

  PostMessageW(window_, WM_CLOSE, 0, 0);
  const std::optional<int> status = assistant_.WaitExit(30);
  ASSERT_TRUE(status.has_value()) << "the window did not close";
  EXPECT_EQ(*status, 0);
}

// A download that fails shows nothing: no strip, no text, the failure's text left for
// inspection, and the window works on (its status reads, it closes as usual). Without its
// download program beside it the window fails its download the same way.
TEST_F(AssistantWindowTest, TickerDownloadThatFailsShowsNothing) {
  const std::string record = "1/1/2000 1:00 AM\r\n12/31/2099 11:00 PM\r\n600\r\nALL\r\nnews\r\n";
  // The largest file taken is 1 MiB: one byte more, announced or not, fails.
  std::string tooLarge = record;
  tooLarge.resize((1u << 20) + 1, ' ');
  struct Case {
    const char* name;
    std::string body;  // empty: nothing listens
    bool announceLength;
    bool withHelper;
  };
  const Case cases[] = {
      {"a file too large, its length announced", tooLarge, true, true},
      {"a file too large, its length not announced", tooLarge, false, true},
      {"a refused connection", "", false, true},
      {"no download program", record, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<test::LoopbackHttp> server;
    std::string url;
    if (c.body.empty()) {
      const int port = test::LoopbackHttp::RefusingPort();
      ASSERT_NE(port, 0);
      url = "http://127.0.0.1:" + std::to_string(port) + "/ticker.txt";
    } else {
      server.emplace(c.body, c.announceLength);
      ASSERT_NE(server->port(), 0);
      url = server->Url("/ticker.txt");
    }
    if (!c.withHelper) fs::remove(dir_ / "quillon-fetch.exe");
    ASSERT_NO_FATAL_FAILURE(StartAssistant({"--ticker-url", url}));
    ASSERT_TRUE(WaitFor(90, [&] {
      return ControlText(window_, IDC_TICKER_ERROR) == "Failed to download ticker file";
    })) << "error '" << ControlText(window_, IDC_TICKER_ERROR) << "'\n" << Log();
    if (server) {
      EXPECT_EQ(server->requests(), c.withHelper ? 1 : 0);
    }
    EXPECT_EQ(ControlText(window_, IDC_TICKER_TEXT), "");
    EXPECT_EQ(FindWindowExW(window_, nullptr, L"QuillonTickerBand", nullptr), nullptr);
    const std::string status = ControlText(window_, IDC_STATUS_TEXT);  // the window answers
    EXPECT_FALSE(status.empty() || status[0] == '<') << status;
    PostMessageW(window_, WM_CLOSE, 0, 0);
    const std::optional<int> exit = assistant_.WaitExit(30);
    ASSERT_TRUE(exit.has_value()) << "the window did not close";
    EXPECT_EQ(*exit, 0);
    if (!c.withHelper) {
      EXPECT_NE(Log().find("cannot start quillon-fetch.exe: not found in"), std::string::npos)
          << Log();
    }
  }
}

// The download runs in a program of its own that ends with the window: closed while a server
// that never answers holds the download, the window closes at once and takes the download
// program with it.
TEST_F(AssistantWindowTest, TheDownloadProgramEndsWithTheWindow) {
  test::LoopbackHttp silent("", false, test::LoopbackHttp::Answer::kNever);
  ASSERT_NE(silent.port(), 0);
  ASSERT_NO_FATAL_FAILURE(StartAssistant({"--ticker-url", silent.Url("/ticker.txt")}));
  ASSERT_TRUE(WaitFor(60, [&] { return silent.requests() == 1; })) << Log();
  const std::vector<DWORD> helpers =
      test::ChildrenOf(GetProcessId(assistant_.handle()), L"quillon-fetch.exe");
  ASSERT_EQ(helpers.size(), 1u);
  HANDLE helper = OpenProcess(SYNCHRONIZE, FALSE, helpers[0]);
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(ControlText(window_, IDC_TICKER_ERROR), "");  // still waiting

  PostMessageW(window_, WM_CLOSE, 0, 0);
  const std::optional<int> status = assistant_.WaitExit(30);
  ASSERT_TRUE(status.has_value()) << "the window did not close";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(WaitForSingleObject(helper, 30000), WAIT_OBJECT_0) << "the download program stayed";
  CloseHandle(helper);
  EXPECT_TRUE(WaitFor(10, [&] { return silent.closedByClient() == 1; }));
}

// The names of the DLLs loaded in a process, in lower case.
std::vector<std::string> LoadedModules(HANDLE process) {
  std::vector<HMODULE> modules(512);
  DWORD bytes = 0;
  if (!EnumProcessModulesEx(process, modules.data(),
                            static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &bytes,
                            LIST_MODULES_ALL)) {
    return {};
  }
  modules.resize(std::min<std::size_t>(modules.size(), bytes / sizeof(HMODULE)));
  std::vector<std::string> names;
  for (HMODULE module : modules) {
    wchar_t name[MAX_PATH] = {};
    if (GetModuleBaseNameW(process, module, name, MAX_PATH) == 0) continue;
    std::string utf8 = Utf8FromWide(name);
    for (char& c : utf8) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(std::move(utf8));
  }
  return names;
}

// The DLLs of features not used in a run stay out of it: after the window is up and the
// ticker's download is done, neither the sound, file chooser or shell DLLs are loaded; the
// tray brings the shell in when it is used. The download's own (WinHTTP and the certificate
// and TLS libraries it brings) never come in: they load in the download program.
TEST_F(AssistantWindowTest, FeatureLibrariesLoadOnlyWhenUsed) {
  WriteSettings("[GENERAL]\r\nMinimizeToTray:=1\r\n");
  test::LoopbackHttp server("1/1/2000 1:00 AM\r\n12/31/2099 11:00 PM\r\n600\r\nALL\r\nnews\r\n",
                            true);
  ASSERT_NE(server.port(), 0);
  ASSERT_NO_FATAL_FAILURE(StartAssistant({"--ticker-url", server.Url("/ticker.txt")}));
  ASSERT_TRUE(WaitFor(60, [&] { return ControlText(window_, IDC_TICKER_TEXT) == "news"; }))
      << Log();
  std::vector<std::string> loaded = LoadedModules(assistant_.handle());
  const auto has = [&](const char* name) {
    return std::find(loaded.begin(), loaded.end(), name) != loaded.end();
  };
  ASSERT_TRUE(has("user32.dll")) << "the module list is not the assistant's";
  for (const char* unused : {"winmm.dll", "comdlg32.dll", "shell32.dll"}) {
    EXPECT_FALSE(has(unused)) << unused << " loaded, its feature unused";
  }
  for (const char* download : {"winhttp.dll", "crypt32.dll", "bcrypt.dll", "secur32.dll"}) {
    EXPECT_FALSE(has(download)) << download << " loaded in the window's process";
  }

  ShowWindow(window_, SW_MINIMIZE);
  ASSERT_TRUE(WaitFor(10, [&] { return IsWindowVisible(window_) == FALSE; }))
      << "the window did not go to the tray";
  loaded = LoadedModules(assistant_.handle());
  EXPECT_TRUE(has("shell32.dll")) << "the tray icon without the shell";
}

// One key pressed and released with real input.
bool PressKey(WORD key) {
  INPUT input[2] = {};
  for (INPUT& i : input) {
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = key;
  }
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  const bool sent = SendInput(2, input, sizeof(INPUT)) == 2;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return sent;
}

// The control with the keyboard focus in `window`'s thread.
HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

// The shell's handler of a URL scheme, pointed at cmd.exe writing the address it is given
// into a file, so that no browser starts; the handler before is put back at the end. (Wine
// reads the handlers from the machine's classes only, not the user's.)
class SchemeHandler {
 public:
  SchemeHandler(const std::wstring& scheme, const fs::path& file)
      : key_(scheme + L"\\shell\\open\\command") {
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key_.c_str(), 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &handle_, nullptr) != ERROR_SUCCESS) {
      return;
    }
    wchar_t before[1024] = {};
    DWORD bytes = sizeof before - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(handle_, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(before),
                         &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      before_ = before;
      beforeType_ = type;
    }
    const std::wstring command = L"\"C:\\windows\\system32\\cmd.exe\" /c echo %1>\"" +
                                 file.wstring() + L"\"";
    ok_ = Set(command, REG_SZ);
  }
  ~SchemeHandler() {
    if (handle_ == nullptr) return;
    if (before_) {
      Set(*before_, beforeType_);
    } else {
      RegDeleteValueW(handle_, nullptr);
    }
    RegCloseKey(handle_);
  }
  SchemeHandler(const SchemeHandler&) = delete;
  SchemeHandler& operator=(const SchemeHandler&) = delete;
  bool ok() const { return ok_; }

 private:
  bool Set(const std::wstring& value, DWORD type) {
    return RegSetValueExW(handle_, nullptr, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
  }

  std::wstring key_;
  HKEY handle_ = nullptr;
  std::optional<std::wstring> before_;
  DWORD beforeType_ = REG_SZ;
  bool ok_ = false;
};

// The about box's links with the keyboard alone: Tab reaches each (a dotted frame shows
// it), Enter or Space opens its address with the shell, and Escape still closes the box.
// The shell's handlers of https and mailto write the address they get into a file.
TEST_F(AssistantWindowTest, AboutLinksOpenWithTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(StartAssistant());
  struct Case {
    const char* name;
    int tabs;  // from the OK button, which has the focus first
    int link;
    WORD key;
    std::wstring scheme;
    std::string address;
  };
  const Case cases[] = {
      {"the e-mail link with Space", 1, IDC_EMAIL_LINK, VK_SPACE, L"mailto", SupportMailAddress()},
      {"the web link with Enter", 2, IDC_WEB_LINK, VK_RETURN, L"https", MakerWebSiteAddress()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path opened = dir_ / "opened.txt";
    fs::remove(opened);
    const SchemeHandler handler(c.scheme, opened);
    ASSERT_TRUE(handler.ok());
    PostMessageW(window_, WM_COMMAND, ID_APP_ABOUT, 0);
    HWND about = nullptr;
    ASSERT_TRUE(WaitFor(10, [&] {
      about = FindWindowW(L"#32770", L"About Quillon");
      return about != nullptr && IsWindowVisible(about);
    })) << "the about box did not open";
    SetForegroundWindow(about);
    ASSERT_TRUE(WaitFor(10, [&] { return GetForegroundWindow() == about; }));
    for (int i = 0; i < c.tabs; ++i) ASSERT_TRUE(PressKey(VK_TAB));
    HWND link = GetDlgItem(about, c.link);
    ASSERT_TRUE(WaitFor(10, [&] { return FocusOf(about) == link; }))
        << "Tab did not reach the link";
    ASSERT_TRUE(PressKey(c.key));
    std::string said;
    EXPECT_TRUE(WaitFor(30, [&] {
      said = test::ReadAll(opened);
      return said.find(c.address) != std::string::npos;
    })) << "the shell was handed '" << said << "'";
    ASSERT_TRUE(IsWindow(about)) << "opening the link closed the box";
    // The handler's console may have come to the front: the box again, its link focused.
    SetForegroundWindow(about);
    ASSERT_TRUE(WaitFor(10, [&] { return GetForegroundWindow() == about; }));
    ASSERT_TRUE(WaitFor(10, [&] { return FocusOf(about) == link; }))
        << "the link lost the focus to " << FocusOf(about);
    ASSERT_TRUE(PressKey(VK_ESCAPE));
    EXPECT_TRUE(WaitFor(10, [&] { return IsWindow(about) == FALSE; }))
        << "Escape on a link left the box open";
  }
}

// The menus and the string table compiled into quillon.exe are the shared ones, item by item
// and text by text.
TEST(AssistantResources, MenusAndStringsAreTheSharedOnes) {
  HMODULE exe = LoadLibraryExW(std::filesystem::path(QUILLON_EXE).c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr) << GetLastError();
  const auto text = [](HMENU menu, UINT position) {
    wchar_t buffer[128] = {};
    GetMenuStringW(menu, position, buffer, 128, MF_BYPOSITION);
    return Utf8FromWide(buffer);
  };
  const auto sameItems = [&](HMENU menu, std::span<const MenuItem> items) {
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(items.size()));
    for (UINT i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(i);
      if (items[i].id == 0) {
        EXPECT_NE(GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR, 0u);
        continue;
      }
      EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(i)), static_cast<UINT>(items[i].id));
      EXPECT_EQ(text(menu, i), items[i].text);
    }
  };
  HMENU bar = LoadMenuW(exe, MAKEINTRESOURCEW(IDR_MAIN_MENU));
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), static_cast<int>(MainMenus().size()));
  for (UINT i = 0; i < MainMenus().size(); ++i) {
    SCOPED_TRACE(MainMenus()[i].title);
    EXPECT_EQ(text(bar, i), MainMenus()[i].title);
    sameItems(GetSubMenu(bar, static_cast<int>(i)), MainMenus()[i].items);
  }
  DestroyMenu(bar);
  HMENU tray = LoadMenuW(exe, MAKEINTRESOURCEW(IDR_TRAY_MENU));
  ASSERT_NE(tray, nullptr);
  sameItems(GetSubMenu(tray, 0), TrayMenuItems());
  DestroyMenu(tray);
  for (const StringEntry& entry : kStringTable) {
    wchar_t buffer[512] = {};
    LoadStringW(exe, static_cast<UINT>(entry.id), buffer, 512);
    EXPECT_EQ(Utf8FromWide(buffer), entry.text) << entry.id;
  }
  FreeLibrary(exe);
}

// --help, --version and usage errors answer on the files the program was started with.
TEST_F(AssistantWindowTest, CommandLineAnswersWithoutAWindow) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string said;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: quillon [--ticker-url URL] [--references DIR] [--history FILE|none]\n"},
      {{"-V"}, 0, "quillon " QUILLON_VERSION "\nLicence: MIT\n"},
      {{"--bogus"}, 2, "quillon: unknown option \"--bogus\"\nTry 'quillon --help'"},
      {{"-style", "fusion"}, 2, "quillon: unknown option \"-style\""},
      {{"--history"}, 2, "quillon: --history needs a file, or none"},
      {{"--references"}, 2, "quillon: --references needs a folder"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::vector<std::string> argv = {exe_.string()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const fs::path log = dir_ / ("out" + std::to_string(++n) + ".log");
    test::WinProcess run;
    ASSERT_TRUE(run.Start(argv, log.string()));
    const std::optional<int> status = run.WaitExit(60);
    ASSERT_TRUE(status.has_value()) << c.args[0] << " opened something";
    EXPECT_EQ(*status, c.status) << c.args[0];
    // Text written on Windows ends its lines with CR LF.
    std::string said = test::ReadAll(log);
    std::erase(said, '\r');
    EXPECT_NE(said.find(c.said), std::string::npos) << c.args[0] << ": " << said;
  }
  EXPECT_EQ(FindWindowW(L"" QUILLON_WINDOW_CLASS, nullptr), nullptr);
}

#ifdef HISTORY_EXE
// The records of a CSV text (CR LF ends each; a CR more where standard output was text), each
// split at its commas: the hand history's columns hold no comma and no quote.
std::vector<std::vector<std::string>> CsvRecords(const std::string& csv) {
  std::vector<std::vector<std::string>> records;
  for (std::size_t at = 0; at < csv.size();) {
    std::size_t end = csv.find("\r\n", at);
    if (end == std::string::npos) end = csv.size();
    std::vector<std::string> cells;
    std::string line = csv.substr(at, end - at);
    while (line.ends_with('\r')) line.pop_back();
    for (std::size_t from = 0;;) {
      const std::size_t comma = line.find(',', from);
      cells.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    records.push_back(std::move(cells));
    at = end + 2;
  }
  return records;
}

std::string Joined(const std::vector<std::string>& cards) {
  std::string text;
  for (const std::string& card : cards) text += (text.empty() ? "" : " ") + card;
  return text;
}

// The top-level windows of `windowClass` that belong to `process`.
std::vector<HWND> WindowsOf(DWORD process, const wchar_t* windowClass) {
  struct Search {
    DWORD process;
    const wchar_t* windowClass;
    std::vector<HWND> found;
  } search{process, windowClass, {}};
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner == s.process && std::wstring(name) == s.windowClass) s.found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A part of the screen as the user sees it, saved as a 24-bit BMP.
void SaveScreenRect(const RECT& r, const fs::path& file) {
  PixelRows rows;
  rows.width = r.right - r.left;
  rows.height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, rows.width, rows.height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, rows.width, rows.height, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = rows.width;
  info.bmiHeader.biHeight = -rows.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  const int stride = (rows.width * 3 + 3) & ~3;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) * rows.height);
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(rows.height), bits.data(), &info, DIB_RGB_COLORS);
  rows.bgr.resize(static_cast<std::size_t>(rows.width) * rows.height * 3);
  for (int y = 0; y < rows.height; ++y) {
    std::copy_n(bits.begin() + static_cast<std::ptrdiff_t>(y) * stride, rows.width * 3,
                rows.bgr.begin() + static_cast<std::ptrdiff_t>(y) * rows.width * 3);
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  SaveBmp(rows, file);
}

class AssistantHistoryTest : public AssistantWindowTest {
 protected:
  // Waits until the best-value tables are built (the rules advise until then), clicks START,
  // lets autoplay play at least `hands` hands and clicks STOP; then waits until no hand is
  // under way on the table's side.
  void Autoplay(std::size_t hands) {
    ASSERT_TRUE(WaitFor(120, [&] {
      return ControlText(window_, IDC_STATUS_TEXT) == "Monitoring game" &&
             ControlText(window_, IDC_FACE_TIP_TEXT).starts_with("Best expected value, pay table");
    })) << ControlText(window_, IDC_STATUS_TEXT) << " / " << ControlText(window_, IDC_FACE_TIP_TEXT)
        << "\n" << Log();
    HWND start = GetDlgItem(window_, IDC_START);
    const auto started = [&] { return Shown(window_, IDC_STOP) && !Shown(window_, IDC_START); };
    for (int attempt = 0; attempt < 3 && !started(); ++attempt) {
      ASSERT_TRUE(ClickOn(start));
      WaitFor(5, started);
    }
    ASSERT_TRUE(started()) << "START did not start autoplay";
    ASSERT_TRUE(WaitFor(300, [&] { return Hands().size() >= hands; }))
        << Hands().size() << " hands; status " << ControlText(window_, IDC_STATUS_TEXT);
    const auto stopped = [&] { return Shown(window_, IDC_START) && !Shown(window_, IDC_STOP); };
    for (int attempt = 0; attempt < 3 && !stopped(); ++attempt) {
      ASSERT_TRUE(ClickWithInput(GetDlgItem(window_, IDC_STOP)));
      WaitFor(5, stopped);
    }
    ASSERT_TRUE(stopped()) << "STOP did not stop autoplay";
    // A DRAW already queued when STOP came still finishes its hand.
    std::this_thread::sleep_for(std::chrono::seconds(3));
  }

  // Closes the assistant as the user does, so that it ends its session.
  void CloseAssistant() {
    PostMessageW(window_, WM_CLOSE, 0, 0);
    ASSERT_EQ(assistant_.WaitExit(60), std::optional<int>(0)) << Log();
  }

  std::vector<std::vector<std::string>> HistoryCsv(const fs::path& history) {
    test::WinProcess show;
    const fs::path out = dir_ / "hands.csv";
    EXPECT_TRUE(show.Start({HISTORY_EXE, "hands", "--csv", "--history", history.string()},
                           out.string()));
    EXPECT_EQ(show.WaitExit(60), std::optional<int>(0)) << test::ReadAll(out);
    return CsvRecords(test::ReadAll(out));
  }

  // A person's three hands, two of them worse than the best hold (the test below).
  void PlayAsAPerson(bool inStatusStrip);

  DWORD AssistantProcess() {
    DWORD process = 0;
    GetWindowThreadProcessId(window_, &process);
    return process;
  }
};

// Autoplay in best-value mode with --history FILE: every hand the table logged is in the
// history as the table logged it (dealt cards, hold, final cards, payout), chosen by autoplay
// and costing nothing; the statistics window shows the session's figures from the same file.
TEST_F(AssistantHistoryTest, AutoplayedHandsAreRecordedAsTheTableLoggedThem) {
  WriteSettings("[SPEED]\nPlaySpeed:=100\n[GAME]\nBetValue:=3\n[STRATEGY]\nStrategy:=best\n");
  const fs::path history = dir_ / "my hands.sqlite";
  ASSERT_NO_FATAL_FAILURE(StartTable());
  ASSERT_NO_FATAL_FAILURE(StartAssistant({"--history", history.string()}));
  ASSERT_NO_FATAL_FAILURE(Autoplay(10));
  const std::vector<test::LoggedHand> hands = Hands();
  ASSERT_GE(hands.size(), 10u);
  // The STATS panel counts no mistake of autoplay's.
  EXPECT_EQ(ControlText(window_, IDC_MISTAKES_TEXT), "");

  // The statistics window, from the main menu's command: this session's figures.
  PostMessageW(window_, WM_COMMAND, MAKEWPARAM(ID_STATISTICS, 0), 0);
  HWND stats = nullptr;
  ASSERT_TRUE(WaitFor(30, [&] {
    stats = FindWindowW(L"" QUILLON_STATISTICS_CLASS, nullptr);
    return stats != nullptr && IsWindowVisible(stats);
  }));
  const std::string n = std::to_string(hands.size());
  std::string figures;
  ASSERT_TRUE(WaitFor(120, [&] {
    figures = ControlText(stats, IDC_STATS_TEXT);
    return figures.find("Long-run return of that play\t") != std::string::npos &&
           figures.find("working it out") == std::string::npos;
  })) << figures;
  for (const std::string& line :
       {"Hands\t" + n + " (" + n + " complete, 0 incomplete)\r\n",
        "Tokens bet\t" + std::to_string(3 * hands.size()) + "\r\n",
        std::string("Mistakes\t0, costing 0.00 tokens (0.00 % of the bet)\r\n"),
        std::string("Probabilities for\tfull-pay, best value, bet 3\r\n"),
        std::string("Final hand\tCount\tFrequency\tProbability\tExpected count\r\n")}) {
    EXPECT_NE(figures.find(line), std::string::npos) << line << "in\n" << figures;
  }
  long long won = 0;
  for (const test::LoggedHand& h : hands) won += h.payout;
  EXPECT_NE(figures.find("Tokens won\t" + std::to_string(won) + "\r\n"), std::string::npos)
      << figures;
  RECT shown{};
  GetWindowRect(stats, &shown);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // for the picture only
  SaveScreenRect(shown, dir_ / "statistics.bmp");
  if (const char* keep = std::getenv("QUILLON_TEST_STATS_SHOT")) SaveScreenRect(shown, keep);

  // Export: the hands shown, into the file named in the save dialog.
  const fs::path exported = dir_ / "exported.csv";
  PostMessageW(stats, WM_COMMAND, MAKEWPARAM(IDC_STATS_EXPORT, BN_CLICKED), 0);
  HWND save = nullptr;
  ASSERT_TRUE(WaitFor(30, [&] {
    save = FindWindowW(L"#32770", L"Export the hands");
    return save != nullptr && IsWindowVisible(save);
  }));
  // The file name box: the combo box of the Explorer-style dialog, or its edit control.
  const std::wstring name = exported.wstring();
  for (int id : {0x47c, 0x480}) {
    if (HWND box = GetDlgItem(save, id)) {
      SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
  }
  SendMessageW(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(save, IDOK)));
  ASSERT_TRUE(WaitFor(30, [&] { return fs::exists(exported) && FindWindowW(L"#32770", L"Export the hands") == nullptr; }));
  ASSERT_NO_FATAL_FAILURE(CloseAssistant());

  const auto records = HistoryCsv(history);
  // The export holds the hands the window showed: the finished ones, as the history lists them.
  const auto exportedRecords = CsvRecords(test::ReadAll(exported));
  ASSERT_EQ(exportedRecords.size(), hands.size() + 1);
  ASSERT_GE(records.size(), exportedRecords.size());
  for (std::size_t i = 0; i < exportedRecords.size(); ++i) {
    EXPECT_EQ(exportedRecords[i], records[i]) << "record " << i;
  }
  ASSERT_GE(records.size(), 2u);
  const std::vector<std::string>& header = records[0];
  const auto column = [&header](const char* name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const std::size_t complete = column("complete"), dealt = column("dealt"), held = column("held"),
                    final = column("final"), payout = column("payout"), chooser = column("chooser"),
                    cost = column("cost"), bet = column("bet");
  ASSERT_LT(cost, header.size());
  // The hands in the order played; a hand dealt but not drawn when the window closed follows
  // them, marked incomplete.
  ASSERT_GE(records.size(), hands.size() + 1);
  ASSERT_LE(records.size(), hands.size() + 2);
  for (std::size_t i = 0; i < hands.size(); ++i) {
    const std::vector<std::string>& r = records[i + 1];
    ASSERT_EQ(r.size(), header.size());
    const test::LoggedHand& h = hands[i];
    std::string marks;
    for (int mark : h.held) marks += static_cast<char>('0' + mark);
    EXPECT_EQ(r[complete], "1") << "hand " << h.hand;
    EXPECT_EQ(r[bet], "3") << "hand " << h.hand;
    EXPECT_EQ(r[dealt], Joined(h.dealt)) << "hand " << h.hand;
    EXPECT_EQ(r[held], marks) << "hand " << h.hand;
    EXPECT_EQ(r[final], Joined(h.final)) << "hand " << h.hand;
    EXPECT_EQ(r[payout], std::to_string(h.payout)) << "hand " << h.hand;
    EXPECT_EQ(r[chooser], "autoplay") << "hand " << h.hand;
    ASSERT_FALSE(r[cost].empty()) << "hand " << h.hand;
    EXPECT_EQ(std::stod(r[cost]), 0.0) << "hand " << h.hand;
  }
  if (records.size() == hands.size() + 2) {
    EXPECT_EQ(records.back()[complete], "0");
    EXPECT_EQ(records.back()[chooser], "autoplay");
  }
}

// A file that is not a hand history: the window says so once, beside itself, and on
// standard error once; autoplay goes on, and the file keeps every byte.
TEST_F(AssistantHistoryTest, AFileThatIsNotADatabaseIsToldOnceAndKept) {
  WriteSettings("[SPEED]\nPlaySpeed:=100\n[GAME]\nBetValue:=1\n[STRATEGY]\nStrategy:=best\n");
  const fs::path history = dir_ / "notes.sqlite";
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += "These are my notes, not a hand history. " + std::to_string(i) + "\n";
  std::ofstream(history, std::ios::binary) << bytes;
  ASSERT_NO_FATAL_FAILURE(StartTable());
  ASSERT_NO_FATAL_FAILURE(StartAssistant({"--history", history.string()}));
  HWND notice = nullptr;
  ASSERT_TRUE(WaitFor(60, [&] {
    const std::vector<HWND> found = WindowsOf(AssistantProcess(), kNoticeWindowClass);
    notice = found.empty() ? nullptr : found.front();
    return notice != nullptr && IsWindowVisible(notice);
  })) << Log();
  const std::string told = ControlText(notice, 1);
  EXPECT_TRUE(told.starts_with("The hand history " + history.string() + " cannot be used: "))
      << told;
  EXPECT_TRUE(told.ends_with("; recording nothing.")) << told;
  // Out of the table's way, as the user would put it.
  RECT beside{};
  GetWindowRect(window_, &beside);
  SetWindowPos(notice, nullptr, beside.left, beside.bottom + 8, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (const char* keep = std::getenv("QUILLON_TEST_NOTICE_SHOT")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // for the picture only
    RECT shown{};
    GetWindowRect(notice, &shown);
    SaveScreenRect(shown, keep);
  }

  ASSERT_NO_FATAL_FAILURE(Autoplay(4));
  EXPECT_EQ(WindowsOf(AssistantProcess(), kNoticeWindowClass).size(), 1u);
  ASSERT_NO_FATAL_FAILURE(CloseAssistant());
  const std::string log = Log();
  // Standard error shows the file's name escaped (Windows' separators doubled).
  const std::string said = "notes.sqlite cannot be used: it is not a hand history";
  const std::size_t first = log.find(said);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(said, first + 1), std::string::npos) << "told twice:\n" << log;
  EXPECT_EQ(test::ReadAll(history), bytes);
}

#ifdef HOLD_EXE
// Every hold of five cards with its expected payout per coin at five coins, and the best one,
// as quillon-hold --ev prints them: the test's own measure of a hold's cost.
struct HoldValuesOf {
  std::map<std::string, double> values;
  std::string best;
};
HoldValuesOf EvOf(const fs::path& dir, const std::string& cards) {
  std::vector<std::string> argv{HOLD_EXE, "--ev"};
  for (std::size_t at = 0; at < cards.size();) {
    const std::size_t space = std::min(cards.find(' ', at), cards.size());
    argv.push_back(cards.substr(at, space - at));
    at = space + 1;
  }
  const fs::path out = dir / "ev.txt";
  fs::remove(out);
  test::WinProcess hold;
  HoldValuesOf result;
  if (!hold.Start(argv, out.string()) || hold.WaitExit(60) != std::optional<int>(0)) return result;
  std::istringstream lines(test::ReadAll(out));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string marks;
    double value = 0;
    if (!(fields >> marks >> value) || marks.size() != 5 ||
        marks.find_first_not_of("01") != std::string::npos) {
      continue;
    }
    result.values[marks] = value;
    if (line.find("<- best") != std::string::npos) result.best = marks;
  }
  return result;
}

std::string HeldCards(const std::string& cards, const std::string& marks) {
  std::istringstream in(cards);
  std::string text, card;
  for (std::size_t i = 0; in >> card; ++i) {
    if (i < marks.size() && marks[i] == '1') text += (text.empty() ? "" : " ") + card;
  }
  return text.empty() ? "nothing" : text;
}

std::string TwoPlaces(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A person plays three hands on the table with real clicks while the window watches: on the
// two where nothing is held, though something was worth holding, the window shows the coach's
// note where the options say (the DISPLAY panel, or the status strip with `inStatusStrip`) and
// in the face's tooltip, and its tally; the history has each hand as the table logged it,
// chosen by the person, with the cost quillon-hold's values give.
void AssistantHistoryTest::PlayAsAPerson(bool inStatusStrip) {
  WriteSettings(std::string("[SPEED]\nPlaySpeed:=100\n[GAME]\nBetValue:=-1\n[STRATEGY]\nStrategy:=best\n") +
                (inStatusStrip ? "[COACH]\nShow:=status\n" : ""));
  const std::vector<std::string> deals = {"Kd Qd Jd 7h 2c 3s 4s 5s 6s 8s",
                                          "As Ah 9c 4d 2s 3c 5d 6h 7c 8d",
                                          "Jk 5c 9h 2d Ks 3s 4h 6d 7s 8h"};
  const std::set<std::size_t> mistakes = {0, 2};  // nothing held
  {
    std::ofstream file(dir_ / "deals.txt", std::ios::binary);
    for (const std::string& d : deals) file << d << "\n";
  }
  std::vector<HoldValuesOf> expected;
  for (const std::string& d : deals) {
    expected.push_back(EvOf(dir_, d.substr(0, 14)));
    ASSERT_EQ(expected.back().values.size(), 32u) << d;
    ASSERT_NE(expected.back().best, "00000") << d;
  }
  const fs::path history = dir_ / "history.sqlite";
  ASSERT_NO_FATAL_FAILURE(StartTable({"--deals", (dir_ / "deals.txt").string()}));
  ASSERT_NO_FATAL_FAILURE(StartAssistant({"--history", history.string()}));
  ASSERT_TRUE(WaitFor(120, [&] {
    return ControlText(window_, IDC_FACE_TIP_TEXT).starts_with("Best expected value, pay table");
  })) << ControlText(window_, IDC_FACE_TIP_TEXT) << "\n" << Log();

  // The person's clicks: a monitor of the test's own, which clicks with SendInput.
  std::string error;
  std::unique_ptr<DesktopPort> port = CreateWin32DesktopPort(error);
  ASSERT_NE(port, nullptr) << error;
  CGameMonitor monitor(*port);
  StateSink sink;
  monitor.SetCommandDelayMs(0);
  monitor.Start(&sink);
  int told = 0;
  double total = 0;
  for (std::size_t i = 0; i < deals.size(); ++i) {
    ASSERT_TRUE(WaitFor(60, [&] { return sink.state() == AwaitingBet || sink.state() == ReadyToDeal; }))
        << "hand " << i + 1 << " state " << sink.state();
    monitor.QueueCommand(ClickBetMax, 0);
    ASSERT_TRUE(WaitFor(20, [&] { return sink.state() == ReadyToDeal && monitor.bet() == 5; }))
        << "hand " << i + 1;
    monitor.QueueCommand(ClickDeal, 0);
    ASSERT_TRUE(WaitFor(20, [&] {
      GameSnapshot dealt;
      monitor.CopySnapshot(dealt);
      if (sink.state() != HandDealt) return false;
      for (const CardSlot& slot : dealt.slots) {
        if (slot.present == 0) return false;
      }
      return true;
    })) << "hand " << i + 1;
    const std::string hold = mistakes.count(i) != 0 ? "00000" : expected[i].best;
    for (int c = 0; c < 5; ++c) {
      if (hold[c] == '1') monitor.QueueCommand(ClickCard, c);
    }
    ASSERT_TRUE(WaitFor(20, [&] {
      GameSnapshot dealt;
      monitor.CopySnapshot(dealt);
      for (int c = 0; c < 5; ++c) {
        if ((dealt.slots[c].notHeld == 0) != (hold[c] == '1')) return false;
      }
      return true;
    })) << "hand " << i + 1 << " hold " << hold;
    monitor.QueueCommand(ClickDraw, 0);
    ASSERT_TRUE(WaitFor(20, [&] { return Hands().size() == i + 1; })) << "hand " << i + 1;

    const std::string dealt = deals[i].substr(0, 14);
    if (mistakes.count(i) == 0) {
      // A best hold: the note of the hand before goes.
      EXPECT_TRUE(WaitFor(20, [&] { return ControlText(window_, IDC_COACH_TEXT).empty(); }))
          << "hand " << i + 1 << ": " << ControlText(window_, IDC_COACH_TEXT);
      continue;
    }
    const double cost = (expected[i].values[expected[i].best] - expected[i].values[hold]) * 5;
    ++told;
    total += cost;
    const std::string note = "Not the best hold\nHeld nothing\nBest was " +
                             HeldCards(dealt, expected[i].best) + "\nCost " + TwoPlaces(cost) +
                             " tokens";
    const std::string status = "Best " + HeldCards(dealt, expected[i].best) + ", cost " + TwoPlaces(cost);
    // The note stays until the next deal: read before dealing again.
    if (inStatusStrip) {
      EXPECT_TRUE(WaitFor(20, [&] { return ControlText(window_, IDC_STATUS_TEXT) == status; }))
          << "hand " << i + 1 << ": " << ControlText(window_, IDC_STATUS_TEXT) << "\nexpected\n"
          << status;
      EXPECT_EQ(ControlText(window_, IDC_COACH_TEXT), "");
    } else {
      EXPECT_TRUE(WaitFor(20, [&] { return ControlText(window_, IDC_COACH_TEXT) == note; }))
          << "hand " << i + 1 << ": " << ControlText(window_, IDC_COACH_TEXT) << "\nexpected\n"
          << note;
    }
    EXPECT_TRUE(ControlText(window_, IDC_FACE_TIP_TEXT).starts_with("Held nothing: best was "))
        << ControlText(window_, IDC_FACE_TIP_TEXT);
    EXPECT_TRUE(WaitFor(10, [&] {
      return ControlText(window_, IDC_MISTAKES_TEXT) ==
             "Mistakes: " + std::to_string(told) + " (" + TwoPlaces(total) + ")";
    })) << ControlText(window_, IDC_MISTAKES_TEXT);
    const char* keep = std::getenv(inStatusStrip ? "QUILLON_TEST_COACH_STATUS_SHOT" : "QUILLON_TEST_COACH_SHOT");
    if (i == 0 && keep != nullptr) {
      // For the picture only: the pointer rests over the DISPLAY panel for its tooltip.
      RECT shown{};
      GetWindowRect(window_, &shown);
      SetCursorPos((shown.left + shown.right) / 2, shown.top + 90);
      std::this_thread::sleep_for(std::chrono::milliseconds(2000));
      shown.right += 160;
      shown.bottom += 40;
      SaveScreenRect(shown, keep);
    }
  }
  monitor.Stop();
  ASSERT_NO_FATAL_FAILURE(CloseAssistant());

  const std::vector<test::LoggedHand> hands = Hands();
  ASSERT_EQ(hands.size(), deals.size());
  const auto records = HistoryCsv(history);
  ASSERT_EQ(records.size(), deals.size() + 1);
  const std::vector<std::string>& header = records[0];
  const auto column = [&header](const char* name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const std::size_t dealtAt = column("dealt"), heldAt = column("held"), finalAt = column("final"),
                    payoutAt = column("payout"), chooserAt = column("chooser"),
                    bestAt = column("best_hold"), costAt = column("cost");
  ASSERT_LT(costAt, header.size());
  for (std::size_t i = 0; i < deals.size(); ++i) {
    const std::vector<std::string>& r = records[i + 1];
    ASSERT_EQ(r.size(), header.size());
    std::string marks;
    for (int mark : hands[i].held) marks += static_cast<char>('0' + mark);
    EXPECT_EQ(r[dealtAt], Joined(hands[i].dealt)) << "hand " << i + 1;
    EXPECT_EQ(r[heldAt], marks) << "hand " << i + 1;
    EXPECT_EQ(r[finalAt], Joined(hands[i].final)) << "hand " << i + 1;
    EXPECT_EQ(r[payoutAt], std::to_string(hands[i].payout)) << "hand " << i + 1;
    EXPECT_EQ(r[chooserAt], "person") << "hand " << i + 1;
    EXPECT_EQ(r[bestAt], expected[i].best) << "hand " << i + 1;
    const double cost = mistakes.count(i) != 0
                            ? (expected[i].values[expected[i].best] - expected[i].values["00000"]) * 5
                            : 0.0;
    ASSERT_FALSE(r[costAt].empty()) << "hand " << i + 1;
    EXPECT_NEAR(std::stod(r[costAt]), cost, 1e-4) << "hand " << i + 1;
  }
}

TEST_F(AssistantHistoryTest, APersonsWorseHoldIsCoachedInTheDisplayPanelAndRecorded) {
  PlayAsAPerson(false);
}

TEST_F(AssistantHistoryTest, APersonsWorseHoldIsCoachedInTheStatusStripAndRecorded) {
  PlayAsAPerson(true);
}
#endif
#endif

}  // namespace
}  // namespace quillon
