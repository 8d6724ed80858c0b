#include "ui/qt/TaskBarIcon.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QObject>
#include <QSystemTrayIcon>

namespace quillon {
namespace {

using Notification = TrayShell::Notification;

// Qt reports a right click on the icon as the context request, on some desktops when the
// button goes down (X11) and on others when it comes up. The context menu belongs to the
// release, so while the button is still down this waits for its release.
class RightReleaseWatch : public QObject {
 public:
  explicit RightReleaseWatch(std::function<void()> onRelease) : onRelease_(std::move(onRelease)) {}

  void Arm() {
    if (!armed_ && QCoreApplication::instance()) {
      QCoreApplication::instance()->installEventFilter(this);
      armed_ = true;
    }
  }
  void Disarm() {
    if (armed_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    armed_ = false;
  }
  ~RightReleaseWatch() override { Disarm(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      Disarm();
      onRelease_();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onRelease_;
  bool armed_ = false;
};

class QtTrayShell : public TrayShell {
 public:
  QtTrayShell() : watch_([this] { Post(Notification::RButtonUp); }) {
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_,
                     [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
  }

  bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

  bool Add(const QIcon& icon, const QString* tip) override {
    if (!Available()) return false;
    Apply(icon, tip);
    tray_.show();
    return tray_.isVisible();
  }
  bool Modify(const QIcon& icon, const QString* tip) override {
    if (!tray_.isVisible()) return false;
    Apply(icon, tip);
    return true;
  }
  bool Delete() override {
    const bool was = tray_.isVisible();
    tray_.hide();
    watch_.Disarm();
    return was;
  }

 private:
  void Apply(const QIcon& icon, const QString* tip) {
    if (!icon.isNull()) tray_.setIcon(icon);
    if (tip) tray_.setToolTip(*tip);
  }

  // The handlers run after the mouse event that caused them has been delivered: they may
  // take the icon away (restore) or run a menu, and the icon's own widget must not be gone
  // while Qt is still inside its event handler.
  void Post(Notification n) {
    QMetaObject::invokeMethod(&tray_, [this, n] { Notify(n); }, Qt::QueuedConnection);
  }

  void OnActivated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
      case QSystemTrayIcon::Context:
        if (QGuiApplication::mouseButtons() & Qt::RightButton) {
          Post(Notification::RButtonDown);
          watch_.Arm();
        } else {
          Post(Notification::RButtonUp);
        }
        break;
      case QSystemTrayIcon::Trigger:
        Post(Notification::LButtonUp);
        break;
      case QSystemTrayIcon::DoubleClick:
        Post(Notification::LButtonDblClk);
        break;
      default:
        break;
    }
  }

  QSystemTrayIcon tray_;
  RightReleaseWatch watch_;
};

}  // namespace

std::unique_ptr<TrayShell> CreateQtTrayShell() { return std::make_unique<QtTrayShell>(); }

CTaskBarIcon::CTaskBarIcon() : CTaskBarIcon(CreateQtTrayShell()) {}

CTaskBarIcon::CTaskBarIcon(std::unique_ptr<TrayShell> shell) : shell_(std::move(shell)) {
  shell_->SetListener([this](TrayShell::Notification n) { Dispatch(n); });
}

CTaskBarIcon::~CTaskBarIcon() {
  if (iconShown_) RemoveIcon();
  shell_->SetListener({});
}

QString CTaskBarIcon::CutTip(const QString& tip) {
  if (tip.size() <= kMaxTipLength) return tip;
  QString cut = tip.left(kMaxTipLength);
  // Never leave half of a surrogate pair at the end.
  if (cut.back().isHighSurrogate()) cut.chop(1);
  return cut;
}

bool CTaskBarIcon::SetIcon(const QIcon& icon, const QString* tip) {
  QString cut;
  if (tip) cut = CutTip(*tip);
  const QString* use = tip ? &cut : nullptr;
  if (iconShown_) return shell_->Modify(icon, use);
  iconShown_ = shell_->Add(icon, use);
  return iconShown_;
}

bool CTaskBarIcon::RemoveIcon() {
  if (!iconShown_) return false;
  iconShown_ = false;
  return shell_->Delete();
}

void CTaskBarIcon::Dispatch(TrayShell::Notification n) {
  switch (n) {
    case Notification::MouseMove: OnMouseMove(); break;
    case Notification::LButtonDown: OnLButtonDown(); break;
    case Notification::LButtonUp: OnLButtonUp(); break;
    case Notification::RButtonDown: OnRButtonDown(); break;
    case Notification::RButtonUp: OnRButtonUp(); break;
    case Notification::LButtonDblClk: OnLButtonDblClk(); break;
    case Notification::RButtonDblClk: OnRButtonDblClk(); break;
  }
}

}  // namespace quillon
