// COptionsDlg: the "Program options" dialog. It edits a copy of the nine settings; the
// caller copies them in before running it and takes them back only when it ends with OK.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "settings/Settings.h"
#include "window/OptionsRules.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace quillon {

class COptionsDlg : public QDialog {
 public:
  enum ControlId {
    IDC_ALWAYS_ON_TOP = 1005,
    IDC_ALWAYS_HINT = 1006,
    IDC_MINIMIZE_TO_TRAY = 1007,
    IDC_ALWAYS_PLAY_AGAIN = 1008,
    IDC_PLAY_TIME = 1009,
    IDC_PLAY_SOUND = 1010,
    IDC_SOUND_FILE = 1011,
    IDC_PLAY_BUTTON = 1012,
    IDC_BROWSE_BUTTON = 1013,
    IDC_SPEED_GROUP = 1014,
    IDC_SPEED = 1015,
    IDC_BET_VALUE = 1016,
    IDC_BET_MAX = 1017,
    IDC_BET_LIST = 1018,
    IDC_DEFAULT = 1019,
    IDC_STRATEGY = 1020,
    IDC_PAY_TABLE = 1021,
    IDC_COACH = 1022,
    IDC_COACH_PLACE = 1023,
    IDOK_BUTTON = 1,
    IDCANCEL_BUTTON = 2,
  };

  explicit COptionsDlg(QWidget* parent = nullptr);

  // The dialog's copy of the settings: set before it runs, read after OK.
  Settings settings;

  // Plays the sound file box's text (the desktop's sound by default) and asks the user for
  // a sound file (the open-file dialog by default; empty when cancelled). Tests replace them.
  std::function<void(const QString&)> playSound;
  std::function<QString(QWidget* owner)> browseForFile;

  // Fills the controls from the copy. Runs once, when the dialog is first shown.
  void InitDialog();

  // The control with a template id, for tests.
  QWidget* Control(int id) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void accept() override;  // OK

 private:
  // The check boxes, texts and strategy from the settings (window/OptionsRules.h).
  void DataExchangeIn();
  // What the controls hold now.
  OptionsForm FormShown() const;
  void UpdateControls();
  void UpdateSpeedCaption();
  void OnAlwaysPlayAgain();
  void OnPlaySoundOnStart();
  void OnCoach();
  void OnDefault();
  void OnPlay();
  void OnBrowse();
  void OnBetListDropDown();

  bool initialised_ = false;
  QString shownSoundFile_;
  QString shownPayTable_;  // what the pay table box showed, for the same rule
  QCheckBox* alwaysOnTop_ = nullptr;
  QCheckBox* alwaysHint_ = nullptr;
  QCheckBox* minimizeToTray_ = nullptr;
  QCheckBox* alwaysPlayAgain_ = nullptr;
  QComboBox* playTime_ = nullptr;
  QCheckBox* playSound_ = nullptr;
  QLineEdit* soundFile_ = nullptr;
  QToolButton* playButton_ = nullptr;
  QToolButton* browseButton_ = nullptr;
  QGroupBox* speedGroup_ = nullptr;
  QSlider* speed_ = nullptr;
  QRadioButton* betValue_ = nullptr;
  QRadioButton* betMax_ = nullptr;
  QComboBox* betList_ = nullptr;
  QComboBox* strategy_ = nullptr;
  QComboBox* payTable_ = nullptr;  // a built-in name, or a pay table file typed in
  QCheckBox* coach_ = nullptr;
  QComboBox* coachPlace_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* default_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Fills an options dialog from settings, runs it modally and, only when it ends with OK,
// copies its nine fields back. Returns whether it ended with OK. run defaults to exec().
bool RunOptionsDialog(Settings& settings, QWidget* parent,
                      const std::function<int(COptionsDlg&)>& run = {});

}  // namespace quillon
