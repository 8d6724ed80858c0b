#include "ui/qt/OptionsDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <functional>
#include <vector>

#include "tests/support/SettingsPrint.h"

namespace quillon {
namespace {

template <typename T>
T* Get(const COptionsDlg& dlg, int id) {
  auto* control = qobject_cast<T*>(dlg.Control(id));
  EXPECT_NE(control, nullptr) << "control " << id;
  return control;
}

// A shown dialog over the given settings; its play and browse actions are recorded.
struct OpenDialog {
  explicit OpenDialog(const Settings& s) {
    dlg.settings = s;
    dlg.playSound = [this](const QString& name) { played.push_back(name); };
    dlg.browseForFile = [this](QWidget*) { return browseAnswer; };
    dlg.show();
  }
  QSlider* speed() { return Get<QSlider>(dlg, COptionsDlg::IDC_SPEED); }
  QComboBox* playTime() { return Get<QComboBox>(dlg, COptionsDlg::IDC_PLAY_TIME); }
  QComboBox* betList() { return Get<QComboBox>(dlg, COptionsDlg::IDC_BET_LIST); }
  QRadioButton* betValue() { return Get<QRadioButton>(dlg, COptionsDlg::IDC_BET_VALUE); }
  QRadioButton* betMax() { return Get<QRadioButton>(dlg, COptionsDlg::IDC_BET_MAX); }
  QString speedCaption() { return Get<QGroupBox>(dlg, COptionsDlg::IDC_SPEED_GROUP)->title(); }
  QLineEdit* soundFile() { return Get<QLineEdit>(dlg, COptionsDlg::IDC_SOUND_FILE); }
  void Click(int id) { Get<QAbstractButton>(dlg, id)->click(); }
  bool Enabled(int id) { return dlg.Control(id)->isEnabled(); }

