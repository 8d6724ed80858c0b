#include "window/HandCoach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "control/AutoplayController.h"
#include "control/HoldAdvisor.h"
#include "monitor/GameMonitor.h"
#include "settings/Settings.h"
#include "tests/support/RecordingMonitor.h"
#include "window/DisplayScene.h"
#include "window/FaceInputs.h"

namespace quillon {
namespace {

using history::HandRow;

// A finished hand of K♦ Q♦ J♦ 7♥ 2♣ as the history values it: best is the three diamonds.
HandRow Hand(const char* held, std::optional<double> cost, const char* chooser = "person",
             const char* rulesHold = "11100") {
  HandRow row;
  row.complete = true;
  row.chooser = chooser;
  row.dealt = "Kd Qd Jd 7h 2c";
  row.held = held;
  row.bestHold = "11100";
  row.rulesHold = rulesHold;
  row.cost = cost;
  return row;
}

Settings Mode(const char* strategy, int coach = 1, const char* place = "display") {
  Settings s;
  s.Strategy = strategy;
  s.Coach = coach;
  s.CoachPlace = place;
  return s;
}

TEST(HandCoach, SaysWhatAWorseHoldCostAndOnlyThat) {
  const struct {
    const char* name;
    HandRow row;
    bool rulesMode;
    std::optional<std::string> toolTip;  // none: the coach says nothing
    std::vector<std::string> panel;
    std::string status;
  } cases[] = {
      {"the best hold made", Hand("11100", 0.0), false, std::nullopt, {}, ""},
      {"the best hold made, rules mode", Hand("11100", 0.0), true, std::nullopt, {}, ""},
      {"a worse hold",
       Hand("10010", 0.41),
       false,
       "Held K\u2666 7\u2665: best was K\u2666 Q\u2666 J\u2666 (cost 0.41 tokens)",
       {"Not the best hold", "Held Kd 7h", "Best was Kd Qd Jd", "Cost 0.41 tokens"},
       "Best Kd Qd Jd, cost 0.41"},
      {"nothing held",
       Hand("00000", 1.5),
       false,
       "Held nothing: best was K\u2666 Q\u2666 J\u2666 (cost 1.50 tokens)",
       {"Not the best hold", "Held nothing", "Best was Kd Qd Jd", "Cost 1.50 tokens"},
       "Best Kd Qd Jd, cost 1.50"},
      {"a worse hold of the person's own in rules mode",
       Hand("10010", 0.41),
       true,
       "Held K\u2666 7\u2665: best was K\u2666 Q\u2666 J\u2666 (cost 0.41 tokens)",
       {"Not the best hold", "Held Kd 7h", "Best was Kd Qd Jd", "Cost 0.41 tokens"},
       "Best Kd Qd Jd, cost 0.41"},
      {"the rules' hold was the mistake",
       Hand("10010", 0.41, "person", "10010"),
       true,
       "Held K\u2666 7\u2665 as the rules advise: best was K\u2666 Q\u2666 J\u2666 (cost 0.41 "
       "tokens). The rules' hold was the mistake here.",
       {"The rules' hold was wrong", "Held Kd 7h as advised", "Best was Kd Qd Jd",
        "Cost 0.41 tokens"},
       "Rules' hold cost 0.41"},
      {"the same hold in best mode is the person's mistake",
       Hand("10010", 0.41, "person", "10010"),
       false,
       "Held K\u2666 7\u2665: best was K\u2666 Q\u2666 J\u2666 (cost 0.41 tokens)",
       {"Not the best hold", "Held Kd 7h", "Best was Kd Qd Jd", "Cost 0.41 tokens"},
       "Best Kd Qd Jd, cost 0.41"},
      {"a tiny cost is still a mistake",
       Hand("10010", 0.001),
       false,
       "Held K\u2666 7\u2665: best was K\u2666 Q\u2666 J\u2666 (cost under 0.01 tokens)",
       {"Not the best hold", "Held Kd 7h", "Best was Kd Qd Jd", "Cost under 0.01 tokens"},
       "Best Kd Qd Jd, cost under 0.01"},
      {"autoplay's hold", Hand("10010", 0.41, "autoplay"), true, std::nullopt, {}, ""},
      {"not valued (a card not read)", Hand("10010", std::nullopt), false, std::nullopt, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<CoachNote> note = CoachHand(c.row, c.rulesMode);
    ASSERT_EQ(note.has_value(), c.toolTip.has_value());
    if (!note) continue;
    EXPECT_EQ(note->toolTip, *c.toolTip);
    EXPECT_EQ(note->panelLines, c.panel);
    EXPECT_EQ(note->statusText, c.status);
  }
}

TEST(HandCoach, TensAndTheJokerInTheTooltip) {
  HandRow row = Hand("11000", 0.2);
  row.dealt = "Td Jk 9c 8c 2h";
  row.bestHold = "01110";
  const std::optional<CoachNote> note = CoachHand(row, false);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->toolTip,
            "Held 10\u2666 Joker: best was Joker 9\u2663 8\u2663 (cost 0.20 tokens)");
  EXPECT_EQ(note->panelLines[1], "Held Td Jk");
}

// The session's tally: only the person's judged hands count; the note follows the person's
// last hand; the coach switched off shows nothing but keeps counting.
TEST(HandCoach, TallyAndNoteFollowThePersonsHands) {
  HandCoach coach;
  const Settings best = Mode("best");
  EXPECT_EQ(coach.MistakesText(best), "");  // nothing judged yet: the STATS panel as it was
  coach.OnHand(Hand("10010", 0.41, "autoplay"), best);
  EXPECT_EQ(coach.MistakesText(best), "");
  EXPECT_EQ(coach.Note(best), nullptr);

  coach.OnHand(Hand("11100", 0.0), best);
  EXPECT_EQ(coach.MistakesText(best), "Mistakes: 0 (0.00)");
  EXPECT_EQ(coach.Note(best), nullptr);

  coach.OnHand(Hand("10010", 0.41), best);
  ASSERT_NE(coach.Note(best), nullptr);
  EXPECT_EQ(coach.Note(best)->statusText, "Best Kd Qd Jd, cost 0.41");
  coach.OnHand(Hand("00000", 1.5), best);
  EXPECT_EQ(coach.MistakesText(best), "Mistakes: 2 (1.91)");
  EXPECT_EQ(coach.mistakes(), 2);
  EXPECT_DOUBLE_EQ(coach.totalCost(), 1.91);

  // Autoplay's hand leaves the person's note; the person's good hand clears it.
  coach.OnHand(Hand("11100", 0.0, "autoplay"), best);
  EXPECT_NE(coach.Note(best), nullptr);
  const Settings off = Mode("best", 0);
  EXPECT_EQ(coach.Note(off), nullptr);
  EXPECT_EQ(coach.MistakesText(off), "");
  coach.OnHand(Hand("10010", 0.41), off);  // counted while off, shown once on again
  EXPECT_EQ(coach.MistakesText(best), "Mistakes: 3 (2.32)");
  coach.OnHand(Hand("11100", 0.0), best);
  EXPECT_EQ(coach.Note(best), nullptr);
  EXPECT_EQ(coach.MistakesText(best), "Mistakes: 3 (2.32)");
}

// Where the window shows it: in the DISPLAY panel or the status strip as chosen, never over a
// newly dealt hand, and in the tooltip; the tally in the STATS panel while the coach is on.
class NoHost final : public ControllerHost {
 public:
  std::uint32_t TickCount() override { return 0; }
  PortPoint CursorPos() override { return {}; }
  void StartTimer1() override {}
  void KillTimer1() override {}
  void UpdateLayout() override {}
  void InvalidateAll() override {}
};

TEST(HandCoach, TheFaceShowsTheNoteWhereChosenUntilTheNextDeal) {
  HandCoach coach;
  coach.OnHand(Hand("10010", 0.41), Mode("best"));
  const auto texts = [](const PaintInputs& in) {
    std::vector<std::string> out;
    const DisplayScene scene = BuildDisplayScene(in, PanelArtSizes{}, 227, 328);
    for (const SceneItem& item : scene.items) {
      if (const auto* t = std::get_if<SceneText>(&item)) out.push_back(t->text);
    }
    return out;
  };
  const auto has = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  const char* tip = "Held K\u2666 7\u2665: best was K\u2666 Q\u2666 J\u2666 (cost 0.41 tokens)";
  struct Case {
    const char* name;
    Settings settings;
    std::int32_t state;
    bool inPanel, inStatus;
  } cases[] = {
      {"display panel", Mode("rules"), AwaitingBet, true, false},
      {"status strip", Mode("rules", 1, "status"), ReadyToDeal, false, true},
      {"next hand dealt", Mode("rules"), HandDealt, false, false},
      {"coach off", Mode("rules", 0), AwaitingBet, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingMonitor monitor;
    monitor.stateWord = c.state;
    NoHost host;
    AutoplayController controller(monitor, c.settings, host);
    HoldAdvisor advisor;
    const FaceReading plain = ReadFace(monitor, c.settings, controller, advisor, false);
    const FaceReading face = ReadFace(monitor, c.settings, controller, advisor, false, &coach);
    const std::vector<std::string> shown = texts(face.inputs);
    EXPECT_EQ(has(shown, "Best was Kd Qd Jd"), c.inPanel);
    EXPECT_EQ(has(shown, "Best Kd Qd Jd, cost 0.41"), c.inStatus);
    EXPECT_EQ(has(shown, plain.inputs.status), !c.inStatus);
    EXPECT_EQ(has(shown, "Mistakes: 1 (0.41)"), c.settings.Coach != 0);
    EXPECT_EQ(face.toolTip, c.inPanel || c.inStatus ? tip : plain.toolTip);
    // A face with the coach's texts differs from one without, so the window repaints for it.
    EXPECT_EQ(PaintsAlike(face.inputs, plain.inputs), c.settings.Coach == 0);
    // Collapsed, only the status strip shows.
    const FaceReading small = ReadFace(monitor, c.settings, controller, advisor, true, &coach);
    EXPECT_EQ(has(texts(small.inputs), "Best Kd Qd Jd, cost 0.41"), c.inStatus);
    EXPECT_FALSE(has(texts(small.inputs), "Best was Kd Qd Jd"));
  }
}

}  // namespace
}  // namespace quillon
