#include "window/OptionsRules.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/SettingsPrint.h"

namespace quillon {
namespace {

// Opening the dialog and pressing OK at once gives back the settings, wherever the lists
// and the slider can show them; the rest comes back as the dialog's defaults.
TEST(OptionsRules, OkWithoutChangesKeepsWhatTheDialogCanShow) {
  const struct {
    const char* name;
    std::function<void(Settings&)> set;
    std::function<void(Settings&)> afterOk;
  } cases[] = {
      {"defaults", [](Settings&) {}, [](Settings&) {}},
      {"every flag off, best value",
       [](Settings& s) {
         s.AlwaysOnTop = s.AlwaysHint = s.MinimizeToTray = s.AlwaysPlayAgain = 0;
         s.PlaySoundOnStart = 0, s.Strategy = "best", s.PayTable = "/tmp/my table.txt";
       },
       [](Settings&) {}},
      {"flags other than 1 count as on", [](Settings& s) { s.AlwaysHint = 7; },
       [](Settings& s) { s.AlwaysHint = 1; }},
      {"negative speed", [](Settings& s) { s.PlaySpeed = -600; },
       [](Settings& s) { s.PlaySpeed = 0; }},
      {"speed far beyond the slider", [](Settings& s) { s.PlaySpeed = 2'000'000'000; },
       [](Settings& s) { s.PlaySpeed = 4500; }},
      {"each play time on the list", [](Settings& s) { s.PlayTime = 24; }, [](Settings&) {}},
      {"play time off the list", [](Settings& s) { s.PlayTime = -5; },
       [](Settings& s) { s.PlayTime = Settings{}.PlayTime; }},
      {"random bet", [](Settings& s) { s.BetValue = 0; }, [](Settings&) {}},
      {"bet 5", [](Settings& s) { s.BetValue = 5; }, [](Settings&) {}},
      {"bet off the list", [](Settings& s) { s.BetValue = 6; },
       [](Settings& s) { s.BetValue = -1; }},
      {"coach off, shown in the status strip",
       [](Settings& s) { s.Coach = 0, s.CoachPlace = "status"; }, [](Settings&) {}},
      {"unknown coach place", [](Settings& s) { s.CoachPlace = "popup"; },
       [](Settings& s) { s.CoachPlace = "display"; }},
      {"unknown strategy word", [](Settings& s) { s.Strategy = "greedy"; },
       [](Settings& s) { s.Strategy = "rules"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings in;
    c.set(in);
    Settings out = in;
    ApplyForm(FormForSettings(in), false, false, out);
    Settings expected = in;
    c.afterOk(expected);
    EXPECT_EQ(out, expected);
  }
}

TEST(OptionsRules, TextBoxesAreTakenOnlyWhenEdited) {
  Settings in;
  in.SoundFile = "/tmp/\xff\xfe-not-utf8.wav";
  in.PayTable = "/tmp/\xff-table.txt";
  OptionsForm form = FormForSettings(in);
  // What a front shows of such names differs from the bytes; untouched, the bytes stay.
  form.soundFile = "/tmp/\uFFFD\uFFFD-not-utf8.wav";
  form.payTable = "/tmp/\uFFFD-table.txt";
  Settings out = in;
  ApplyForm(form, false, false, out);
  EXPECT_EQ(out.SoundFile, in.SoundFile);
  EXPECT_EQ(out.PayTable, in.PayTable);

  const struct {
    const char* typed;
    const char* stored;
  } tables[] = {
      {"  double-bonus\t", "double-bonus"},
      {"\xc2\xa0\xe3\x80\x80/tmp/t.txt\xe2\x80\xa9\n", "/tmp/t.txt"},  // Unicode spaces too
      {" \xe2\x80\x8b ", "\xe2\x80\x8b"},  // a zero-width space is no space
      {"", "full-pay"},
      {" \t ", "full-pay"},
      {"a b", "a b"},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.typed);
    form.payTable = t.typed;
    form.soundFile = "ding.wav";
    ApplyForm(form, true, true, out);
    EXPECT_EQ(out.PayTable, t.stored);
    EXPECT_EQ(out.SoundFile, "ding.wav");
  }
}

TEST(OptionsRules, ListsSpeedCaptionAndEnabling) {
  const OptionsForm form = FormForSettings(Settings{});
  ASSERT_GE(form.playTimeIndex, 0);
  EXPECT_STREQ(PlayTimeChoices()[static_cast<std::size_t>(form.playTimeIndex)].text, "NeverStop");
  EXPECT_STREQ(BetChoices()[static_cast<std::size_t>(form.betIndex)].text, "1");
  EXPECT_EQ(SpeedCaption(7), "Play Speed 7");
  EXPECT_EQ(SpeedCaption(10), "Play Speed 10");

  OptionsForm f;
  f.playSoundOnStart = false, f.alwaysPlayAgain = true;
  EXPECT_FALSE(f.SoundControlsEnabled());
  EXPECT_TRUE(f.PlayTimeEnabled());
  // Nothing chosen in a list writes the lists' "no entry".
  f.playTimeIndex = -1, f.betMax = false, f.betIndex = -1;
  Settings s;
  ApplyForm(f, false, false, s);
  EXPECT_EQ(s.PlayTime, -1);
  EXPECT_EQ(s.BetValue, -1);
}

}  // namespace
}  // namespace quillon
