#include "ui/qt/OptionsDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include "core/PayTable.h"
#include "ui/qt/DialogUnits.h"
#include "ui/qt/ResourceImage.h"
#include "ui/qt/Sound.h"
#include "window/OptionsRules.h"

namespace quillon {
namespace {

// A drop-down list that reports when its list opens.
class DropDownList : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> onDropDown;

  void showPopup() override {
    if (onDropDown) onDropDown();
    QComboBox::showPopup();
  }
};

void Fill(QComboBox* list, std::span<const OptionsChoice> entries) {
  for (const OptionsChoice& e : entries) list->addItem(QString::fromUtf8(e.text), e.value);
  list->setCurrentIndex(-1);  // like a fresh drop-down list: nothing chosen yet
}

QIcon ResourceIcon(const char* name) { return QIcon(QPixmap::fromImage(LoadNamedImage(name))); }

}  // namespace

COptionsDlg::COptionsDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Program options");
  setFont(DialogFont());
  const DialogUnits du(font());
  setFixedSize(du.Size(213, 268));

  playSound = [](const QString& name) { PlaySoundFile(name); };
  browseForFile = [](QWidget* owner) {
    return QFileDialog::getOpenFileName(owner, QString(), QString(),
                                        "Wav Files (*.wav);;All Files (*.*)");
  };

  // Group boxes first, so that they lie beneath the controls they frame.
  auto group = [&](const char* title, QRect r) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    box->setGeometry(r);
    return box;
  };
  group("General", du.Rect(7, 7, 86, 45));
  group("Auto play", du.Rect(96, 7, 110, 45));
  group("Sound", du.Rect(7, 53, 199, 42));
  speedGroup_ = group("Play Speed", du.Rect(7, 96, 199, 34));
  group("Autoplay", du.Rect(7, 131, 199, 37));
  group("Advice", du.Rect(7, 169, 199, 40));
  group("Coach", du.Rect(7, 210, 199, 32));

  auto check = [&](const char* text, QRect r) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    box->setGeometry(r);
    return box;
  };
  auto label = [&](const char* text, QRect r) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setGeometry(r);
    return l;
  };

  alwaysOnTop_ = check("Always on top", du.Rect(14, 17, 61, 10));
  alwaysHint_ = check("Always hint", du.Rect(14, 28, 53, 10));
  minimizeToTray_ = check("Minimize to tray", du.Rect(14, 39, 66, 10));
  alwaysPlayAgain_ = check("Always play again", du.Rect(101, 18, 73, 10));
  label("Play Time", du.Rect(102, 35, 31, 8));
  playTime_ = new QComboBox(this);
  playTime_->setGeometry(du.Rect(140, 33, 58, 12));

  playSound_ = check("Play sound on startup", du.Rect(14, 64, 86, 10));
  soundFile_ = new QLineEdit(this);
  soundFile_->setGeometry(du.Rect(14, 77, 140, 13));
  playButton_ = new QToolButton(this);
  playButton_->setGeometry(du.Rect(160, 76, 16, 14));
  playButton_->setToolTip(QString::fromUtf8(kPlaySoundTip));
  browseButton_ = new QToolButton(this);
  browseButton_->setGeometry(du.Rect(182, 76, 16, 14));
  browseButton_->setToolTip(QString::fromUtf8(kBrowseSoundTip));

  label("fast", du.Rect(12, 108, 14, 8));
  speed_ = new QSlider(Qt::Horizontal, this);
  speed_->setGeometry(du.Rect(29, 106, 152, 20));
  speed_->setTickPosition(QSlider::TicksBelow);
  label("slow", du.Rect(186, 108, 15, 8));

  betValue_ = new QRadioButton("Bet Value", this);
  betValue_->setGeometry(du.Rect(16, 146, 46, 10));
  auto* betList = new DropDownList(this);
  betList->onDropDown = [this] { OnBetListDropDown(); };
  betList_ = betList;
  betList_->setGeometry(du.Rect(62, 145, 51, 12));
  betMax_ = new QRadioButton("Bet Max", this);
  betMax_->setGeometry(du.Rect(136, 147, 42, 10));
  auto* bets = new QButtonGroup(this);
  bets->addButton(betValue_);
  bets->addButton(betMax_);

  label("Strategy", du.Rect(14, 181, 40, 8));
  strategy_ = new QComboBox(this);
  strategy_->setGeometry(du.Rect(60, 179, 138, 12));
  for (const StrategyChoice& choice : StrategyChoices()) {
    strategy_->addItem(QString::fromUtf8(choice.text), QString::fromUtf8(choice.value));
  }
  label("Pay table", du.Rect(14, 195, 40, 8));
  payTable_ = new QComboBox(this);
  payTable_->setEditable(true);
  payTable_->setGeometry(du.Rect(60, 193, 138, 12));
  for (const PayTable& t : BuiltInPayTables()) payTable_->addItem(QString::fromStdString(t.name));
  payTable_->setToolTip(QString::fromUtf8(kPayTableTip));

  coach_ = check("Tell me my mistakes", du.Rect(14, 224, 80, 10));
  coach_->setToolTip(QString::fromUtf8(kCoachTip));
  label("Show in", du.Rect(100, 225, 28, 8));
  coachPlace_ = new QComboBox(this);
  coachPlace_->setGeometry(du.Rect(130, 223, 68, 12));
  for (const StrategyChoice& choice : CoachPlaceChoices()) {
    coachPlace_->addItem(QString::fromUtf8(choice.text), QString::fromUtf8(choice.value));
  }

  ok_ = new QPushButton("OK", this);
  ok_->setGeometry(du.Rect(20, 247, 50, 14));
  ok_->setDefault(true);
  default_ = new QPushButton("Default", this);
  default_->setGeometry(du.Rect(82, 247, 50, 14));
  default_->setAutoDefault(false);
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setGeometry(du.Rect(144, 247, 50, 14));
  cancel_->setAutoDefault(false);

  // Tab stops: the check boxes, the icon buttons, the slider and the push buttons.
  for (QWidget* w : std::initializer_list<QWidget*>{playTime_, soundFile_, betValue_, betList_, betMax_})
    w->setFocusPolicy(Qt::ClickFocus);
  QWidget* order[] = {alwaysOnTop_, alwaysHint_, minimizeToTray_, alwaysPlayAgain_, playSound_,
                      playButton_, browseButton_, speed_, ok_, default_, cancel_};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(alwaysPlayAgain_, &QCheckBox::clicked, this, [this] { OnAlwaysPlayAgain(); });
  connect(playSound_, &QCheckBox::clicked, this, [this] { OnPlaySoundOnStart(); });
  connect(coach_, &QCheckBox::clicked, this, [this] { OnCoach(); });
  connect(default_, &QPushButton::clicked, this, [this] { OnDefault(); });
  connect(playButton_, &QToolButton::clicked, this, [this] { OnPlay(); });
  connect(browseButton_, &QToolButton::clicked, this, [this] { OnBrowse(); });
  connect(speed_, &QSlider::valueChanged, this, [this] { UpdateSpeedCaption(); });
  connect(ok_, &QPushButton::clicked, this, &COptionsDlg::accept);
  connect(cancel_, &QPushButton::clicked, this, &COptionsDlg::reject);
}

