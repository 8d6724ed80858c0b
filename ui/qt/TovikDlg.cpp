#include "ui/qt/TovikDlg.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimerEvent>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/TerminalText.h"
#include "settings/Config.h"
#include "settings/SettingsLocation.h"
#include "ticker/TickerStart.h"
#include "ui/qt/HoverButton.h"
#include "ui/qt/Menus.h"
#include "ui/qt/OptionsDlg.h"
#include "ui/qt/ResourceImage.h"
#include "ui/qt/Sound.h"
#include "ui/qt/TrayMinimize.h"
#include "window/FaceInputs.h"
#include "window/FirstPaintNote.h"
#ifdef QUILLON_HAS_HISTORY
#include "history/HistoryLocation.h"
#include "ui/qt/StatsWindow.h"
#include "window/WindowRecording.h"
#endif

namespace quillon {

namespace {

// The painted face of the window: everything below the menu bar. It paints in one pass and
// never erases first, so the frequent full repaints do not flicker.
class FaceWidget final : public QWidget {
 public:
  explicit FaceWidget(CTovikDlg& window) : QWidget(&window), window_(window) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName("Quillon display");
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    window_.PaintFaceOnScreen(painter, event->region().contains(rect()));
    if (!painted_) NoteFirstPaint();
    painted_ = true;
  }

 private:
  bool painted_ = false;
  CTovikDlg& window_;
};

std::filesystem::path DefaultSettingsFile() {
  const std::filesystem::path programDir = QCoreApplication::applicationDirPath().toStdString();
  return ChooseSettingsFile(programDir, UserFoldersFromEnvironment());
}

void Place(CHoverButton* button, const ButtonPlan& plan) {
  if (button == nullptr) return;
  if (plan.x && plan.y) button->setGeometry(*plan.x, *plan.y, kButtonWidth, kButtonHeight);
  if (plan.enabled) button->setEnabled(*plan.enabled);
  if (plan.visible) button->setVisible(*plan.visible);
}

}  // namespace

WindowEnvironment WindowEnvironment::Desktop() {
  WindowEnvironment environment;
  environment.tickCount = [] {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  };
  environment.cursorPos = [] {
    const QPoint p = QCursor::pos();
    return PortPoint{p.x(), p.y()};
  };
  environment.settingsFile = DefaultSettingsFile();
  environment.trayShell = CreateQtTrayShell;
  environment.tickerUrl = TickerFileUrl();
  return environment;
}

CTovikDlg::CTovikDlg(MonitorSurface& monitor, QWidget* parent)
    : CTovikDlg(monitor, WindowEnvironment::Desktop(), parent) {}

CTovikDlg::CTovikDlg(MonitorSurface& monitor, WindowEnvironment environment, QWidget* parent)
    : QDialog(parent),
      CTaskBarIcon(environment.trayShell ? environment.trayShell() : CreateQtTrayShell()),
      environment_(std::move(environment)),
      painter_(art_),
      monitor_(monitor),
      controller_(monitor_, settings_, *this) {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(kWindowCaption));
  const QImage iconImage = LoadNamedImage("128");
  if (!iconImage.isNull()) icon_ = QIcon(QPixmap::fromImage(iconImage));
  OnInitDialog();
}

CTovikDlg::~CTovikDlg() { OnDestroy(); }