  COptionsDlg dlg;
  std::vector<QString> played;
  QString browseAnswer;
};

struct ShowCase {
  const char* name;
  std::function<void(Settings&)> set;
  int position;
  const char* playTime;
  bool betMax;
  const char* bet;  // selected bet entry, "" for none
  std::function<void(Settings&)> afterOk;  // the settings OK gives, applied to the input
};

TEST(OptionsDlg, ShowsTheSettingsAndOkComputesTheThreeFields) {
  const ShowCase cases[] = {
      {"defaults", [](Settings&) {}, 2, "NeverStop", true, "1", [](Settings&) {}},
      {"speed between steps", [](Settings& s) { s.PlaySpeed = 750; }, 2, "NeverStop", true, "1",
       [](Settings& s) { s.PlaySpeed = 500; }},
      {"fastest", [](Settings& s) { s.PlaySpeed = 0; }, 1, "NeverStop", true, "1", [](Settings&) {}},
      {"slowest", [](Settings& s) { s.PlaySpeed = 4500; }, 10, "NeverStop", true, "1",
       [](Settings&) {}},
      {"slower than the slider", [](Settings& s) { s.PlaySpeed = 10000; }, 10, "NeverStop", true,
       "1", [](Settings& s) { s.PlaySpeed = 4500; }},
      {"play time off the list", [](Settings& s) { s.PlayTime = 3; }, 2, "NeverStop", true, "1",
       [](Settings& s) { s.PlayTime = 0; }},
      {"play time on the list", [](Settings& s) { s.PlayTime = 16; }, 2, "16 hour", true, "1",
       [](Settings&) {}},
      {"random bet", [](Settings& s) { s.BetValue = 0; }, 2, "NeverStop", false, "Random",
       [](Settings&) {}},
      {"fixed bet", [](Settings& s) { s.BetValue = 4; }, 2, "NeverStop", false, "4",
       [](Settings&) {}},
      {"bet off the list", [](Settings& s) { s.BetValue = 9; }, 2, "NeverStop", true, "1",
       [](Settings& s) { s.BetValue = -1; }},
      {"flags and sound file",
       [](Settings& s) {
         s.AlwaysOnTop = 0, s.AlwaysHint = 0, s.MinimizeToTray = 1, s.AlwaysPlayAgain = 0;
         s.PlaySoundOnStart = 1, s.SoundFile = "/tmp/ding.wav";
       },
       2, "NeverStop", true, "1", [](Settings&) {}},
  };
  for (const ShowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Settings in;
    c.set(in);
    OpenDialog d(in);
    EXPECT_EQ(d.speed()->value(), c.position);
    EXPECT_EQ(d.speedCaption(), QString("Play Speed %1").arg(c.position));
    EXPECT_EQ(d.playTime()->currentText(), c.playTime);
    EXPECT_EQ(d.betMax()->isChecked(), c.betMax);
    EXPECT_EQ(d.betValue()->isChecked(), !c.betMax);
    EXPECT_EQ(d.betList()->currentText(), c.bet);
    EXPECT_EQ(Get<QCheckBox>(d.dlg, COptionsDlg::IDC_MINIMIZE_TO_TRAY)->isChecked(),
              in.MinimizeToTray != 0);
    EXPECT_EQ(d.soundFile()->text().toStdString(), in.SoundFile);

    d.Click(COptionsDlg::IDOK_BUTTON);
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
    Settings expected = in;
    c.afterOk(expected);
    EXPECT_EQ(d.dlg.settings, expected);
  }
}

TEST(OptionsDlg, EnablingFollowsTheCheckBoxes) {
  Settings s;
  s.PlaySoundOnStart = 0;
  s.AlwaysPlayAgain = 0;
  OpenDialog d(s);
  const int soundControls[] = {COptionsDlg::IDC_SOUND_FILE, COptionsDlg::IDC_PLAY_BUTTON,
                               COptionsDlg::IDC_BROWSE_BUTTON};
  for (int id : soundControls) EXPECT_FALSE(d.Enabled(id)) << id;
  EXPECT_FALSE(d.Enabled(COptionsDlg::IDC_PLAY_TIME));

  d.Click(COptionsDlg::IDC_PLAY_SOUND);
  for (int id : soundControls) EXPECT_TRUE(d.Enabled(id)) << id;
  EXPECT_FALSE(d.Enabled(COptionsDlg::IDC_PLAY_TIME));

  d.Click(COptionsDlg::IDC_ALWAYS_PLAY_AGAIN);
  EXPECT_TRUE(d.Enabled(COptionsDlg::IDC_PLAY_TIME));

  d.Click(COptionsDlg::IDC_PLAY_SOUND);
  d.Click(COptionsDlg::IDC_ALWAYS_PLAY_AGAIN);
  for (int id : soundControls) EXPECT_FALSE(d.Enabled(id)) << id;
  EXPECT_FALSE(d.Enabled(COptionsDlg::IDC_PLAY_TIME));
}

TEST(OptionsDlg, SpeedCaptionFollowsTheSliderWhileItMoves) {
  OpenDialog d(Settings{});
  EXPECT_EQ(d.speedCaption(), "Play Speed 2");
  d.speed()->setSliderDown(true);
  d.speed()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(d.speedCaption(), "Play Speed 3");
  d.speed()->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(d.speedCaption(), "Play Speed 10");
  d.speed()->setSliderDown(false);
  d.Click(COptionsDlg::IDOK_BUTTON);
  EXPECT_EQ(d.dlg.settings.PlaySpeed, 4500);
}

TEST(OptionsDlg, OpeningTheBetListChoosesBetValue) {
  OpenDialog d(Settings{});  // bet max
  ASSERT_TRUE(d.betMax()->isChecked());
  d.betList()->showPopup();
  d.betList()->hidePopup();
  EXPECT_TRUE(d.betValue()->isChecked());
  EXPECT_FALSE(d.betMax()->isChecked());
  d.betList()->setCurrentIndex(d.betList()->findText("3"));
  d.Click(COptionsDlg::IDOK_BUTTON);
  EXPECT_EQ(d.dlg.settings.BetValue, 3);
}

TEST(OptionsDlg, PlayUsesTheTypedNameAndBrowseFillsTheBox) {
  Settings s;
  s.PlaySoundOnStart = 1;
  OpenDialog d(s);
  d.soundFile()->setText("typed.wav");
  d.Click(COptionsDlg::IDC_PLAY_BUTTON);
  EXPECT_EQ(d.played, std::vector<QString>{"typed.wav"});
  EXPECT_EQ(d.dlg.settings.SoundFile, "Brisolt.wav") << "nothing is taken before OK";

  d.browseAnswer = "/sounds/chime.wav";
  d.Click(COptionsDlg::IDC_BROWSE_BUTTON);
  EXPECT_EQ(d.soundFile()->text(), "/sounds/chime.wav");
  d.browseAnswer.clear();  // cancelled
  d.Click(COptionsDlg::IDC_BROWSE_BUTTON);
  EXPECT_EQ(d.soundFile()->text(), "/sounds/chime.wav");
}

TEST(OptionsDlg, DefaultResetsTheControlsAndCancelKeepsTheSettings) {
  Settings mine;
  mine.AlwaysOnTop = 0, mine.MinimizeToTray = 1, mine.PlaySpeed = 3000, mine.PlayTime = 8;
  mine.BetValue = 2, mine.SoundFile = "mine.wav", mine.PlaySoundOnStart = 1;
  const Settings before = mine;

  bool sawDefaults = false;
  const bool ok = RunOptionsDialog(mine, nullptr, [&](COptionsDlg& dlg) {
    dlg.show();
    qobject_cast<QPushButton*>(dlg.Control(COptionsDlg::IDC_DEFAULT))->click();
    sawDefaults = qobject_cast<QSlider*>(dlg.Control(COptionsDlg::IDC_SPEED))->value() == 2 &&
                  qobject_cast<QCheckBox*>(dlg.Control(COptionsDlg::IDC_ALWAYS_ON_TOP))->isChecked() &&
                  !dlg.Control(COptionsDlg::IDC_SOUND_FILE)->isEnabled() &&
                  qobject_cast<QLineEdit*>(dlg.Control(COptionsDlg::IDC_SOUND_FILE))->text() ==
                      "Brisolt.wav" &&
                  qobject_cast<QRadioButton*>(dlg.Control(COptionsDlg::IDC_BET_MAX))->isChecked();
    qobject_cast<QPushButton*>(dlg.Control(COptionsDlg::IDCANCEL_BUTTON))->click();
    return dlg.result();
  });
  EXPECT_TRUE(sawDefaults);
  EXPECT_FALSE(ok);
  EXPECT_EQ(mine, before);
}

TEST(OptionsDlg, OkHandsTheEditedCopyBack) {
  Settings mine;
  const bool ok = RunOptionsDialog(mine, nullptr, [](COptionsDlg& dlg) {
    dlg.show();
    qobject_cast<QPushButton*>(dlg.Control(COptionsDlg::IDC_DEFAULT))->click();
    qobject_cast<QCheckBox*>(dlg.Control(COptionsDlg::IDC_ALWAYS_ON_TOP))->click();
    qobject_cast<QSlider*>(dlg.Control(COptionsDlg::IDC_SPEED))->setValue(5);
    qobject_cast<QPushButton*>(dlg.Control(COptionsDlg::IDOK_BUTTON))->click();
    return dlg.result();
  });
  EXPECT_TRUE(ok);
  Settings expected;
  expected.AlwaysOnTop = 0;
  expected.PlaySpeed = 2000;
  EXPECT_EQ(mine, expected);
}

TEST(OptionsDlg, StrategyAndPayTableTransfer) {
  const struct {
    int strategyIndex;
    const char* typed;
    const char* strategy;
    const char* payTable;
  } cases[] = {
      {1, "17-7-5", "best", "17-7-5"},
      {1, "  /home/me/my table.txt ", "best", "/home/me/my table.txt"},
      {0, "", "rules", "full-pay"},  // an empty box means the default table
  };
  for (const auto& c : cases) {
    Settings mine;
    const bool ok = RunOptionsDialog(mine, nullptr, [&](COptionsDlg& dlg) {
      dlg.show();
      qobject_cast<QComboBox*>(dlg.Control(COptionsDlg::IDC_STRATEGY))->setCurrentIndex(c.strategyIndex);
      qobject_cast<QComboBox*>(dlg.Control(COptionsDlg::IDC_PAY_TABLE))->setEditText(c.typed);
      qobject_cast<QPushButton*>(dlg.Control(COptionsDlg::IDOK_BUTTON))->click();
      return dlg.result();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(mine.Strategy, c.strategy) << c.typed;
    EXPECT_EQ(mine.PayTable, c.payTable) << c.typed;
  }

  // The controls show the settings, and Default puts back the rules and full pay.
  Settings mine;
  mine.Strategy = "best";
  mine.PayTable = "17-7-5";
  bool shown = false, reset = false;
  RunOptionsDialog(mine, nullptr, [&](COptionsDlg& dlg) {
    dlg.show();
    auto* strategy = qobject_cast<QComboBox*>(dlg.Control(COptionsDlg::IDC_STRATEGY));
    auto* table = qobject_cast<QComboBox*>(dlg.Control(COptionsDlg::IDC_PAY_TABLE));
    shown = strategy->currentData().toString() == "best" && table->currentText() == "17-7-5";
    qobject_cast<QPushButton*>(dlg.Control(COptionsDlg::IDC_DEFAULT))->click();
    reset = strategy->currentData().toString() == "rules" && table->currentText() == "full-pay";
    qobject_cast<QPushButton*>(dlg.Control(COptionsDlg::IDCANCEL_BUTTON))->click();
    return dlg.result();
  });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(reset);
  EXPECT_EQ(mine.Strategy, "best");
}

}  // namespace
}  // namespace quillon
