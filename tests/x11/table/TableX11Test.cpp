// The practice table as the assistant meets it: a separate quillon-table process on a
// private Xvfb + fluxbox desktop, found, clicked and captured through the X11 port, its
// screen read back with the reference bitmaps and its hands read from its hand log.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "monitor/DibImage.h"
#include "platform/x11/X11Desktop.h"
#include "sim/CanvasRenderer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/XSessionSuite.h"
#include "tools/table/ReferenceCuts.h"

namespace quillon::table {
namespace {

// Polls `done` every few milliseconds for up to fifteen seconds.
bool Eventually(const std::function<bool()>& done) {
  return test::Eventually(done, 15, 10);
}

// One quillon-table process with the given arguments.
struct TableProcess : test::ChildProcess {
  explicit TableProcess(std::vector<std::string> args) {
    args.insert(args.begin(), QUILLON_TABLE_PROGRAM);
    Start(args);
  }
};

class TableX11Test : public test::XSessionSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(XSessionSuite::SetUp());
    dir_ = std::filesystem::temp_directory_path() /
           ("quillon-table-x11-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    log_ = (dir_ / "hands.log").string();
    for (int id : {205, 206, 296, 297, 303, 207, 304, 267, 290}) {
      ASSERT_TRUE(LoadFromResource(refs_[id], id)) << id;
    }
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string WriteDeals(const std::string& text) {
    const std::string path = (dir_ / "deals.txt").string();
    std::ofstream(path) << text;
    return path;
  }

  // The table's canvas and its top-level window, once they are on the desktop. While the
  // window manager is still reparenting, its untitled frame can stand in the list for the
  // table's own window; only the titled window is taken.
  bool FindTable() {
    return Eventually([this] {
      for (WindowId top : port_->TopLevelWindows()) {
        if (port_->Title(top).empty()) continue;
        for (WindowId w : port_->Descendants(top)) {
          std::string cls;
          if (port_->ClassName(w, cls) && cls == "SunAwtCanvas") {
            top_ = top;
            canvas_ = w;
            return true;
          }
        }
      }
      return false;
    });
  }

  // Waits until `window` shows `shown` and stays put on the screen, so that a click aimed
  // at it cannot land where the window manager had it a moment before.
  bool Settled(WindowId window, const std::function<bool()>& shown) {
    PortPoint last{-1, -1};
    return Eventually([&] {
      PortPoint p{0, 0};
      if (!port_->ClientToScreen(window, p)) return false;
      const bool still = p.x == last.x && p.y == last.y;
      last = p;
      return still && shown();
    });
  }

  // The dialog's answer window, once its answers are drawn and it has found its place.
  WindowId LeaveDialogAnswers() {
    WindowId dialog = 0;
    if (!Eventually([&] {
          return (dialog = port_->FindTopLevel("SunAwtDialog", "Leave Game?")) != 0;
        })) {
      return 0;
    }
    const WindowId answers = port_->FirstChild(dialog);
    const PixelRows drawn = Crop(RenderLeaveDialog(""), kStayAnswer);
    const bool ready = answers != 0 && Settled(answers, [&] {
      DibImage shot;
      PixelRows rows;
      return CaptureClientRect(*port_, answers, &kStayAnswer, shot) && ToPixelRows(shot, rows) &&
             rows.bgr == drawn.bgr;
    });
    return ready ? answers : 0;
  }

  bool Capture(const PortRect& rect, DibImage& out, WindowId window = 0) {
    const PortRect shifted{rect.left + dx_, rect.top, rect.right + dx_, rect.bottom};
    return CaptureClientRect(*port_, window ? window : canvas_, window ? &rect : &shifted, out);
  }

  bool Shows(int id, const PortRect& rect) {
    DibImage sample;
    return Capture(rect, sample) && MatchWhole(refs_[id], sample);
  }

  bool ShowsEventually(int id, const PortRect& rect) {
    return Eventually([&] { return Shows(id, rect); });
  }

  std::optional<int> Bet() {
    DibImage sample;
    if (!Capture(kBetField, sample)) return std::nullopt;
    for (int n = 0; n < 5; ++n) {
      if (MatchCell(CellRect{6 * n, 0, 6 * n + 6, 9}, refs_[304], sample)) return n + 1;
    }
    return std::nullopt;
  }

  std::optional<std::int64_t> Tokens() {
    DibImage field;
    if (!Capture(kTokenField, field)) return std::nullopt;
    std::int64_t value = 0;
    bool found = false;
    for (int x = 0; x <= 100; ++x) {
      for (int d = 0; d <= 9; ++d) {
        if (MatchWhiteGlyph(field, x, refs_[207], d)) {
          value = value * 10 + d;
          found = true;
          break;
        }
      }
    }
    return found ? std::optional<std::int64_t>(value) : std::nullopt;
  }

  // "Kh", "Jk", or "" when the position shows no recognisable card.
  std::string CardAt(int position) {
    const int x = kCardX[position];
    DibImage suit, rank;
    if (!Capture(SuitRect(x), suit) || !Capture(RankRect(x), rank)) return "";
    int s = -1, r = -1;
    for (int n = 0; n < 5 && s < 0; ++n) {
      if (MatchCell(CellRect{15 * n, 0, 15 * n + 15, 10}, refs_[267], suit)) s = n;
    }
    for (int n = 0; n < 14 && r < 0; ++n) {
      if (MatchCell(CellRect{10 * n, 0, 10 * n + 10, 20}, refs_[290], rank) ||
          MatchCell(CellRect{10 * n, 20, 10 * n + 10, 40}, refs_[290], rank)) {
        r = n;
      }
    }
    if (s < 0 || r < 0) return "";
    if (r == 13) return "Jk";
    return std::string{"23456789TJQKA"[r], "dhsc"[s]};
  }

  // A left click at a point of `window`'s client area, through XTest as the monitor sends it.
  void ClickIn(WindowId window, int x, int y) {
    PortPoint p{x, y};
    ASSERT_TRUE(port_->ClientToScreen(window, p));
    std::int32_t w = 0, h = 0;
    port_->ScreenSize(w, h);
    port_->MoveAbsolute(static_cast<std::int32_t>(65535.0 / (w - 1) * p.x),
                        static_cast<std::int32_t>(65535.0 / (h - 1) * p.y));
    port_->LeftDown();
    port_->LeftUp();
  }
  void Click(const PortRect& target) {
    ClickIn(canvas_, (target.left + target.right) / 2 + dx_, (target.top + target.bottom) / 2);
  }
  void ClickCard(int position) { Click(CardClickRect(kCardX[position])); }

  std::vector<std::string> LogLines() {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool LogHasLines(std::size_t n) {
    return Eventually([&] { return LogLines().size() >= n; });
  }

  std::filesystem::path dir_;
  std::string log_;
  std::map<int, DibImage> refs_;  // the reference bitmaps by resource id
  WindowId top_ = 0, canvas_ = 0;
  int dx_ = 0;  // -6 on a table drawn further left
};

TEST_F(TableX11Test, PlaysAHandWithTheMouseAndLogsIt) {
  // A pair of kings beside four hearts; the draw brings the third king and the joker.
  TableProcess table({"--hand-log", log_, "--deals", WriteDeals("Kh Kd 2h 7h 9h Ks 3c Jk 4d 5s\n")});
  ASSERT_TRUE(table.started());
  ASSERT_TRUE(FindTable());
  EXPECT_EQ(port_->Title(top_), "Joker Poker - Lumo Games - Browser");
  ASSERT_TRUE(Settled(canvas_, [&] { return Shows(205, kLogoSquare); }));
  // Before the first bet: BET ONE and no DEAL.
  EXPECT_TRUE(Shows(206, kBetOneRect));
  EXPECT_FALSE(Shows(296, kDealRect));
  EXPECT_EQ(Tokens(), std::optional<std::int64_t>(1000));

  Click(kBetOneRect);
  ASSERT_TRUE(Eventually([&] { return Bet() == 1; }));
  Click(kBetOneRect);
  ASSERT_TRUE(Eventually([&] { return Bet() == 2; }));
  ASSERT_TRUE(ShowsEventually(296, kDealRect));
  Click(kDealRect);
  ASSERT_TRUE(ShowsEventually(297, kDealRect));
  EXPECT_FALSE(Shows(206, kBetOneRect));  // no BET ONE while cards are out
  const std::vector<std::string> dealt{CardAt(0), CardAt(1), CardAt(2), CardAt(3), CardAt(4)};
  EXPECT_EQ(dealt, (std::vector<std::string>{"Kh", "Kd", "2h", "7h", "9h"}));
  EXPECT_EQ(Tokens(), std::optional<std::int64_t>(998));

  ClickCard(0);
  ClickCard(1);
  ClickCard(3);
  ClickCard(3);  // held and released again
  ASSERT_TRUE(ShowsEventually(303, HeldRect(kCardX[0])));
  ASSERT_TRUE(ShowsEventually(303, HeldRect(kCardX[1])));
  EXPECT_FALSE(Shows(303, HeldRect(kCardX[2])));
  ASSERT_TRUE(Eventually([&] { return !Shows(303, HeldRect(kCardX[3])); }));

  Click(kDealRect);  // DRAW
  ASSERT_TRUE(LogHasLines(1));
  EXPECT_EQ(LogLines()[0],
            "{\"hand\":1,\"bet\":2,\"dealt\":[\"Kh\",\"Kd\",\"2h\",\"7h\",\"9h\"],"
            "\"held\":[1,1,0,0,0],\"final\":[\"Kh\",\"Kd\",\"Ks\",\"3c\",\"Jk\"],"
            "\"category\":\"four of a kind\",\"payout\":40,\"tokens\":1038}");
  // Back on the bet screen with the bet kept: BET ONE and DEAL, bet 2, tokens paid.
  ASSERT_TRUE(ShowsEventually(296, kDealRect));
  EXPECT_TRUE(Shows(206, kBetOneRect));
  EXPECT_EQ(Bet(), std::optional<int>(2));
  EXPECT_EQ(Tokens(), std::optional<std::int64_t>(1038));
}

TEST_F(TableX11Test, LeaveGameDialogStaysAndRefillsThenLeaves) {
  TableProcess table({"--hand-log", log_, "--tokens", "2", "--leave-every", "2", "--deals",
                      WriteDeals("2c 4d 6h 8s Tc 3c 5d 7h 9s Jd\n"
                                 "2d 4h 6s 8c Td 3d 5h 7s 9c Jh\n")});
  ASSERT_TRUE(table.started());
  ASSERT_TRUE(FindTable());
  ASSERT_TRUE(Settled(canvas_, [&] { return Shows(206, kBetOneRect); }));
  Click(kBetOneRect);
  Click(kBetOneRect);
  ASSERT_TRUE(ShowsEventually(296, kDealRect));
  Click(kDealRect);
  ASSERT_TRUE(ShowsEventually(297, kDealRect));
  Click(kDealRect);  // a losing hand spends the last two tokens

  const WindowId answers = LeaveDialogAnswers();
  ASSERT_NE(answers, 0u);
  ClickIn(answers, 148, 63);  // the right answer: stay
  ASSERT_TRUE(Eventually([&] { return port_->FindTopLevel("SunAwtDialog", "Leave Game?") == 0; }));
  ASSERT_TRUE(Eventually([&] { return Tokens() == 2; }));  // refilled to the start value
  ASSERT_TRUE(LogHasLines(1));
  EXPECT_NE(LogLines()[0].find("\"payout\":0,\"tokens\":0}"), std::string::npos) << LogLines()[0];

  // Second hand: the table asks again (every two hands), and the left answer leaves.
  ASSERT_TRUE(ShowsEventually(296, kDealRect));
  Click(kDealRect);
  ASSERT_TRUE(ShowsEventually(297, kDealRect));
  Click(kDealRect);
  const WindowId answers2 = LeaveDialogAnswers();
  ASSERT_NE(answers2, 0u);
  ClickIn(answers2, 109, 63);  // the left answer: leave
  EXPECT_EQ(table.WaitExit(), std::optional<int>(0));
  ASSERT_TRUE(LogHasLines(2));
  EXPECT_NE(LogLines()[1].find("\"hand\":2,"), std::string::npos) << LogLines()[1];
}

TEST_F(TableX11Test, ShiftedFunTableAndClosingTheWindow) {
  TableProcess table({"--fun", "--shift-left", "--tokens", "300"});
  ASSERT_TRUE(table.started());
  ASSERT_TRUE(FindTable());
  EXPECT_NE(port_->Title(top_).find("Fun"), std::string::npos) << port_->Title(top_);
  // The logo is where a table drawn 6 pixels further left has it, and only there.
  dx_ = -kShiftLeftPixels;
  ASSERT_TRUE(Settled(canvas_, [&] { return Shows(205, kLogoSquare); }));
  dx_ = 0;
  EXPECT_FALSE(Shows(205, kLogoSquare));
  dx_ = -kShiftLeftPixels;
  EXPECT_EQ(Tokens(), std::optional<std::int64_t>(300));
  Click(kBetMaxRect);
  ASSERT_TRUE(Eventually([&] { return Bet() == 5; }));

  // The window manager's close button sends WM_DELETE_WINDOW; the table ends cleanly.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  };
  xcb_client_message_event_t msg{};
  msg.response_type = XCB_CLIENT_MESSAGE;
  msg.format = 32;
  msg.window = top_;
  msg.type = atom("WM_PROTOCOLS");
  msg.data.data32[0] = atom("WM_DELETE_WINDOW");
  xcb_send_event(c, 0, top_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&msg));
  xcb_flush(c);
  EXPECT_EQ(table.WaitExit(), std::optional<int>(0));
  xcb_disconnect(c);
}

TEST_F(TableX11Test, BadOptionsExitWithStatusTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--bogus"}, {"--tokens", "zero"}, {"--deals", "/nonexistent"}}) {
    TableProcess table(args);
    ASSERT_TRUE(table.started());
    EXPECT_EQ(table.WaitExit(), std::optional<int>(2)) << args[0];
  }
}

}  // namespace
}  // namespace quillon::table