void CTovikDlg::OnInitDialog() {
  setWindowIcon(icon_);
  face_ = new FaceWidget(*this);

  // Background, panel pictures and lettering; anything missing is simply not drawn.
  LoadPanelArt(art_);

  // Buttons, each taking the size of its pictures.
  struct Binding {
    CHoverButton** member;
    void (CTovikDlg::*handler)();
  };
  const auto bind = [this](int id) -> Binding {
    switch (id) {
      case IDC_COLLAPSE:
        return {&collapseButton_, &CTovikDlg::OnCollapse};
      case IDC_EXPAND:
        return {&expandButton_, &CTovikDlg::OnExpand};
      case IDC_HINT:
        return {&hintButton_, &CTovikDlg::OnHint};
      case IDC_PLAY:
        return {&playButton_, &CTovikDlg::OnPlay};
      case IDC_START:
        return {&startButton_, &CTovikDlg::OnStart};
      default:
        return {&stopButton_, &CTovikDlg::OnStop};
    }
  };
  for (const WindowButton& b : kWindowButtons) {
    const Binding binding = bind(b.id);
    auto* button = new CHoverButton(face_);
    button->setObjectName(QString::fromLatin1(b.caption));
    button->setAccessibleName(QString::fromLatin1(b.caption));
    button->setProperty(kControlIdProperty, b.id);
    button->setFocusPolicy(Qt::TabFocus);
    button->LoadBitmaps(QString::fromLatin1(b.caption));
    connect(button, &QAbstractButton::clicked, this, binding.handler);
    *binding.member = button;
  }

  // Menu 202 above the face.
  AttachMenuBar(CreateMainMenuBar(this, [this](int id) { OnCommand(id); }));

  // Centre on the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }

  if (std::string problem; !LoadSettings(settings_, SettingsFile(), &problem)) {
    // The defaults hold for this run, and OK in Options will not overwrite that file.
    PrintMessage(stderr, "quillon",
                 SettingsFile().string() + ": " + problem + "; using the default options");
  }
  // The best-value tables are built off this thread; the face is repainted when they are
  // ready, and the rules advise until then.
  advisor_.SetOnReady([this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          InvalidateAll();
          ReportPayTableProblem();
        },
        Qt::QueuedConnection);
  });
  controller_.advisor = &advisor_;
  ApplyWindowSettings();
  StartRecording();

  // Fire and forget: a missing or unplayable file is not reported.
  if (settings_.PlaySoundOnStart != 0) PlaySoundFile(QString::fromStdString(settings_.SoundFile));

  monitor_.Start(this);

  tickerPlaceholder_ = new QWidget(face_);
  tickerPlaceholder_->setObjectName("tickerPlaceholder");
  tickerPlaceholder_->setProperty(kControlIdProperty, static_cast<int>(IDC_TICKER_PLACEHOLDER));
  const TickerPlace ticker = TickerPlaceIn(face_->width(), face_->height());
  tickerPlaceholder_->setGeometry(ticker.x, ticker.y, ticker.width, ticker.height);
  tickerPlaceholder_->hide();
}

void CTovikDlg::OnGameState(std::int32_t state, bool changed) {
  const std::int32_t c = changed ? 1 : 0;
  QMetaObject::invokeMethod(
      this, [this, state, c] { OnMonitorNotify(state, c); }, Qt::QueuedConnection);
}

#ifdef QUILLON_HAS_HISTORY
void CTovikDlg::StartRecording() {
  if (!environment_.followHands) return;
  WindowRecording::Options options;
  options.file = environment_.historyFile;
  options.strategy = settings_.Strategy;
  options.payTable = settings_.PayTable;
  options.playSpeedMs = settings_.PlaySpeed;
  // Both on the writer's thread: the window hears of them through its queue.
  options.report = [this](const std::string& message) {
    PrintMessage(stderr, "quillon", message);
    QMetaObject::invokeMethod(
        this, [this, message] { ReportHistoryProblem(message); }, Qt::QueuedConnection);
  };
  options.described = [this](const history::HandRow& row) {
    QMetaObject::invokeMethod(
        this, [this, row] { OnHandValued(row); }, Qt::QueuedConnection);
  };
  recording_ = std::make_unique<WindowRecording>(std::move(options));
  controller_.onDrawQueued = [this] { recording_->NoteAssistantDraw(); };
  monitor_.SetHandSink(recording_.get());
}

void CTovikDlg::FlushHandHistory() {
  if (recording_) recording_->Flush();
}
#else
void CTovikDlg::StartRecording() {}
void CTovikDlg::FlushHandHistory() {}
#endif

void CTovikDlg::OnHandValued(const history::HandRow& row) {
  coach_.OnHand(row, settings_);
  InvalidateAll();
}

void CTovikDlg::ReportHistoryProblem(const std::string& message) {
  if (historyProblemTold_) return;
  historyProblemTold_ = true;
  const QString text = QString::fromStdString(message);
  if (environment_.reportHistoryError) {
    environment_.reportHistoryError(text);
    return;
  }
  // Beside the window, not over it: play goes on while it is up.
  auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kMessageTitle),
                              text.left(1).toUpper() + text.mid(1) + QStringLiteral("."),
                              QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

void CTovikDlg::OnMonitorNotify(std::int32_t state, std::int32_t changed) {
  if (environment_.beforeNotification) environment_.beforeNotification();
  controller_.OnMonitorNotify(state, changed);
}