void COptionsDlg::showEvent(QShowEvent* event) {
  if (!initialised_) InitDialog();
  QDialog::showEvent(event);
}

void COptionsDlg::InitDialog() {
  initialised_ = true;
  DataExchangeIn();
  playButton_->setIcon(ResourceIcon("217"));
  browseButton_->setIcon(ResourceIcon("218"));
  for (QToolButton* b : {playButton_, browseButton_}) b->setIconSize(QSize(16, 16));
  Fill(playTime_, PlayTimeChoices());
  Fill(betList_, BetChoices());
  {
    const QSignalBlocker quiet(speed_);  // the range is set without a redraw
    speed_->setRange(1, kSpeedPositions);
  }
  speed_->setTickInterval(1);
  speed_->setSingleStep(1);
  speed_->setPageStep(1);
  UpdateControls();
}

void COptionsDlg::DataExchangeIn() {
  const OptionsForm form = FormForSettings(settings);
  alwaysOnTop_->setChecked(form.alwaysOnTop);
  alwaysHint_->setChecked(form.alwaysHint);
  minimizeToTray_->setChecked(form.minimizeToTray);
  alwaysPlayAgain_->setChecked(form.alwaysPlayAgain);
  playSound_->setChecked(form.playSoundOnStart);
  soundFile_->setText(QString::fromStdString(form.soundFile));
  // The box shows the name decoded and at most maxLength() characters of it; what it showed
  // is kept so that OK can tell whether the user changed it.
  shownSoundFile_ = soundFile_->text();
  strategy_->setCurrentIndex(form.strategyIndex);
  payTable_->setEditText(QString::fromStdString(form.payTable));
  shownPayTable_ = payTable_->currentText();
  coach_->setChecked(form.coach);
  coachPlace_->setCurrentIndex(form.coachPlaceIndex);
}

