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
#include "res/Strings.h"

namespace quillon {
namespace {

struct ListEntry {
  const char* text;
  int value;
};
constexpr ListEntry kPlayTimes[] = {{"1 hour", 1},   {"2 hour", 2},   {"4 hour", 4},
                                    {"8 hour", 8},   {"16 hour", 16}, {"24 hour", 24},
                                    {"NeverStop", 0}};
constexpr ListEntry kBets[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"Random", 0}};

constexpr int kSpeedStep = 500;  // milliseconds per slider position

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

template <std::size_t N>
void Fill(QComboBox* list, const ListEntry (&entries)[N]) {
  for (const ListEntry& e : entries) list->addItem(QString::fromUtf8(e.text), e.value);
  list->setCurrentIndex(-1);  // like a fresh drop-down list: nothing chosen yet
}

// Selects the first entry carrying value; false, leaving the selection, when none does.
bool SelectValue(QComboBox* list, int value) {
  const int index = list->findData(value);
  if (index < 0) return false;
  list->setCurrentIndex(index);
  return true;
}

// The value attached to the selected entry; -1 (the lists' "no entry") when none is.
int SelectedValue(const QComboBox* list) {
  return list->currentIndex() < 0 ? -1 : list->currentData().toInt();
}

QIcon ResourceIcon(const char* name) { return QIcon(QPixmap::fromImage(LoadNamedImage(name))); }

}  // namespace

COptionsDlg::COptionsDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Program options");
  setFont(DialogFont());
  const DialogUnits du(font());
  setFixedSize(du.Size(213, 236));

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
  playButton_->setToolTip("Play");
  browseButton_ = new QToolButton(this);
  browseButton_->setGeometry(du.Rect(182, 76, 16, 14));
  browseButton_->setToolTip("Browse");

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
  strategy_->addItem("Fixed rules", QString("rules"));
  strategy_->addItem("Best expected value", QString("best"));
  label("Pay table", du.Rect(14, 195, 40, 8));
  payTable_ = new QComboBox(this);
  payTable_->setEditable(true);
  payTable_->setGeometry(du.Rect(60, 193, 138, 12));
  for (const PayTable& t : BuiltInPayTables()) payTable_->addItem(QString::fromStdString(t.name));
  payTable_->setToolTip("A built-in pay table, or the path of a pay table file");

  ok_ = new QPushButton("OK", this);
  ok_->setGeometry(du.Rect(20, 215, 50, 14));
  ok_->setDefault(true);
  default_ = new QPushButton("Default", this);
  default_->setGeometry(du.Rect(82, 215, 50, 14));
  default_->setAutoDefault(false);
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setGeometry(du.Rect(144, 215, 50, 14));
  cancel_->setAutoDefault(false);

  // Tab stops: the check boxes, the icon buttons, the slider and the push buttons.
  for (QWidget* w : std::initializer_list<QWidget*>{playTime_, soundFile_, betValue_, betList_, betMax_})
    w->setFocusPolicy(Qt::ClickFocus);
  QWidget* order[] = {alwaysOnTop_, alwaysHint_, minimizeToTray_, alwaysPlayAgain_, playSound_,
                      playButton_, browseButton_, speed_, ok_, default_, cancel_};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(alwaysPlayAgain_, &QCheckBox::clicked, this, [this] { OnAlwaysPlayAgain(); });
  connect(playSound_, &QCheckBox::clicked, this, [this] { OnPlaySoundOnStart(); });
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
  Fill(playTime_, kPlayTimes);
  Fill(betList_, kBets);
  {
    const QSignalBlocker quiet(speed_);  // the range is set without a redraw
    speed_->setRange(1, 10);
  }
  speed_->setTickInterval(1);
  speed_->setSingleStep(1);
  speed_->setPageStep(1);
  UpdateControls();
}

void COptionsDlg::DataExchangeIn() {
  alwaysOnTop_->setChecked(settings.AlwaysOnTop != 0);
  alwaysHint_->setChecked(settings.AlwaysHint != 0);
  minimizeToTray_->setChecked(settings.MinimizeToTray != 0);
  alwaysPlayAgain_->setChecked(settings.AlwaysPlayAgain != 0);
  playSound_->setChecked(settings.PlaySoundOnStart != 0);
  soundFile_->setText(QString::fromStdString(settings.SoundFile));
  // The box shows the name decoded and at most maxLength() characters of it; what it showed
  // is kept so that OK can tell whether the user changed it.
  shownSoundFile_ = soundFile_->text();
  strategy_->setCurrentIndex(settings.Strategy == "best" ? 1 : 0);
  payTable_->setEditText(QString::fromStdString(settings.PayTable));
  shownPayTable_ = payTable_->currentText();
}

void COptionsDlg::DataExchangeOut() {
  settings.AlwaysOnTop = alwaysOnTop_->isChecked() ? 1 : 0;
  settings.AlwaysHint = alwaysHint_->isChecked() ? 1 : 0;
  settings.MinimizeToTray = minimizeToTray_->isChecked() ? 1 : 0;
  settings.AlwaysPlayAgain = alwaysPlayAgain_->isChecked() ? 1 : 0;
  settings.PlaySoundOnStart = playSound_->isChecked() ? 1 : 0;
  // An untouched name is kept as it was read, byte for byte, even when it is not UTF-8 or
  // longer than the box holds.
  if (soundFile_->text() != shownSoundFile_) settings.SoundFile = soundFile_->text().toStdString();
  settings.Strategy = strategy_->currentData().toString().toStdString();
  // The pay table's name follows the same rule as the sound file's: a path that is not UTF-8
  // is kept as it was read unless the user changed what the box showed.
  if (payTable_->currentText() != shownPayTable_) {
    const QString table = payTable_->currentText().trimmed();
    settings.PayTable = table.isEmpty() ? Settings{}.PayTable : table.toStdString();
  }
}

void COptionsDlg::UpdateControls() {
  // Values the lists cannot show are taken as the defaults: bet max, no time limit.
  if (settings.BetValue < 0 || !IsBetValueChoice(settings.BetValue)) {
    betMax_->setChecked(true);
    betList_->setCurrentIndex(0);
  } else {
    betValue_->setChecked(true);
    SelectValue(betList_, settings.BetValue);
  }
  if (!SelectValue(playTime_, settings.PlayTime)) SelectValue(playTime_, Settings{}.PlayTime);
  // Positions outside 1..10 stay at the nearest end.
  speed_->setValue(settings.PlaySpeed / kSpeedStep + 1);
  UpdateSpeedCaption();
  OnPlaySoundOnStart();
  OnAlwaysPlayAgain();
}

void COptionsDlg::UpdateSpeedCaption() {
  const std::string_view format = LoadString(IDS_PLAY_SPEED);
  QString caption = QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size()));
  caption.replace("%0d", QString::number(speed_->value()));
  speedGroup_->setTitle(caption);
}

void COptionsDlg::OnAlwaysPlayAgain() { playTime_->setEnabled(alwaysPlayAgain_->isChecked()); }

void COptionsDlg::OnPlaySoundOnStart() {
  const bool on = playSound_->isChecked();
  soundFile_->setEnabled(on);
  playButton_->setEnabled(on);
  browseButton_->setEnabled(on);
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
  settings.PlaySpeed = speed_->value() * kSpeedStep - kSpeedStep;
  settings.PlayTime = SelectedValue(playTime_);
  settings.BetValue = betValue_->isChecked() ? SelectedValue(betList_) : -1;
  DataExchangeOut();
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