CHoverButton* CTovikDlg::button(int controlId) const {
  switch (controlId) {
    case IDC_HINT: return hintButton_;
    case IDC_PLAY: return playButton_;
    case IDC_START: return startButton_;
    case IDC_STOP: return stopButton_;
    case IDC_COLLAPSE: return collapseButton_;
    case IDC_EXPAND: return expandButton_;
    default: return nullptr;
  }
}

void CTovikDlg::UpdateLayout() {
  const int w = art_.background.isNull() ? kDefaultFaceWidth : art_.background.width();
  const int h = art_.background.isNull() ? kDefaultFaceHeight : art_.background.height();
  const WindowLayout layout = ComputeLayout(w, h, collapsed_, controller_.autoplayRunning,
                                            settings_.AlwaysHint, monitor_.state());
  // The window keeps its top-left corner; the menu bar, if any, sits above the face.
  const int top = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
  if (menuBar_ != nullptr) menuBar_->setGeometry(0, 0, layout.clientWidth, top);
  face_->setGeometry(0, top, layout.clientWidth, layout.clientHeight);
  setFixedSize(layout.clientWidth, layout.clientHeight + top);

  Place(hintButton_, layout.hint);
  Place(playButton_, layout.play);
  Place(startButton_, layout.start);
  Place(stopButton_, layout.stop);
  Place(collapseButton_, layout.collapse);
  Place(expandButton_, layout.expand);
#ifdef QUILLON_HAS_HISTORY
  if (recording_) recording_->SetAutoplayRunning(controller_.autoplayRunning);
#endif
  InvalidateAll();
}

void CTovikDlg::AttachMenuBar(QMenuBar* menuBar) {
  menuBar_ = menuBar;
  if (menuBar_ != nullptr) {
    menuBar_->setParent(this);
    menuBar_->show();
  }
  UpdateLayout();
}

void CTovikDlg::ApplyWindowSettings() {
  monitor_.SetCommandDelayMs(settings_.PlaySpeed);
  advisor_.Configure(settings_);
  const bool onTop = settings_.AlwaysOnTop != 0;
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  // Changing the flags re-creates the native window; show it again without activating it.
  const bool wasVisible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (wasVisible) {
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
}

QString CTovikDlg::GetStatusText() const {
  return QString::fromStdString(controller_.GetStatusText());
}
QString CTovikDlg::GetHandsText() const {
  return QString::fromStdString(controller_.GetHandsText());
}
QString CTovikDlg::GetTokensText() const {
  return QString::fromStdString(controller_.GetTokensText());
}
QString CTovikDlg::GetBestText() const {
  return QString::fromStdString(controller_.GetBestText());
}
QString CTovikDlg::GetElapsedText() {
  return QString::fromStdString(controller_.GetElapsedText());
}

void CTovikDlg::OnCollapse() {
  collapsed_ = true;
  UpdateLayout();
}

void CTovikDlg::OnExpand() {
  collapsed_ = false;
  UpdateLayout();
}

PaintInputs CTovikDlg::CollectPaintInputs() {
  FaceReading face = ReadFace(monitor_, settings_, controller_, advisor_, collapsed_, &coach_);
  const QString tip = QString::fromStdString(face.toolTip);
  if (face_ != nullptr && face_->toolTip() != tip) face_->setToolTip(tip);
  return std::move(face.inputs);
}

void CTovikDlg::PaintFace(QPainter& painter) {
  painter_.Paint(painter, QRect(0, 0, face_->width(), face_->height()), CollectPaintInputs());
}

void CTovikDlg::PaintFaceOnScreen(QPainter& painter, bool wholeFace) {
  if (!tickerStarted_) {
    // The news ticker (its tags, then its configuration and thread unless Ctrl is held)
    // starts once the window has shown itself, so that loading the download library never
    // holds up the first paint.
    tickerStarted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          StartNewsTicker(this, environment_.tickerUrl, environment_.tickerUrlFromCommandLine);
        },
        Qt::QueuedConnection);
  }
  PaintInputs in = CollectPaintInputs();
  painter_.Paint(painter, QRect(0, 0, face_->width(), face_->height()), in);
  if (wholeFace) {
    lastPainted_ = std::move(in);
  } else if (!lastPainted_ || !PaintsAlike(in, *lastPainted_)) {
    // Part of the face (uncovered by a button, say) now shows newer values than the rest:
    // paint the rest too, once this paint is over.
    lastPainted_.reset();
    QMetaObject::invokeMethod(face_, qOverload<>(&QWidget::update), Qt::QueuedConnection);
  }
}