OptionsForm COptionsDlg::FormShown() const {
  OptionsForm form;
  form.alwaysOnTop = alwaysOnTop_->isChecked();
  form.alwaysHint = alwaysHint_->isChecked();
  form.minimizeToTray = minimizeToTray_->isChecked();
  form.alwaysPlayAgain = alwaysPlayAgain_->isChecked();
  form.playSoundOnStart = playSound_->isChecked();
  form.soundFile = soundFile_->text().toStdString();
  form.speedPosition = speed_->value();
  form.playTimeIndex = playTime_->currentIndex();
  form.betMax = !betValue_->isChecked();
  form.betIndex = betList_->currentIndex();
  form.strategyIndex = strategy_->currentIndex();
  form.payTable = payTable_->currentText().toStdString();
  form.coach = coach_->isChecked();
  form.coachPlaceIndex = coachPlace_->currentIndex();
  return form;
}

void COptionsDlg::UpdateControls() {
  const OptionsForm form = FormForSettings(settings);
  if (form.betMax) {
    betMax_->setChecked(true);
  } else {
    betValue_->setChecked(true);
  }
  betList_->setCurrentIndex(form.betIndex);
  playTime_->setCurrentIndex(form.playTimeIndex);
  speed_->setValue(form.speedPosition);
  UpdateSpeedCaption();
  OnPlaySoundOnStart();
  OnAlwaysPlayAgain();
  OnCoach();
}

void COptionsDlg::UpdateSpeedCaption() {
  speedGroup_->setTitle(QString::fromStdString(SpeedCaption(speed_->value())));
}

void COptionsDlg::OnAlwaysPlayAgain() {
  playTime_->setEnabled(FormShown().PlayTimeEnabled());
}

void COptionsDlg::OnPlaySoundOnStart() {
  const bool on = FormShown().SoundControlsEnabled();
  soundFile_->setEnabled(on);
  playButton_->setEnabled(on);
  browseButton_->setEnabled(on);
}

void COptionsDlg::OnCoach() {
  coachPlace_->setEnabled(FormShown().CoachPlaceEnabled());
}

void COptionsDlg::OnBetListDropDown() { betValue_->setChecked(true); }

void COptionsDlg::OnDefault() {
  settings = Settings{};
  DataExchangeIn();
  UpdateControls();
}

void COptionsDlg::OnPlay() {
  if (playSound) playSound(soundFile_->text());
}

void COptionsDlg::OnBrowse() {
  if (!browseForFile) return;
  const QString chosen = browseForFile(this);
  if (!chosen.isEmpty()) soundFile_->setText(chosen);
}

void COptionsDlg::accept() {
  // An untouched name is kept as it was read, byte for byte, even when it is not UTF-8 or
  // longer than the box holds; the pay table's name follows the same rule.
  ApplyForm(FormShown(), soundFile_->text() != shownSoundFile_,
            payTable_->currentText() != shownPayTable_, settings);
  QDialog::accept();
}

QWidget* COptionsDlg::Control(int id) const {
  switch (id) {
    case IDC_ALWAYS_ON_TOP: return alwaysOnTop_;
    case IDC_ALWAYS_HINT: return alwaysHint_;
    case IDC_MINIMIZE_TO_TRAY: return minimizeToTray_;
    case IDC_ALWAYS_PLAY_AGAIN: return alwaysPlayAgain_;
    case IDC_PLAY_TIME: return playTime_;
    case IDC_PLAY_SOUND: return playSound_;
    case IDC_SOUND_FILE: return soundFile_;
    case IDC_PLAY_BUTTON: return playButton_;
    case IDC_BROWSE_BUTTON: return browseButton_;
    case IDC_SPEED_GROUP: return speedGroup_;
    case IDC_SPEED: return speed_;
    case IDC_BET_VALUE: return betValue_;
    case IDC_BET_MAX: return betMax_;
    case IDC_BET_LIST: return betList_;
    case IDC_DEFAULT: return default_;
    case IDC_STRATEGY: return strategy_;
    case IDC_PAY_TABLE: return payTable_;
    case IDC_COACH:
      return coach_;
    case IDC_COACH_PLACE:
      return coachPlace_;
    case IDOK_BUTTON: return ok_;
    case IDCANCEL_BUTTON: return cancel_;
    default: return nullptr;
  }
}

bool RunOptionsDialog(Settings& settings, QWidget* parent,
                      const std::function<int(COptionsDlg&)>& run) {
  COptionsDlg dialog(parent);
  dialog.settings = settings;
  const int result = run ? run(dialog) : dialog.exec();
  if (result != QDialog::Accepted) return false;
  settings = dialog.settings;
  return true;
}

}  // namespace quillon