void CTovikDlg::StartTimer1() {
  if (timer1_ == 0) timer1_ = startTimer(kTimerPeriodMs);
}

void CTovikDlg::KillTimer1() {
  if (timer1_ != 0) killTimer(timer1_);
  timer1_ = 0;
}

void CTovikDlg::InvalidateAll() {
  if (face_ == nullptr) return;
  // The monitor notifies ten times a second; most of those leave the face exactly as it is
  // on screen, and repainting and uploading it then would cost more than the whole watch.
  if (lastPainted_ && PaintsAlike(CollectPaintInputs(), *lastPainted_)) return;
  face_->update();
}

void CTovikDlg::timerEvent(QTimerEvent* event) {
  if (timer1_ != 0 && event->timerId() == timer1_) {
    controller_.OnTimer(kTimerElapsed);
    return;
  }
  QDialog::timerEvent(event);
}

void CTovikDlg::done(int result) {
  OnDestroy();
  QDialog::done(result);
}

std::filesystem::path CTovikDlg::SettingsFile() const {
  return environment_.settingsFile.empty() ? DefaultSettingsFile() : environment_.settingsFile;
}

void CTovikDlg::OnCommand(int commandId) {
  if (commandId == ID_PROGRAM_OPTIONS) {
    OnProgramOptions();
    return;
  }
  if (commandId == ID_STATISTICS) {
    OpenStatistics();
    return;
  }
  HandleCommonCommand(commandId);
}

CStatsWindow* CTovikDlg::OpenStatistics() {
#ifdef QUILLON_HAS_HISTORY
  // The file this window records into; else the one it would record into by default.
  if (historyFile_.empty()) historyFile_ = environment_.historyFile;
  if (historyFile_.empty()) historyFile_ = history::ChooseHistory(std::nullopt).file;
  return ShowStatisticsWindow(statsWindow_, historyFile_, this);
#else
  QMessageBox::information(this, QString::fromUtf8(kMessageTitle),
                           QStringLiteral("This build keeps no hand history."));
  return nullptr;
#endif
}

void CTovikDlg::OnProgramOptions() {
  if (!RunOptionsDialog(settings_, this, runOptionsDialog)) return;
  // The new values hold for this run either way; a failed save is told once, after OK.
  const std::filesystem::path file = SettingsFile();
  std::string reason;
  const bool saved = SaveSettings(settings_, file, &reason);
  ApplyWindowSettings();
  if (saved) return;
  const QString fileText = QString::fromStdString(file.string());
  const QString reasonText = QString::fromStdString(reason);
  if (environment_.reportSaveError) {
    environment_.reportSaveError(fileText, reasonText);
    return;
  }
  QMessageBox::warning(this, QString::fromUtf8(kMessageTitle),
                       QString::fromStdString(SaveErrorMessage(file.string(), reason)));
}

void CTovikDlg::ReportPayTableProblem() {
  const std::optional<std::string> problem = tableProblemNotice_.Next(advisor_.tableProblem());
  if (!problem) return;
  if (environment_.reportPayTableError) {
    environment_.reportPayTableError(QString::fromStdString(settings_.PayTable),
                                     QString::fromStdString(*problem));
    return;
  }
  QMessageBox::warning(this, QString::fromUtf8(kMessageTitle),
                       QString::fromStdString(PayTableErrorMessage(settings_.PayTable, *problem)));
}

void CTovikDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() &&
      settings_.MinimizeToTray != 0) {
    // Where the desktop has no tray the window simply stays minimised.
    MinimizeToTray(*this, *this, icon_);
  }
}

void CTovikDlg::OnRButtonUp() {
  switch (TrackTrayMenu(this, QCursor::pos())) {
    case ID_TRAY_RESTORE: RestoreFromTray(*this, *this); break;
    case ID_TRAY_OPTIONS: OnProgramOptions(); break;  // the window stays in the tray
    case ID_STATISTICS:
      OpenStatistics();
      break;
    case ID_TRAY_EXIT: reject(); break;
    default: break;
  }
}

void CTovikDlg::OnLButtonDblClk() { RestoreFromTray(*this, *this); }

void CTovikDlg::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  advisor_.SetOnReady(nullptr);
  KillTimer1();
  monitor_.Stop();  // hands over a hand still open
  monitor_.SetHandSink(nullptr);
  controller_.onDrawQueued = nullptr;
  recording_.reset();  // writes what is queued and ends the session
}

}  // namespace quillon
